/*
 * Serves a chain model on a pseudo-terminal, one character at a time. A single thread in Serve
 * waits for input, a due time or a wake-up; Receive passes each character to the chain, applies
 * matching faults and queues echo and answer by due time, and WriteDue sends what is due. Calls
 * from other threads change the fault lists under a mutex, or set a flag and wake the thread. Stop
 * joins that thread before it closes the descriptors.
 */
#include "simulator/pty_simulator.h"

#include "port_registration.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace tq::sim {

struct PtySimulator::Chunk {
    Clock::time_point due;
    std::string text;
    bool logged = false; // an answer line: logged once it is out
    // Characters already written; a partial or paced write goes on from here.
    std::size_t offset = 0;
};

// The two lists are shared with the callers that add or clear faults and need faultMutex_; the
// other members are touched by the serving thread alone.
struct PtySimulator::Faults {
    std::vector<EchoFault> echo;
    std::vector<AnswerFault> answer;
    // Serving-thread state.
    std::string line; // received since the last completed line
    // With pacing, the times at which the last character received and the last one sent have left
    // the wire.
    Clock::time_point inputFree{};
    Clock::time_point lineFree{};
};

namespace {

// Reads errno, so it has to follow the failed call directly.
[[noreturn]] void Throw(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Leaves -1 behind, so a second close does nothing, as when Stop follows CloseLine.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtySimulator::PtySimulator(std::shared_ptr<ChainModel> chain, PtyOptions options)
    : chain_(std::move(chain)), options_(options), pace_(options.pace),
      faults_(std::make_unique<Faults>()) {
    try {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0)
            Throw("posix_openpt");
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            Throw("grantpt/unlockpt");
        char name[PATH_MAX];
        if (::ptsname_r(master_, name, sizeof name) != 0)
            Throw("ptsname_r");
        devicePath_ = name;
        // While this descriptor is open, the master sees no hang-up when the host closes the port,
        // and the host can open it again.
        holder_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (holder_ < 0)
            Throw("open slave");
        // Raw, so that the line discipline neither echoes nor translates line ends.
        termios tio{};
        if (::tcgetattr(holder_, &tio) != 0)
            Throw("tcgetattr");
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        if (::tcsetattr(holder_, TCSANOW, &tio) != 0)
            Throw("tcsetattr");
        // A full terminal buffer then gives EAGAIN instead of holding up the serving thread.
        if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
            Throw("fcntl");
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_ < 0)
            Throw("eventfd");
        // A host's exclusive mode outlives its close on a pseudo-terminal; without this the
        // next open of the port would be refused.
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is optional: without it watch_ is negative and the line is served all the
        // same.
        if (watch_ >= 0 && ::inotify_add_watch(watch_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
            CloseFd(watch_);
        if (options_.registerPort)
            port_ = RegisterSerialPort(devicePath_, options_.wantedPort);
        // Started last, when everything the thread reads is set up.
        thread_ = std::thread(&PtySimulator::Serve, this);
    } catch (...) {
        if (port_ != 0)
            UnregisterSerialPort(devicePath_);
        CloseFds();
        throw;
    }
}

PtySimulator::~PtySimulator() {
    Stop();
}

void PtySimulator::Stop() {
    // An explicit Stop and the destructor may both come here, but the work is done once. The flag
    // is set before the wake-up, so the thread finds it when its wait ends.
    std::call_once(stopped_, [this] {
        stop_ = true;
        Wake();
        if (thread_.joinable())
            thread_.join();
        if (port_ != 0)
            UnregisterSerialPort(devicePath_);
        CloseFds();
    });
}

void PtySimulator::CloseFds() {
    CloseFd(master_);
    CloseFd(holder_);
    CloseFd(watch_);
    CloseFd(wake_);
}

void PtySimulator::Wake() {
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
}

void PtySimulator::AddEchoFault(EchoFault fault) {
    std::lock_guard lock(faultMutex_);
    faults_->echo.push_back(std::move(fault));
}

void PtySimulator::AddAnswerFault(AnswerFault fault) {
    std::lock_guard lock(faultMutex_);
    faults_->answer.push_back(std::move(fault));
}

void PtySimulator::ClearFaults() {
    std::lock_guard lock(faultMutex_);
    faults_->echo.clear();
    faults_->answer.clear();
}

void PtySimulator::CloseLine() {
    // Only a request: the serving thread uses the descriptors, so it closes them itself between
    // two waits.
    closeRequested_ = true;
    Wake();
}

void PtySimulator::Receive(char byte, Clock::time_point arrival, std::vector<Chunk>& queue) {
    Reply reply = chain_->Receive(byte, arrival);
    Faults& f = *faults_;
    f.line += byte;
    // A copy, since the lines are moved into the log below.
    std::string matched = reply.lines.empty() ? std::string() : reply.lines.back();
    Clock::time_point answerAt = arrival;
    {
        std::lock_guard lock(faultMutex_);
        if (!reply.echo.empty()) {
            auto it = std::find_if(f.echo.begin(), f.echo.end(), [&](const EchoFault& e) {
                // position counts from 1 and includes this character: position 3 on "G 1" hits the
                // "1", provided match occurs in what has arrived so far.
                return e.position == f.line.size() && f.line.find(e.match) != std::string::npos;
            });
            if (it != f.echo.end()) {
                reply.echo = it->replacement ? std::string(1, *it->replacement) : std::string();
                if (!it->every)
                    f.echo.erase(it);
            }
        }
        if (!reply.answer.empty()) {
            auto it = std::find_if(f.answer.begin(), f.answer.end(), [&](const AnswerFault& a) {
                return matched.find(a.match) != std::string::npos;
            });
            if (it != f.answer.end()) {
                answerAt += it->delay;
                if (it->replacement) {
                    reply.answer = *it->replacement;
                    // The line end must be there, as WriteDue cuts the last character off for the
                    // log.
                    if (reply.answer.empty() || reply.answer.back() != '\n')
                        reply.answer += '\n';
                }
                if (!it->every)
                    f.answer.erase(it);
            }
        }
    }
    if (!reply.lines.empty())
        f.line.clear();
    for (std::string& line : reply.lines)
        log_.Add(Direction::Received, std::move(line), arrival);
    auto enqueue = [&](Chunk chunk) {
        // Later chunks never overtake one that is already going out: its due time is past.
        auto at = std::upper_bound(queue.begin(), queue.end(), chunk.due,
                                   [](Clock::time_point t, const Chunk& c) { return t < c.due; });
        queue.insert(at, std::move(chunk));
    };
    if (!reply.echo.empty())
        enqueue({arrival, std::move(reply.echo)});
    if (!reply.answer.empty())
        enqueue({answerAt, std::move(reply.answer), true});
}

// Writes what is due and returns the time at which the next piece may leave. It returns nullopt
// when the queue is empty or a write failed, with blocked set if the buffer was full.
std::optional<Clock::time_point> PtySimulator::WriteDue(std::vector<Chunk>& queue, bool& blocked) {
    Faults& f = *faults_;
    Clock::time_point now = Clock::now();
    while (!queue.empty()) {
        Chunk& chunk = queue.front();
        bool paced = pace_;
        // Paced, a character leaves when the one before it has been on the wire for its time.
        Clock::time_point at = paced ? std::max(chunk.due, f.lineFree) + kCharacterTime : chunk.due;
        if (at > now)
            return at;
        std::size_t count = paced ? 1 : chunk.text.size() - chunk.offset;
        ssize_t n = ::write(master_, chunk.text.data() + chunk.offset, count);
        if (n < 0) {
            if (errno == EAGAIN)
                blocked = true;
            else if (errno != EINTR)
                queue.clear(); // nobody can take it any more
            return std::nullopt;
        }
        // The planned time, not the real one, so late wake-ups do not add up: with a character
        // time T, a text due at t on a free line leaves at t+T, t+2T, t+3T.
        if (paced)
            f.lineFree = at;
        chunk.offset += static_cast<std::size_t>(n);
        if (chunk.offset == chunk.text.size()) {
            if (chunk.logged)
                log_.Add(Direction::Sent, chunk.text.substr(0, chunk.text.size() - 1),
                         Clock::now());
            queue.erase(queue.begin());
        }
    }
    return std::nullopt;
}

void PtySimulator::Serve() {
    std::vector<Chunk> queue;
    bool blocked = false;
    Faults& f = *faults_;
    while (!stop_) {
        if (closeRequested_ && !closed_) {
            closed_ = true; // before the host can see the hang-up
            CloseFd(master_);
            CloseFd(holder_);
            CloseFd(watch_);
            queue.clear();
        }
        std::optional<Clock::time_point> deadline;
        // While blocked there is no deadline; POLLOUT tells when writing can go on.
        if (!closed_ && !blocked)
            deadline = WriteDue(queue, blocked);

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wake_, POLLIN, 0};
        int masterAt = -1, watchAt = -1;
        if (!closed_) {
            masterAt = static_cast<int>(count);
            fds[count++] = {master_, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0};
            if (watch_ >= 0) {
                watchAt = static_cast<int>(count);
                fds[count++] = {watch_, POLLIN, 0};
            }
        }
        timespec wait{};
        timespec* timeout = nullptr;
        if (deadline) {
            // Clamped because ppoll refuses a negative time. 1.5 s is split into 1 s and 500000000
            // ns.
            auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
            timeout = &wait;
        }
        if (::ppoll(fds, count, timeout, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(wake_, &value, sizeof value);
        }
        if (watchAt >= 0 && (fds[watchAt].revents & POLLIN)) {
            char events[4096];
            // The events are not looked at but must be read out, or the descriptor stays readable
            // and the wait returns at once.
            while (::read(watch_, events, sizeof events) > 0) {
            }
            ::ioctl(holder_, TIOCNXCL);
        }
        // Once the line is closed only wake_ is polled, and the thread idles here until Stop.
        if (masterAt < 0)
            continue;
        short revents = fds[masterAt].revents;
        if (revents & POLLOUT)
            blocked = false;
        if (revents & POLLIN) {
            char buffer[256];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            Clock::time_point now = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                Clock::time_point arrival = now;
                if (pace_) {
                    // One read can return several characters. Paced, they are spread out: three
                    // read at once on an idle line arrive at now+T, now+2T and now+3T.
                    arrival = std::max(now, f.inputFree) + kCharacterTime;
                    f.inputFree = arrival;
                }
                Receive(buffer[i], arrival, queue);
            }
        } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while the holder keeps the slave open; never spin on it.
            closeRequested_ = true;
        }
    }
}

} // namespace tq::sim
