#pragma once

#include "com/result.h"

#include <string>
#include <string_view>

namespace tq::xml {

// The file path of a "file://" URL or a plain path, taken literally.
// E_INVALIDARG for any other scheme and for an empty path.
HRESULT PathFromUrl(std::string_view url, std::string* path);

// Reads a whole file; on failure error describes it.
HRESULT ReadWholeFile(const std::string& path, std::string* content, std::string* error);

// Replaces path with content: written beside it, flushed to disk, renamed.
HRESULT WriteFileAtomically(const std::string& path, std::string_view content, std::string* error);

} // namespace tq::xml
