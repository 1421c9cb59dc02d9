#pragma once

// A scripted host on the slave side of the line, for tests and examples: it opens the device
// raw and sends lines one character at a time, reading each echo, as the engines do.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

struct Exchange {
    std::string echo;    // what came back while the line went out
    std::string answer;  // the answer line with its "\n"; empty when none came
    bool echoed = false; // every character came back, in time and unchanged
};

class TestHost {
public:
    using ms = std::chrono::milliseconds;

    // Throws std::system_error when the device cannot be opened.
    explicit TestHost(const std::string& devicePath);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Sends line (with its "\n"), waiting up to echoWait for each echo, then up to answerWait
    // for an answer line when one is expected.
    Exchange Send(std::string_view line, bool answerExpected, ms echoWait = ms(1000),
                  ms answerWait = ms(1000));
    void Write(std::string_view bytes); // no echo check, as the wake-up burst goes out
    std::string ReadFor(ms duration);   // everything that arrives within duration
    std::string ReadLine(ms timeout);   // up to and with the next "\n", or what came till then
    void Flush();                       // drops pending input
    bool WaitHangUp(ms timeout);        // true when the line hung up

    // The engine's discovery: reset, header and remote lines, address queries with their
    // confirms, the end line. The ids in answer order.
    std::vector<std::string> Discover(ms answerWait = ms(300));

    int Fd() const { return fd_; }

private:
    int ReadByte(ms timeout); // -1 on time-out or hang-up
    int fd_ = -1;
};

} // namespace tq::sim
