#pragma once

#include "com/guid.h"
#include "com/result.h"

#include <registry/registry.h>

#include <string>
#include <string_view>

namespace tq::com {

// A registry status as a result code, as the platform forms them from
// system error numbers.
inline HRESULT ResultFromStatus(tq::registry::Status status) {
    auto code = static_cast<std::uint32_t>(status);
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

inline std::string ClassKeyPath(const CLSID& clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

// The default value of a key under HKEY_CLASSES_ROOT; false when either is missing.
inline bool ReadClassesDefault(std::string_view path, std::string* text) {
    tq::registry::Key key;
    return key.Open(tq::registry::Hive::ClassesRoot, path, tq::registry::Access::Read) ==
               tq::registry::Status::Success &&
           key.QueryString("", *text) == tq::registry::Status::Success;
}

} // namespace tq::com
