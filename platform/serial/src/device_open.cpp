/*
 * Opens a device in three steps, each of which can refuse: open the path, take an advisory lock,
 * then set the terminal's exclusive mode. A failure at any step closes what was opened and becomes
 * a PortError with a code and a readable text.
 */
#include "device_open.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tq::serial {

namespace {

// Prefers the group's name and falls back to the numeric id when the lookup finds no entry.
std::string GroupOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "that owns the device";
    // Holds the strings that entry points to, so the name is copied out before the buffer goes.
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return std::string(found->gr_name);
    return std::to_string(st.st_gid);
}

PortError InUse(const std::string& path) {
    return {kPortInUse, "Port in use: " + path + " is already open in this or another program"};
}

} // namespace

PortError DeviceError(const std::string& what, const std::string& path, int err) {
    return {HRESULT_FROM_ERRNO(err),
            what + " " + path + ": " + std::system_category().message(err)};
}

int OpenDeviceExclusive(const std::string& path, PortError& error) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            error = {kNoSuchPort, "No such port: " + path + " does not exist"};
            break;
        case EACCES:
        case EPERM:
            error = {E_ACCESSDENIED, "Permission denied on " + path +
                                         ": the user must be a member of the group \"" +
                                         GroupOf(path) + "\" that owns the device"};
            break;
        // The path taken when another opener has already set TIOCEXCL.
        case EBUSY:
            error = InUse(path);
            break;
        default:
            error = DeviceError("Cannot open", path, err);
            break;
        }
        return -1;
    }
    // TIOCEXCL refuses later opens of the device, but not to a privileged
    // user; the lock refuses every later opener that asks for it as we do.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        int err = errno;
        ::close(fd);
        error = err == EWOULDBLOCK ? InUse(path) : DeviceError("Cannot lock", path, err);
        return -1;
    }
    // A regular file gets through open and flock but fails here with ENOTTY.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        int err = errno;
        ::close(fd);
        error = err == ENOTTY ? PortError{HRESULT_FROM_ERRNO(ENOTTY), "Not a serial port: " + path}
                              : DeviceError("Cannot reserve", path, err);
        return -1;
    }
    // The caller now owns the descriptor, and the lock lasts only while it stays open.
    return fd;
}

} // namespace tq::serial
