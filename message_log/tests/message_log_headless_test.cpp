// A client without a Qt application: the log keeps its rows and shows them on the error
// stream.
#include "server_library.h"

#include "com/bstr.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <unistd.h>

namespace tq::msglog::test {
namespace {

// What the calls write to the error stream.
template <class F>
std::string ErrorOutput(F&& calls) {
    // Text still buffered from earlier goes out before the switch, so it does not land in the
    // capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Keeps the real error stream reachable, so that it can be put back after the calls.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    calls();
    // What the calls left in the buffer must reach the capture file before the descriptor is
    // switched back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with capture, which therefore stands at the
    // end of the output.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

class MessageLogHeadlessTest : public MessageLogClientTest {};

TEST_F(MessageLogHeadlessTest, KeepsEventsAndShowsEachOnce) {
    // The premise of the test: a Qt application in this process would make it meaningless.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    ComPtr<IMessageLog> log = Create();
    ASSERT_TRUE(log);
    Bstr timeout("Time-out\n");
    Bstr overload("Overload [00101]");
    const std::string first = ErrorOutput([&] {
        EXPECT_EQ(log->AddEvent(3, -1, -1, 910, timeout.get()), S_OK);
        EXPECT_EQ(log->MakeVisible(), S_OK);
    });
    // MakeVisible runs twice after one new event, yet the output must hold one line: the earlier
    // row is not repeated, and the second call adds nothing.
    const std::string second = ErrorOutput([&] {
        EXPECT_EQ(log->AddEvent(3, 1, 2, 0, overload.get()), S_OK);
        EXPECT_EQ(log->MakeVisible(), S_OK);
        EXPECT_EQ(log->MakeVisible(), S_OK);
    });
    // The time is that of the call, so it is matched by its form.
    const std::string time = "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]";
    EXPECT_TRUE(std::regex_match(first, std::regex(time + "\t3\tall\tall\t910\tTime-out\n")))
        << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(time + "\t3\t1\t2\t0\tOverload \\[00101\\]\n")))
        << second;
}

} // namespace
} // namespace tq::msglog::test
