/*
 * Turns a document address into a local path and reads that file into memory. Failures come back
 * as HRESULTs, and a failed read also fills a text naming the path and the system's reason.
 */
#include "xml_source.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tq::xml {

namespace {

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Only a is folded to lower case, so b must be passed in lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

HRESULT PathFromUrl(std::string_view url, std::string* path) {
    std::size_t colon = url.find("://");
    bool hasScheme = colon != std::string_view::npos && colon > 0;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        hasScheme = IsSchemeChar(url[i]);
    }
    if (hasScheme) {
        // Only local files: a document never reaches the network.
        if (!EqualsNoCase(url.substr(0, colon), "file")) {
            return E_INVALIDARG;
        }
        url.remove_prefix(colon + 3);
    }
    if (url.empty() || url.find('\0') != std::string_view::npos) {
        return E_INVALIDARG;
    }
    path->assign(url);
    return S_OK;
}

HRESULT ReadWholeFile(const std::string& path, std::string* content, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        *error = "Cannot open " + path + ": " + std::generic_category().message(err);
        return HRESULT_FROM_ERRNO(err);
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // errno is saved first, because close may overwrite it.
            int err = errno;
            ::close(fd);
            *error = "Cannot read " + path + ": " + std::generic_category().message(err);
            return HRESULT_FROM_ERRNO(err);
        }
        if (n == 0) {
            break;
        }
        content->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return S_OK;
}

} // namespace tq::xml
