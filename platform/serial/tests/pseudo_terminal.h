#pragma once

#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tq::serial::testing {

using namespace std::chrono_literals;

// A real pseudo-terminal whose master the test holds; the port opens the slave.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            ADD_FAILURE() << "no pseudo-terminal";
        char name[128] = {};
        if (master_ >= 0 && ::ptsname_r(master_, name, sizeof name) == 0)
            slavePath_ = name;
    }
    ~PseudoTerminal() { CloseMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    void CloseMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t put = ::write(master_, bytes.data(), bytes.size());
            ASSERT_GT(put, 0) << "write on the master failed";
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    // Reads until count bytes came or nothing came for a few seconds.
    std::string Receive(std::size_t count) {
        std::string got;
        while (got.size() < count) {
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, 5000) <= 0)
                break;
            char buffer[512];
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Collects what the port delivers, for the test thread to wait on.
class Recorder {
public:
    SerialPort::EventHandler Handler() {
        return [this](CommEvent event, char ch) {
            if (onEvent)
                onEvent(event, ch);
            std::lock_guard lock(mutex_);
            if (event == CommEvent::Receive)
                received_ += ch;
            else if (event == CommEvent::DeviceLost)
                ++lost_;
            changed_.notify_all();
        };
    }

    // Bounded only as a guard against a hang.
    bool WaitFor(const std::function<bool(const std::string&, int)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return done(received_, lost_); });
    }
    bool WaitForBytes(std::size_t count) {
        return WaitFor([count](const std::string& got, int) { return got.size() >= count; });
    }

    std::string Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int Lost() {
        std::lock_guard lock(mutex_);
        return lost_;
    }

    // Runs on the reader thread before the event is recorded; set before Open().
    std::function<void(CommEvent, char)> onEvent;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    int lost_ = 0;
};

// A gate that one thread waits at until another opens it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

} // namespace tq::serial::testing
