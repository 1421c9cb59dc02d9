/*
 * Replaces a file's content in one step. The new content goes to a temporary file beside the
 * target, is flushed to disk and is then renamed over the target, so a reader opening the path
 * finds either the old content or the new. A failure up to and including the rename removes the
 * temporary file and leaves the target as it was.
 */
#include "xml_source.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tq::xml {

namespace {

// "a.xml" gives ".", "/a.xml" gives "/" and "/x/a.xml" gives "/x".
std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on with the rest; on false, errno still
// holds the cause.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

HRESULT Fail(int err, const std::string& what, const std::string& path, std::string* error) {
    *error = what + path + ": " + std::generic_category().message(err);
    return HRESULT_FROM_ERRNO(err);
}

} // namespace

HRESULT WriteFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // A fresh name each time, created exclusively: two saves never share a
    // temporary file and a planted link is never followed.
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already taken is worth another try.
        if (fd < 0 && (errno != EEXIST || attempt > 100)) {
            return Fail(errno, "Cannot write ", path, error);
        }
    }
    struct stat old {};
    // fchmod is not subject to the umask, so an existing file's mode carries over exactly.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(err, "Cannot write ", path, error);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(err, "Cannot write ", path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(err, "Cannot replace ", path, error);
    }
    // The rename itself survives a crash only once the folder is on disk.
    int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return S_OK;
}

} // namespace tq::xml
