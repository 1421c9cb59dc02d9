/*
 * Tests what the engine's operations return in each state, what they put on the wire, and how
 * completions, answers and errors come back. A table test calls operations on an engine that was
 * never opened and again when it is idle; the Operations tests mostly work on a probed chain.
 * SendQuery and SendCommand only queue a line, which the worker sends later, so the tests wait for
 * an event in Sink() or a line in the chain's log before they check the outcome. LogSize() marks a
 * place in that log, so that later searches skip older traffic.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

// One call with its expected result in two states. A row that expects E_INVALIDARG in both shows
// that its arguments are checked before the state, since the state alone would give E_UNEXPECTED.
struct OperationRow {
    const char* name;
    std::function<HRESULT(CZelkaMgrIF&)> call;
    HRESULT idle;   // the port open, no amplifiers known
    HRESULT closed; // the engine never opened
};

void PrintTo(const OperationRow& row, std::ostream* out) {
    *out << row.name;
}

// Operations with pointer outputs check that the outputs are reset on failure.
HRESULT Amplifiers(CZelkaMgrIF& engine) {
    LONG count = 7;
    // The 7 and the address 1 are junk that a failing call must overwrite; the pointer is only
    // compared, never followed.
    tAmplifierInfo* out = reinterpret_cast<tAmplifierInfo*>(1);
    HRESULT hr = engine.GetAmplifiers(&count, &out);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, nullptr);
    return hr;
}

HRESULT Answers(CZelkaMgrIF& engine) {
    LONG count = 7;
    tQueryAnswer* out = reinterpret_cast<tQueryAnswer*>(1);
    HRESULT hr = engine.GetQueryAnswers(1, &count, &out);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, nullptr);
    return hr;
}

HRESULT Configuration(CZelkaMgrIF& engine) {
    tConfiguration* out = reinterpret_cast<tConfiguration*>(1);
    HRESULT hr = engine.GetConfiguration(1, &out);
    EXPECT_EQ(out, nullptr);
    return hr;
}

HRESULT Online(CZelkaMgrIF& engine) {
    // Starts at neither 0 nor 1, so the 0 expected below must have been written by the call.
    LONG online = 7;
    HRESULT hr = engine.IsAmplifierOnline(1, &online);
    EXPECT_EQ(online, 0);
    return hr;
}

HRESULT Count(CZelkaMgrIF& engine) {
    LONG count = 7;
    HRESULT hr = engine.GetAmplifierCount(&count);
    EXPECT_EQ(count, 0);
    return hr;
}

// Amplifier and keyword are fixed and valid in form, so a row's result depends on the channel and
// the state alone.
HRESULT Query(CZelkaMgrIF& engine, LONG channel) {
    Bstr keyword("R_W");
    return engine.SendQuery(1, channel, keyword.get());
}

HRESULT Command(CZelkaMgrIF& engine, LONG channel, Variant value) {
    Bstr keyword("O_S");
    return engine.SendCommand(1, channel, keyword.get(), value, nullptr);
}

class OperationOutsideItsStates : public testing::TestWithParam<OperationRow>,
                                  public EngineFixture {};

// Creates the engine by hand to get a moment between creation and OpenPort. The same engine serves
// both calls, so the refused first call must not keep the port from opening. Without a Probe, no
// amplifiers are known in the second call.
TEST_P(OperationOutsideItsStates, RefusesInIdleAndWhenNeverOpened) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    ASSERT_EQ(CreateZelkaPort(&engine_), S_OK);
    EXPECT_EQ(GetParam().call(Engine()), GetParam().closed) << "never opened";
    ASSERT_EQ(Engine().OpenPort(static_cast<SHORT>(Pty().PortNumber()), 9600, 'n', 8, 1), S_OK);
    EXPECT_EQ(GetParam().call(Engine()), GetParam().idle) << "idle";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperationOutsideItsStates,
    testing::Values(
        OperationRow{"PowerOff", [](auto& e) { return e.PowerOff(); }, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"DisableMonitoring", [](auto& e) { return e.DisableMonitoring(0); },
                     E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"EnableMonitoring", [](auto& e) { return e.EnableMonitoring(1); },
                     E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"StartMonitoring", [](auto& e) { return e.StartMonitoring(); }, E_UNEXPECTED,
                     E_UNEXPECTED},
        OperationRow{"StopMonitoring", [](auto& e) { return e.StopMonitoring(); }, E_UNEXPECTED,
                     E_UNEXPECTED},
        OperationRow{"GetConfiguration", Configuration, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"GetAmplifiers", Amplifiers, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"GetQueryAnswers", Answers, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"GetAmplifierCount", Count, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"IsAmplifierOnline", Online, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"SendQuery", [](auto& e) { return Query(e, 0); }, E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"SendQueryChannel5", [](auto& e) { return Query(e, 5); }, E_INVALIDARG,
                     E_INVALIDARG},
        OperationRow{"SendCommand", [](auto& e) { return Command(e, 1, Variant(1.5)); },
                     E_UNEXPECTED, E_UNEXPECTED},
        OperationRow{"SendCommandSingle",
                     [](auto& e) {
                         Variant single;
                         // Only the type tag changes. The SendCommand row has the same amplifier,
                         // channel and keyword and gets as far as the state check with a double,
                         // so the refusal here rests on the type.
                         single.vt = VT_R4;
                         return Command(e, 1, single);
                     },
                     E_INVALIDARG, E_INVALIDARG},
        OperationRow{"DownloadForAmplifier3", [](auto& e) { return e.DownloadTedsTemplates(3); },
                     E_INVALIDARG, E_INVALIDARG}),
    [](const auto& info) { return info.param.name; });

// Logging does not depend on the port: StartLog and StopLog succeed on an engine that has just
// refused ClosePort. There is no fixture here, so the test releases the engine itself.
TEST(Engine, ClosePortOnANeverOpenedEngineIsUnexpected) {
    CZelkaMgrIF* engine = nullptr;
    ASSERT_EQ(CreateZelkaPort(&engine), S_OK);
    EXPECT_EQ(engine->ClosePort(), E_UNEXPECTED);
    EXPECT_EQ(engine->StartLog(), S_OK);
    EXPECT_EQ(engine->StopLog(), S_OK);
    EXPECT_EQ(engine->Release(), S_OK);
}

class Operations : public testing::Test, public EngineFixture {
protected:
    // The list holds one "CC1" per channel, so StartRunning(1, 2) asks for one amplifier with two
    // channels. On return the engine is open and probed.
    void StartRunning(std::size_t amplifiers = 1, std::size_t channels = 1) {
        sim::ZelkaChainOptions options =
            sim::ZelkaChainOptions::Uniform(amplifiers, std::vector<std::string>(channels, "CC1"));
        StartChain(options);
        OpenAndProbe();
    }
    // Queues a query and waits for its completion.
    void Ask(LONG amp, LONG channel, const char* keyword) {
        // Counted before sending, so neither a fast completion is missed nor an old one taken for
        // the new. With one Query event on record, the wait is for the second.
        const std::size_t before = Sink().Count(Event::Query);
        Bstr key(keyword);
        ASSERT_EQ(Engine().SendQuery(amp, channel, key.get()), S_OK);
        ASSERT_TRUE(Sink().WaitFor(Event::Query, before + 1));
    }
};

TEST_F(Operations, OpenPortTwiceIsUnexpected) {
    StartRunning();
    EXPECT_EQ(Engine().OpenPort(static_cast<SHORT>(Pty().PortNumber()), 9600, 'n', 8, 1),
              E_UNEXPECTED);
}

TEST_F(Operations, AnUnknownPortFailsWith908) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    ASSERT_EQ(CreateZelkaPort(&engine_), S_OK);
    // The sink has to be advised before OpenPort, or the 908 event would have no receiver.
    Engine().Advise(&Sink());
    EXPECT_EQ(Engine().OpenPort(250, 9600, 'n', 8, 1), E_FAIL);
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 908);
    EXPECT_EQ(Engine().ClosePort(), E_UNEXPECTED) << "the port stays closed";
}

// The calls build on each other: stopping fails before monitoring has started, and starting fails
// once it runs. With three amplifiers, 4 is the first number out of range, while EnableMonitoring
// also takes 0.
TEST_F(Operations, RefusalsWhileRunning) {
    StartRunning(3);
    EXPECT_EQ(Engine().StopMonitoring(), E_FAIL);
    EXPECT_EQ(Engine().StartMonitoring(), S_OK);
    EXPECT_EQ(Engine().StartMonitoring(), E_FAIL);
    EXPECT_EQ(Engine().DownloadTedsTemplates(4), E_INVALIDARG);
    EXPECT_EQ(Engine().DownloadTedsTemplates(-1), E_INVALIDARG);
    EXPECT_EQ(Engine().EnableMonitoring(4), E_INVALIDARG);
    EXPECT_EQ(Engine().EnableMonitoring(0), S_OK);
    EXPECT_EQ(Engine().DisableMonitoring(2), S_OK);
    LONG online = 7;
    EXPECT_EQ(Engine().IsAmplifierOnline(4, &online), E_INVALIDARG);
    // The refused call still resets its output from 7 to 0.
    EXPECT_EQ(online, 0);
    EXPECT_EQ(Engine().IsAmplifierOnline(3, &online), S_OK);
    EXPECT_EQ(online, 1);
    Bstr keyword("R_W");
    EXPECT_EQ(Engine().SendQuery(4, 0, keyword.get()), E_INVALIDARG);
    LONG count = 0;
    tQueryAnswer* answers = nullptr;
    EXPECT_EQ(Engine().GetQueryAnswers(4, &count, &answers), E_INVALIDARG);
    // Amplifier 1 is a valid number, so this is E_FAIL and not E_INVALIDARG. The only query so far
    // was refused and left no answer.
    EXPECT_EQ(Engine().GetQueryAnswers(1, &count, &answers), E_FAIL) << "nothing stored";
    EXPECT_EQ(answers, nullptr);
}

TEST_F(Operations, NullOutputsAreRefusedBeforeAnythingElse) {
    StartRunning(1);
    LONG count = 7;
    tAmplifierInfo* infos = nullptr;
    tQueryAnswer* answers = nullptr;
    EXPECT_EQ(Engine().GetAmplifierCount(nullptr), E_POINTER);
    EXPECT_EQ(Engine().GetAmplifiers(nullptr, &infos), E_POINTER);
    EXPECT_EQ(Engine().GetAmplifiers(&count, nullptr), E_POINTER);
    // A null among the outputs leaves the other output untouched, unlike a refusal by state, which
    // resets it.
    EXPECT_EQ(count, 7) << "nothing done";
    EXPECT_EQ(Engine().GetConfiguration(1, nullptr), E_POINTER);
    EXPECT_EQ(Engine().GetQueryAnswers(1, nullptr, &answers), E_POINTER);
    EXPECT_EQ(Engine().GetQueryAnswers(1, &count, nullptr), E_POINTER);
    EXPECT_EQ(Engine().IsAmplifierOnline(1, nullptr), E_POINTER);
    // Amplifier 9 does not exist, yet the result is E_POINTER: the null check comes before the
    // range check.
    EXPECT_EQ(Engine().IsAmplifierOnline(9, nullptr), E_POINTER);
    // Also where the state would refuse the operation.
    CloseEngine();
    // This engine is never opened, so with valid pointers both calls would give E_UNEXPECTED.
    ASSERT_EQ(CreateZelkaPort(&engine_), S_OK);
    EXPECT_EQ(Engine().GetAmplifierCount(nullptr), E_POINTER);
    EXPECT_EQ(Engine().GetConfiguration(1, nullptr), E_POINTER);
}

// A keyword is letters, digits and underscores (a colon may join two parts): a ";" would
// put a second command on the line, and an empty keyword would go out as a bare "?".
TEST_F(Operations, BadKeywordsAreRefusedAndNothingReachesTheWire) {
    StartRunning(1, 1);
    const std::size_t from = LogSize();
    for (const char* bad :
         {"G;LU_C", "", "O S", "O_S?", "BAT*", ":O_S", "TRA:", "A::B", "\u00c4"}) {
        // Adds the keyword to the message of any failure in this pass of the loop.
        SCOPED_TRACE(bad);
        Bstr keyword(bad);
        EXPECT_EQ(Engine().SendCommand(1, 2, keyword.get(), Variant("OF"), nullptr), E_INVALIDARG);
        EXPECT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant(), nullptr), E_INVALIDARG);
        EXPECT_EQ(Engine().SendQuery(1, 3, keyword.get()), E_INVALIDARG);
    }
    // A good line after them is the first that is not part of a status poll.
    Bstr keyword("D_B_L");
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("OF"), nullptr), S_OK);
    ASSERT_TRUE(WaitForLine("D_B_L OF", from));
    const Lines wire = Received(from);
    // An accepted bad keyword would have been queued earlier and so would stand before the good
    // line. Skipping the two poll lines and looking at the first one left therefore covers the
    // whole list at once.
    const auto first = std::find_if(wire.begin(), wire.end(), [](const std::string& line) {
        return line != "ZELKA01 S_B?" && line != "RES S_B";
    });
    ASSERT_NE(first, wire.end());
    EXPECT_EQ(*first, "D_B_L OF");
    ASSERT_TRUE(Sink().WaitFor(Event::Command));
    EXPECT_EQ(Sink().Events(Event::Command).front().text, "D_B_L") << "only the good line";
}

// Pins the order on the wire: the poll pair, the command, then the next poll. The log is read
// after the completion has arrived and must by then hold that next poll.
TEST_F(Operations, ACommandGoesOutAfterThePollAndCompletesAtTheNext) {
    StartRunning(1, 2);
    const std::size_t from = LogSize();
    Bstr keyword("O_S");
    ASSERT_EQ(Engine().SendCommand(1, 2, keyword.get(), Variant("O_S_1M"), nullptr), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Command));
    Lines wire = Received(from);
    // A command for channel 2 carries the prefix "I_C_2:", while one for channel 0, such as "D_B_L
    // OF", goes out bare.
    auto sent = std::find(wire.begin(), wire.end(), "I_C_2:O_S O_S_1M");
    ASSERT_NE(sent, wire.end());
    // Guards the two steps back below, which would otherwise leave the start of the vector.
    ASSERT_GE(sent - wire.begin(), 2);
    EXPECT_EQ(*(sent - 2), "ZELKA01 S_B?");
    EXPECT_EQ(*(sent - 1), "RES S_B");
    ASSERT_NE(sent + 1, wire.end());
    EXPECT_EQ(*(sent + 1), "ZELKA01 S_B?");
    auto completion = Sink().Events(Event::Command).front();
    EXPECT_EQ(completion.amp, 1);
    EXPECT_EQ(completion.channel, 2);
    EXPECT_EQ(completion.text, "O_S");
    EXPECT_EQ(completion.code, TRUE);
    EXPECT_EQ(Chain().Value(1, 2, "O_S"), "O_S_1M");
}

TEST_F(Operations, AnswersAreFetchedAsRecords) {
    StartRunning(1, 1);
    Ask(1, 0, "BAT");
    LONG count = 0;
    tQueryAnswer* answers = nullptr;
    ASSERT_EQ(Engine().GetQueryAnswers(1, &count, &answers), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(answers[0].channel, 0);
    EXPECT_EQ(Utf8FromBstr(answers[0].keyword), "BAT");
    // The tag tells which member of the variant's union is valid; bstrVal may be read only for
    // VT_BSTR.
    EXPECT_EQ(answers[0].value.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(answers[0].value.bstrVal), "O");
    FreeQueryAnswers(answers, count);
}

// The first answer is not fetched before the second arrives, so one call meets a good line and a
// rejected one. It hands out the good record, returns S_FALSE and reports the other line as error
// 912.
TEST_F(Operations, ARejectedLineGivesFalseWith912AndTheOthersRecords) {
    StartRunning(1, 1);
    Ask(1, 0, "BAT");
    sim::AnswerFault fault;
    fault.match = "BAT?";
    fault.replacement = ":BAT MAYBE";
    // Added only after the first Ask, whose answer therefore arrives unchanged.
    Pty().AddAnswerFault(fault);
    Ask(1, 0, "BAT");
    LONG count = 0;
    tQueryAnswer* answers = nullptr;
    ASSERT_EQ(Engine().GetQueryAnswers(1, &count, &answers), S_FALSE);
    EXPECT_EQ(count, 1);
    ASSERT_NE(answers, nullptr);
    // S_FALSE still hands over a block, so it must be freed as after S_OK.
    FreeQueryAnswers(answers, count);
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 912);
    EXPECT_EQ(errors[0].amp, 1);
    EXPECT_EQ(errors[0].text, "Parse String failed: :BAT MAYBE\n\n");
}

// With no good record beside the rejected line the result is E_FAIL instead of S_FALSE. Both
// outputs must lose their junk values, and there is nothing to free.
TEST_F(Operations, OnlyRejectedLinesGiveFailAndNoBlock) {
    StartRunning(1, 1);
    sim::AnswerFault fault;
    fault.match = "BAT?";
    fault.replacement = ":BAT MAYBE";
    Pty().AddAnswerFault(fault);
    Ask(1, 0, "BAT");
    LONG count = 7;
    tQueryAnswer* answers = reinterpret_cast<tQueryAnswer*>(1);
    EXPECT_EQ(Engine().GetQueryAnswers(1, &count, &answers), E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(answers, nullptr);
    EXPECT_EQ(Sink().Count(Event::Error), 1u);
}

TEST_F(Operations, WithoutASinkLinesStillGoOutOneAfterAnother) {
    StartRunning(1, 1);
    // Without a sink no completion can be waited for, so the test follows the lines in the chain's
    // log instead.
    Engine().Unadvise();
    Bstr keyword("D_B_L");
    for (const char* value : {"O", "OF", "O"}) {
        ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant(value), nullptr), S_OK);
    }
    EXPECT_TRUE(WaitForLine("D_B_L OF"));
    // Marked after "D_B_L OF" was seen, so the first "D_B_L O" cannot satisfy the wait meant for
    // the third command.
    const std::size_t from = LogSize();
    EXPECT_TRUE(WaitForLine("D_B_L O", from));
}

TEST_F(Operations, TheBusyTimeOfARecallHoldsTheWorker) {
    StartRunning(1, 1);
    const std::size_t from = LogSize();
    Bstr keyword("R_S_U");
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("1"), nullptr), S_OK);
    auto sent = Pty().Log().WaitForLine(sim::Direction::Received, "R_S_U 1", 20s, from);
    ASSERT_TRUE(sent);
    // Takes the next log entry of any kind, starting one past the command so that it does not find
    // the command itself. The 20 s limit leaves room for the 5 s of silence that is checked.
    auto next =
        Pty().Log().WaitFor([](const sim::LogEntry&) { return true; }, 20s, sent->index + 1);
    ASSERT_TRUE(next);
    EXPECT_GE(next->time - sent->time, std::chrono::milliseconds(5000));
}

TEST_F(Operations, AnAmplifierGoingOfflineIsReportedOnceAndRefusesLines) {
    StartRunning(2, 1);
    Chain().SetSilent(2, true);
    ASSERT_TRUE(Sink().WaitFor(Event::Error));
    auto errors = Sink().Events(Event::Error);
    EXPECT_EQ(errors[0].amp, 2);
    EXPECT_EQ(errors[0].code, 910);
    EXPECT_EQ(errors[0].text, "Conditioning Amplifier gone Offline\n");
    LONG online = 7;
    // The number stays valid once the amplifier is offline, so the call succeeds and reports 0.
    // Sending to it gives E_FAIL, not the E_INVALIDARG of an unknown number.
    ASSERT_EQ(Engine().IsAmplifierOnline(2, &online), S_OK);
    EXPECT_EQ(online, 0);
    Bstr keyword("D_B_L");
    EXPECT_EQ(Engine().SendCommand(2, 0, keyword.get(), Variant("O"), nullptr), E_FAIL);
    // Further rounds poll amplifier 1 only.
    const std::size_t from = LogSize();
    ASSERT_TRUE(WaitForLine("ZELKA01 S_B?", from));
    // Starts from the log's current end, so a second poll of amplifier 1 is needed. A whole round
    // then lies between the two, in which a poll of amplifier 2 would have shown up.
    ASSERT_TRUE(WaitForLine("ZELKA01 S_B?", LogSize()));
    Lines wire = Received(from);
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "ZELKA02 S_B?"), 0);
    // Counted after those further rounds, so a report repeated in each round would be noticed.
    EXPECT_EQ(Sink().Count(Event::Error), 1u);
}

} // namespace
} // namespace tq::zelka::test
