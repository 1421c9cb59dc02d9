#include "engine_harness.h"
#include "link/line_transmission.h"

#include "zelka/zelka_timing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::zelka::test {
using namespace link;

namespace {

using Clock = std::chrono::steady_clock;

// The chain behind the line: two awake amplifiers without addresses, so that the address
// query of the first one is a query that is always answered, and "HEA S" a command.
class Transmission : public testing::Test, public EngineFixture {
protected:
    void SetUp() override {
        StartChain(sim::ZelkaChainOptions::Uniform(2));
        Chain().WakeUp();
        line_ = std::make_unique<LineTransmission>(ProcessTiming(), log_);
        serial::PortError error;
        ASSERT_EQ(line_->Open(Pty().PortNumber(), "9600,n,8,1", &error), S_OK) << error.text;
    }
    void TearDown() override { line_.reset(); }

    // Lines the chain received that read exactly text.
    std::size_t Count(const std::string& text, std::size_t from = 0) const {
        std::size_t n = 0;
        for (const std::string& line : Received(from)) {
            n += line == text ? 1 : 0;
        }
        return n;
    }

    TraceLog log_{"ZelkaLogFile.txt"};
    std::unique_ptr<LineTransmission> line_;
};

LineOptions Query() {
    LineOptions options;
    options.answerExpected = true;
    return options;
}

struct ChainRow {
    const char* name;
    friend void PrintTo(const ChainRow& row, std::ostream* os) { *os << row.name; }
    std::string line;
    LineOptions options;
    std::vector<sim::EchoFault> echoFaults;
    std::vector<sim::AnswerFault> answerFaults;
    bool result;
    std::string answer;
    std::size_t attempts;              // times the chain received the line
    std::chrono::milliseconds atLeast; // the waits the attempts must have taken
};

class ChainBehaviour : public Transmission, public testing::WithParamInterface<ChainRow> {};

TEST_P(ChainBehaviour, GivesResultAnswerAndAttempts) {
    const ChainRow& row = GetParam();
    for (const auto& fault : row.echoFaults) {
        Pty().AddEchoFault(fault);
    }
    for (const auto& fault : row.answerFaults) {
        Pty().AddAnswerFault(fault);
    }
    const std::size_t from = LogSize();
    std::string answer = "untouched";
    const auto start = Clock::now();
    EXPECT_EQ(line_->SendAndReceive(row.line, row.options, &answer), row.result);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(answer, row.answer);
    std::string bare = row.line.substr(0, row.line.size() - 1);
    EXPECT_TRUE(WaitForLine(bare, from, 2s) || row.attempts == 0);
    EXPECT_EQ(Count(bare, from), row.attempts);
    EXPECT_GE(elapsed, row.atLeast);
}

sim::EchoFault LostEcho(std::size_t position, bool every = false) {
    sim::EchoFault fault;
    fault.position = position;
    fault.every = every;
    return fault;
}

sim::EchoFault WrongEcho(std::size_t position) {
    sim::EchoFault fault = LostEcho(position, true);
    fault.replacement = 'X';
    return fault;
}

sim::AnswerFault Late(std::chrono::milliseconds delay, bool every) {
    sim::AnswerFault fault;
    fault.delay = delay;
    fault.every = every;
    return fault;
}

LineOptions WithBusyTime(LineOptions options, DWORD busy) {
    options.busyTime = busy;
    return options;
}

LineOptions WithTries(LineOptions options, int tries) {
    options.tries = tries;
    return options;
}

using ms = std::chrono::milliseconds;
const ms kEcho = ms(250);     // echotimeout of the test timing file
const ms kQuery = ms(300);    // querytimeout
const ms kAfterFail = ms(20); // wait after time out

INSTANTIATE_TEST_SUITE_P(
    Table, ChainBehaviour,
    testing::Values(
        ChainRow{"GoodCommand", "HEA S\n", LineOptions{}, {}, {}, true, "", 1, ms(0)},
        ChainRow{"GoodQuery", "ZELKA00 IDNUMTE01\n", Query(), {}, {}, true, "1000001\n", 1, ms(0)},
        // The echo of one character is lost once: that character waits out the echo time,
        // the attempt fails, and after the pause the second attempt goes through.
        ChainRow{"LostEchoOfOneCharacter",
                 "HEA S\n",
                 LineOptions{},
                 {LostEcho(3)},
                 {},
                 true,
                 "",
                 2,
                 kEcho + kAfterFail},
        ChainRow{"LostEchoOnEveryAttempt",
                 "HEA S\n",
                 LineOptions{},
                 {LostEcho(3, true)},
                 {},
                 false,
                 "",
                 2,
                 2 * (kEcho + kAfterFail)},
        ChainRow{"WrongEchoFailsACommand",
                 "HEA S\n",
                 LineOptions{},
                 {WrongEcho(2)},
                 {},
                 false,
                 "",
                 2,
                 2 * kAfterFail},
        // The amplifier may have heard another line: its answer is not taken.
        ChainRow{"WrongEchoFailsAQuery",
                 "ZELKA00 IDNUMTE01\n",
                 Query(),
                 {WrongEcho(9)},
                 {},
                 false,
                 "",
                 2,
                 2 * kAfterFail},
        ChainRow{"NoAnswer",
                 "ZELKA07 IDEN?\n",
                 Query(),
                 {},
                 {},
                 false,
                 "",
                 2,
                 2 * (kQuery + kAfterFail)},
        // The first answer comes too late: the second attempt gets its own, and the late one
        // arrives when no attempt is under way.
        ChainRow{"AnswerLaterThanTheQueryTime",
                 "ZELKA00 IDNUMTE01\n",
                 Query(),
                 {},
                 {Late(ms(450), false)},
                 true,
                 "1000001\n",
                 2,
                 kQuery + kAfterFail},
        // The busy time runs before the answer wait, so a slow answer still counts.
        ChainRow{"BusyTimeDelaysTheAnswerWait",
                 "ZELKA00 IDNUMTE01\n",
                 WithBusyTime(Query(), 400),
                 {},
                 {Late(ms(450), true)},
                 true,
                 "1000001\n",
                 1,
                 ms(400)},
        ChainRow{"BusyTimeAfterACommand",
                 "HEA S\n",
                 WithBusyTime(LineOptions{}, 300),
                 {},
                 {},
                 true,
                 "",
                 1,
                 ms(300)},
        ChainRow{"NoTriesSendsNothing",
                 "HEA S\n",
                 WithTries(LineOptions{}, 0),
                 {},
                 {},
                 false,
                 "",
                 0,
                 ms(0)}),
    [](const testing::TestParamInfo<ChainRow>& info) { return info.param.name; });

TEST_F(Transmission, ALateAnswerIsNotCreditedToTheNextLine) {
    // Amplifier 1 takes address 01; amplifier 2 stays without one.
    ASSERT_TRUE(line_->SendAndReceive("ZELKA00 IDNUMTE01\n", Query(), nullptr));
    std::string ok;
    ASSERT_TRUE(line_->SendAndReceive("1000001\n", Query(), &ok));
    ASSERT_EQ(ok, "OK\n");
    // The answer of amplifier 2 comes after the query time, while the next line goes out.
    sim::AnswerFault late = Late(ms(380), false);
    late.match = "IDNUMTE02";
    Pty().AddAnswerFault(late);
    std::string answer;
    EXPECT_FALSE(line_->SendAndReceive("ZELKA00 IDNUMTE02\n", WithTries(Query(), 1), &answer));
    EXPECT_EQ(answer, "");
    ASSERT_TRUE(line_->SendAndReceive("ZELKA01 S_B?\n", Query(), &answer));
    EXPECT_EQ(answer.substr(0, 5), ":S_B ") << answer;
}

TEST_F(Transmission, TraceRecordsAreTheBytesOfEachAttempt) {
    ASSERT_FALSE(log_.Start().has_value());
    ASSERT_TRUE(line_->SendAndReceive("ZELKA00 IDNUMTE01\n", Query(), nullptr));
    Pty().AddEchoFault(LostEcho(3));
    ASSERT_TRUE(line_->SendAndReceive("HEA S\n", LineOptions{}, nullptr));
    log_.Stop();
    ASSERT_TRUE(line_->SendAndReceive("REM O\n", LineOptions{}, nullptr));
    const std::string expected = "ZELKA00 IDNUMTE01\n\xA4ZELKA00 IDNUMTE01\n##1000001\n"
                                 "\xA7\xA7\xA7"
                                 "*[err]HEA S\n\xA4\xA7\xA7\xA7"
                                 "HEA S\n\xA4HEA S\n\xA7\xA7\xA7";
    EXPECT_EQ(TraceFile(), expected);
}

TEST_F(Transmission, TraceFileIsPrivateAndNoLinkIsFollowed) {
    const std::string path = Home() + "/TQ_STATE_DIR/ZelkaLogFile.txt";
    const std::string target = Home() + "/elsewhere.txt";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    auto failure = log_.Start();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, path);
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link was followed";
    ::unlink(path.c_str());
    ASSERT_FALSE(log_.Start().has_value());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Transmission, StartTruncatesAnEarlierTrace) {
    WriteDataFile("../TQ_STATE_DIR/ZelkaLogFile.txt", "old trace");
    ASSERT_FALSE(log_.Start().has_value());
    log_.Stop();
    EXPECT_EQ(TraceFile(), "");
}

} // namespace
} // namespace tq::zelka::test
