#pragma once

// Import of registry files (".reg"), in process: "REGEDIT4" and
// "Windows Registry Editor Version 5.00", UTF-16LE with byte-order mark or UTF-8.
// The whole file is parsed first and applied in one locked step: a malformed file, or one
// that touches a key outside the allowed roots, changes nothing.

#include "registry/export.h"
#include "registry/registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq::registry {

struct ImportResult {
    Status status = Status::Success; // InvalidData (malformed), AccessDenied (outside the
                                     // roots), NotFound (no file), IoError, BadStore
    std::size_t line = 0;            // the offending line (1-based), 0 when none
    std::string message;             // for the user: "line 7: ..." or the file's problem

    explicit operator bool() const { return status == Status::Success; }
};

// allowedRoots: key paths the file may touch, such as "HKEY_CURRENT_USER\Software\T&Q"
// (short root names HKCU, HKCR, HKLM accepted); a key is allowed when it is one of them or
// lies below one.
TQ_REGISTRY_API ImportResult ImportRegFile(const std::string& filePath,
                                           const std::vector<std::string>& allowedRoots);
TQ_REGISTRY_API ImportResult ImportRegText(std::string_view fileBytes,
                                           const std::vector<std::string>& allowedRoots);

} // namespace tq::registry
