/*
 * Works out the per-user state and data folders from the environment and creates a folder with its
 * parents. The paths are computed anew on each call, and computing one creates nothing.
 */
#include "link/user_paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace tq::link {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The override is taken as it stands; the other two get "/tq" appended. With only HOME=/h set, the
// state folder is /h/.local/state/tq.
std::string UserFolder(const char* override, const char* xdg, const char* fallback) {
    std::string folder = Environment(override);
    if (!folder.empty()) {
        return folder;
    }
    std::string base = Environment(xdg);
    if (base.empty()) {
        base = Environment("HOME") + fallback;
    }
    return base + "/tq";
}

} // namespace

std::string StateFolder() {
    return UserFolder("TQ_STATE_DIR", "XDG_STATE_HOME", "/.local/state");
}

std::string DataFolder() {
    return UserFolder("TQ_DATA_DIR", "XDG_DATA_HOME", "/.local/share");
}

bool MakePrivateFolder(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        // An existing part is accepted whatever it is; the stat below checks the final one.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        // Set by hand because stat succeeded and callers read errno.
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace tq::link
