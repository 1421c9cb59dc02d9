/*
 * Plays the host end of a serial line: opens a terminal device raw and non-blocking, sends command
 * lines one character at a time and compares what comes back with what went out. ReadByte turns
 * the non-blocking descriptor into a read with a deadline, and Send, ReadLine and ReadFor are
 * built on it. Discover strings several Sends together into one identification dialogue, whose
 * steps must keep their order. WaitHangUp polls the descriptor itself, because it must tell a
 * hang-up from a mere timeout, which ReadByte reports alike as -1.
 */
#include "simulator/test_host.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace tq::sim {

TestHost::TestHost(const std::string& devicePath) {
    // O_NONBLOCK lets ReadByte and WaitHangUp keep their own deadlines with poll, and O_NOCTTY
    // keeps the device from becoming the controlling terminal of the process.
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "open " + devicePath);
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(fd_, TCSANOW, &tio);
}

TestHost::~TestHost() {
    if (fd_ >= 0)
        ::close(fd_);
}

int TestHost::ReadByte(ms timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        unsigned char c;
        ssize_t n = ::read(fd_, &c, 1);
        if (n == 1)
            return c;
        // End of file and real errors end the wait at once; EAGAIN and EINTR only mean that
        // nothing has come yet.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return -1;
        // Checked after the read, so a timeout of 0 still fetches a byte that is already waiting.
        auto left = std::chrono::duration_cast<ms>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        // The cast cuts off part of a millisecond, so 1 is added: with 1.7 ms left, poll waits up
        // to 2 ms, not 1.
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (p.revents & (POLLHUP | POLLERR))
            return -1;
    }
}

void TestHost::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "write");
        // After a partial write only the unsent rest is tried again.
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

Exchange TestHost::Send(std::string_view line, bool answerExpected, ms echoWait, ms answerWait) {
    Exchange result;
    bool missing = false;
    for (char c : line) {
        Write(std::string_view(&c, 1));
        // After a missing echo the line is spoilt anyway: do not wait the full time again.
        int echo = ReadByte(missing ? ms(20) : echoWait);
        if (echo >= 0)
            result.echo += static_cast<char>(echo);
        missing = missing || echo < 0;
    }
    // One missing or altered character is enough to make this false, yet the answer is still read.
    result.echoed = result.echo == line;
    if (answerExpected)
        result.answer = ReadLine(answerWait);
    return result;
}

std::string TestHost::ReadLine(ms timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<ms>(deadline - std::chrono::steady_clock::now());
        // Past the deadline ReadByte gets 0, so bytes already waiting are still collected; a
        // result without a line end means the time ran out.
        int c = ReadByte(std::max(left, ms(0)));
        if (c < 0)
            return line;
        line += static_cast<char>(c);
        if (c == '\n')
            return line;
    }
}

std::string TestHost::ReadFor(ms duration) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        auto left = std::chrono::duration_cast<ms>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return text;
        int c = ReadByte(left);
        if (c < 0)
            return text;
        text += static_cast<char>(c);
    }
}

void TestHost::Flush() {
    ::tcflush(fd_, TCIOFLUSH);
}

bool TestHost::WaitHangUp(ms timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<ms>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) > 0) {
            if (p.revents & (POLLHUP | POLLERR))
                return true;
            // Pending input is read and dropped, or poll would keep returning at once because of
            // it.
            char c;
            ssize_t n = ::read(fd_, &c, 1);
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }
}

std::vector<std::string> TestHost::Discover(ms answerWait) {
    std::vector<std::string> ids;
    Flush();
    if (!Send("ZELKA00 IDRESET\n", false).echoed)
        return ids;
    Send("HEA S\n", false);
    Send("REM O\n", false);
    for (int nn = 1; nn <= 99; ++nn) {
        std::string query =
            "ZELKA00 IDNUMTE" + std::string(nn < 10 ? "0" : "") + std::to_string(nn) + "\n";
        Exchange id = Send(query, true, ms(1000), answerWait);
        // Seven characters and the line end; a timeout or an id of another length ends the search.
        if (id.answer.size() != 8)
            break;
        // The id goes back with its own line end as confirmation, and only a confirmed id is
        // listed.
        if (Send(id.answer, true, ms(1000), answerWait).answer != "OK\n")
            break;
        ids.push_back(id.answer.substr(0, 7));
    }
    // The end line goes out without an echo check; take its echo off the line all the same.
    Write("@\n");
    for (int c = ReadByte(ms(200)); c >= 0 && c != '\n'; c = ReadByte(ms(200))) {
    }
    return ids;
}

} // namespace tq::sim
