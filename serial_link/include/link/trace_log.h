#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tq::link {

// What a failed file operation tells the user: the 909 detail "cause\npath\nmessage\nHelpId: n".
struct FileFailure {
    int cause = 0;
    std::string path;
    std::string message;
};
FileFailure FileFailureFromErrno(int error, std::string path);
// A path that names a FIFO, a device or a folder where a file is read.
FileFailure NotARegularFile(std::string path);
std::string FileFailureDetail(const FileFailure& failure);

// The exchange trace log of a family (its file name) in the user's state folder: raw bytes,
// no time stamps. Created (emptied) by the first Start and kept open until destruction. The
// file is private (0600) and a symbolic link in its place is not followed.
class TraceLog {
public:
    explicit TraceLog(std::string fileName);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    std::optional<FileFailure> Start();
    void Stop();
    bool IsOn() const;
    // Appends when logging is on; a write failure turns logging off and is returned.
    std::optional<FileFailure> Write(std::string_view bytes);
    // Closes the file; a failure is returned (raised as 909 by the engine).
    std::optional<FileFailure> Close();

    std::string FilePath() const;

private:
    const std::string fileName_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool on_ = false;
    std::string path_;
};

} // namespace tq::link
