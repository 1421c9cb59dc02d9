/*
 * Writes trace bytes to a file in the state folder and turns file errors into a numbered cause, a
 * path and a message. Start opens the file, Write appends while tracing is on, Stop only pauses,
 * and Close gives the descriptor up. The flag on_ and the descriptor fd_ are therefore separate
 * states, both guarded by mutex_. A Start after Stop continues the same file, while a Start after
 * Close empties it.
 */
#include "link/trace_log.h"

#include "link/user_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tq::link {

namespace {

// The causes a file error is classified into, numbered as the system's file errors were.
enum FileCause {
    kGeneric = 1,
    kFileNotFound = 2,
    kBadPath = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidFile = 6,
    kHardIo = 10,
    kSharingViolation = 11,
    kDiskFull = 13,
};

int CauseOf(int error) {
    switch (error) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kBadPath;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return kAccessDenied;
    case EBADF:
        return kInvalidFile;
    case EIO:
        return kHardIo;
    case EWOULDBLOCK:
        return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    default:
        return kGeneric;
    }
}

} // namespace

FileFailure FileFailureFromErrno(int error, std::string path) {
    std::string message = std::strerror(error);
    if (error == ELOOP) {
        message += " (the log file is a symbolic link and is not followed)";
    }
    return FileFailure{CauseOf(error), std::move(path), std::move(message)};
}

FileFailure NotARegularFile(std::string path) {
    return FileFailure{kInvalidFile, std::move(path), "not a regular file"};
}

// Four lines: cause, path, message and help id. A missing file /a/b starts with "2", then "/a/b".
std::string FileFailureDetail(const FileFailure& failure) {
    return std::to_string(failure.cause) + "\n" + failure.path + "\n" + failure.message +
           "\nHelpId: 0";
}

TraceLog::~TraceLog() {
    // A failure to close has no one to go to here; a caller who needs it must call Close first.
    Close();
}

TraceLog::TraceLog(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TraceLog::FilePath() const {
    return StateFolder() + "/" + fileName_;
}

std::optional<FileFailure> TraceLog::Start() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        std::string path = FilePath();
        std::string folder = StateFolder();
        if (!MakePrivateFolder(folder)) {
            // MakePrivateFolder leaves the reason in errno on each of its failures.
            return FileFailureFromErrno(errno, folder);
        }
        // O_NOFOLLOW makes the open fail with ELOOP when the file itself is a symbolic link, the
        // case FileFailureFromErrno adds its note for.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return FileFailureFromErrno(errno, path);
        }
        fd_ = fd;
        // Kept for later messages, since FilePath reads the environment anew and could by then
        // give another path.
        path_ = path;
    }
    on_ = true;
    return std::nullopt;
}

void TraceLog::Stop() {
    std::lock_guard lock(mutex_);
    on_ = false;
}

bool TraceLog::IsOn() const {
    std::lock_guard lock(mutex_);
    return on_;
}

std::optional<FileFailure> TraceLog::Write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    // Tracing that is off returns the same empty result as a successful write.
    if (!on_ || fd_ < 0) {
        return std::nullopt;
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // The first failure turns tracing off, so later writes return quietly until the next
        // Start. A write of 0 sets no errno, hence EIO, which gives cause 10.
        if (written <= 0) {
            on_ = false;
            return FileFailureFromErrno(written < 0 ? errno : EIO, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

std::optional<FileFailure> TraceLog::Close() {
    std::lock_guard lock(mutex_);
    on_ = false;
    if (fd_ < 0) {
        return std::nullopt;
    }
    int fd = fd_;
    // Cleared before the close, so a failed close is not tried again on a descriptor number that
    // may already belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        return FileFailureFromErrno(errno, path_);
    }
    return std::nullopt;
}

} // namespace tq::link
