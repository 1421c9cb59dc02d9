/*
 * Reads a small template file and sends its lines to one amplifier or to all that are online.
 * DownloadTemplates takes the whole text from ReadTemplateFile first, so an unreadable file stops
 * it before anything is sent. Each online target then gets a clear command and the lines one by
 * one, with an error query after every send. The choice of amplifier comes from templateTarget_,
 * which is back at -1 on both ways out.
 */
#include "link/port_engine.h"

#include "link/line_text.h"
#include "link/user_paths.h"

#include "line/answer_readers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::link {

namespace {

// In bytes: a file of 1000 is read, one of 1001 gives an empty text without an error being raised.
constexpr off_t kLargestTemplateFile = 1000;
constexpr int kTemplateLines = 10;

std::string TemplateFilePath() {
    return DataFolder() + "/ZUDA/RS232.LOG";
}

} // namespace

// An empty result has two meanings: a failure already raised through RaiseError, or a file that is
// empty or too large, for which nothing is raised.
std::string PortEngine::ReadTemplateFile() {
    const std::string path = TemplateFilePath();
    // Without blocking: a FIFO or a device at the path must not hold up the worker.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        RaiseError(0, kFileException, FileFailureDetail(FileFailureFromErrno(errno, path)));
        return {};
    }
    std::string text;
    // Keeps the errno of the failed call, because the close below may overwrite it before the
    // error is raised.
    int error = 0;
    struct stat info {};
    // Read only while no one writes it; a writer holding it is a sharing failure, never a
    // wait of the worker.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        RaiseError(0, kFileException, FileFailureDetail(NotARegularFile(path)));
        return {};
    } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        error = errno;
    } else if (info.st_size <= kLargestTemplateFile) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // A read of 0 means the file ended before the size fstat gave; that is no error,
                // and the text is cut to what arrived.
                error = got < 0 ? errno : 0;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        text.resize(done);
    }
    ::close(fd);
    if (error != 0) {
        RaiseError(0, kFileException, FileFailureDetail(FileFailureFromErrno(error, path)));
        return {};
    }
    return text;
}

bool PortEngine::DownloadTemplates() {
    const LONG target = templateTarget_;
    const std::string text = ReadTemplateFile();
    if (text.empty()) {
        templateTarget_ = -1;
        return false;
    }
    std::vector<std::pair<int, std::shared_ptr<CPigeonHole>>> targets;
    const int count = holes_.GetCount();
    // A target of 2 runs the loop for amplifier 2 alone; with -1 or 0 and three pigeon holes it
    // runs from 1 to 3.
    for (int amp = target > 0 ? target : 1; amp <= (target > 0 ? target : count); ++amp) {
        if (auto hole = holes_.GetPigeonHole(amp); hole && hole->IsOnline() != 0) {
            targets.emplace_back(amp, hole);
        }
    }
    LineOptions options = DefaultLineOptions();
    options.addressed = true;
    LineOptions query = DefaultLineOptions();
    query.answerExpected = true;
    int failures = 0;
    for (const auto& [amp, hole] : targets) {
        // A failed send is counted, not acted on, so the other amplifiers still get their lines;
        // one failure is enough to make the result false.
        failures += Send(AddressPrefix(amp) + "TRA:C\n", options) ? 0 : 1;
        ErrorQuery(amp, {}, query);
    }
    int lines = 0;
    std::string_view remaining = text;
    for (line::TemplateLine next = line::TakeTemplateLine(&remaining); next.valid;
         next = line::TakeTemplateLine(&remaining)) {
        for (const auto& [amp, hole] : targets) {
            failures += Send(AddressPrefix(amp) + "TRA:TE " + next.line, options) ? 0 : 1;
            ErrorQuery(amp, {}, query);
        }
        ++lines;
    }
    // Success needs an amplifier that took the lines: none online is no download.
    const bool succeeded = lines == kTemplateLines && failures == 0 && !targets.empty();
    // Runs after a failed transfer too, and the wake-up covers all counted positions even when a
    // single amplifier was the target.
    PowerOffSequence();
    UnderPortLock([&] { WakeUp(count, WakeUpBurst()); });
    templateTarget_ = -1;
    return succeeded;
}

} // namespace tq::link
