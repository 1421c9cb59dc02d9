/*
 * Checks what the engine's operations return in each port state, which state the requests lead to,
 * and what a call leaves in the mailboxes. The Engine helper is brought into a state by playing
 * its events, with no port open, so lines stay queued until a test takes them. Two tables are
 * combined with six states; the Rv40Queue tests then start from psRunning and follow single lines,
 * broadcasts, answers and configurations through the amplifiers' pigeon holes and the port's
 * mailbox.
 */
#include "rv40_mgr.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace tq::rv40 {
namespace {

// An engine without an open port (no worker): the operations act on the state and the
// mailboxes only, so every state can be set up by its events.
class Engine {
public:
    // Create hands over a reference that the destructor gives back with Release; the engine cannot
    // be deleted through its interface.
    Engine() : engine_(CZelkaMgr::Create()) {}
    ~Engine() { engine_->Release(); }
    // A copy would hold the same pointer and release it a second time.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    CZelkaMgr* operator->() { return engine_; }
    CZelkaMgr& operator*() { return *engine_; }

    // Two amplifiers, the second offline, as a discovery leaves them.
    void AddAmplifiers() {
        // The engine numbers amplifiers from 1 in the order they are added, so the tests address
        // this one as 1 and the offline one as 2.
        engine_->Amplifiers().AddPigeonHole("TQRv40A", 1000001);
        engine_->Amplifiers().AddPigeonHole("TQRv40B", 1000002)->SetOnline(0);
    }
    // Needs a new engine, since each path starts at psIdle; psClosing, for example, is reached
    // through peDiscover, peDiscovered and peShutdown. A state without a path here makes at()
    // throw.
    void Reach(tPortState state) {
        const std::map<tPortState, std::vector<tPortEvent>> paths = {
            {psIdle, {}},
            {psDiscovering, {peDiscover}},
            {psRunning, {peDiscover, peDiscovered}},
            {psTedsDownload, {peTedsDownload}},
            {psClosing, {peDiscover, peDiscovered, peShutdown}},
            {psProbeRequested, {peProbe}},
        };
        for (tPortEvent event : paths.at(state)) {
            // A failed assertion leaves this helper but not the calling test, which then goes on
            // in the wrong state and reports further failures.
            ASSERT_TRUE(engine_->ChangeState(event));
        }
        ASSERT_EQ(engine_->State(), state);
    }

private:
    CZelkaMgr* engine_;
};

// The keyword is a valid one, so the result depends on the amplifier, the channel and the state.
HRESULT Query(CZelkaMgr& engine, LONG amp, LONG channel = 0) {
    Bstr keyword("G");
    return engine.SendQuery(amp, channel, keyword.get());
}

HRESULT Command(CZelkaMgr& engine, LONG amp, LONG channel = 0, const char* keyword = "G") {
    Bstr key(keyword);
    return engine.SendCommand(amp, channel, key.get(), Variant("5"), nullptr);
}

// count starts at -1, a value the engine must overwrite: 2 on success, and 0 even when the call is
// refused.
HRESULT Count(CZelkaMgr& engine) {
    LONG count = -1;
    const HRESULT hr = engine.GetAmplifierCount(&count);
    EXPECT_EQ(count, SUCCEEDED(hr) ? 2 : 0);
    return hr;
}

HRESULT Amplifiers(CZelkaMgr& engine) {
    LONG count = -1;
    // An address that is not null, so the check below shows that a refused call sets the pointer
    // to null. It is never dereferenced: the failure branch only compares it.
    tAmplifierInfo* infos = reinterpret_cast<tAmplifierInfo*>(1);
    const HRESULT hr = engine.GetAmplifiers(&count, &infos);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(count, 2);
        EXPECT_EQ(infos[0].id, 1000001);
        EXPECT_EQ(infos[1].online, 0);
        EXPECT_EQ(Utf8FromBstr(infos[1].type), "TQRv40B");
        // The caller owns the array after a success and frees it with the count it was given.
        FreeAmplifierInfos(infos, count);
    } else {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(infos, nullptr);
    }
    return hr;
}

// Asks for amplifier 1, which AddAmplifiers leaves online, so success must give 1; a refused call
// must replace the -1 with 0.
HRESULT Online(CZelkaMgr& engine) {
    LONG online = -1;
    const HRESULT hr = engine.IsAmplifierOnline(1, &online);
    EXPECT_EQ(online, SUCCEEDED(hr) ? 1 : 0);
    return hr;
}

// No answer was stored for amplifier 1, so even psRunning gives a failure here.
HRESULT Answers(CZelkaMgr& engine) {
    LONG count = -1;
    tQueryAnswer* answers = nullptr;
    const HRESULT hr = engine.GetQueryAnswers(1, &count, &answers);
    FreeQueryAnswers(answers, count);
    return hr;
}

// AddAmplifiers sets no configuration text, so the call fails in psRunning too. The record is
// freed only if one was handed out.
HRESULT Configuration(CZelkaMgr& engine) {
    tConfiguration* record = nullptr;
    const HRESULT hr = engine.GetConfiguration(1, &record);
    if (record != nullptr) {
        FreeConfiguration(record);
    }
    return hr;
}

// One operation with its two expected results. call gets an engine that has already reached its
// state, and the helpers above add their own checks of the outputs.
struct OperationRow {
    const char* name;
    friend void PrintTo(const OperationRow& row, std::ostream* os) { *os << row.name; }
    std::function<HRESULT(CZelkaMgr&)> call;
    HRESULT running; // in psRunning, with two amplifiers (the second offline)
    HRESULT other;   // in every other state
};

class OperationInEveryState : public testing::TestWithParam<std::tuple<OperationRow, tPortState>> {
};

// Runs 14 operations in 6 states, 84 tests. The state is compared again after the call, so an
// operation that moved the engine on would fail even with the right result.
TEST_P(OperationInEveryState, GivesTheResultOfItsState) {
    const auto& [row, state] = GetParam();
    Engine engine;
    engine.AddAmplifiers();
    engine.Reach(state);
    EXPECT_EQ(row.call(*engine), state == psRunning ? row.running : row.other);
    EXPECT_EQ(engine->State(), state) << "no operation of the table changes the state";
}

// The two result columns show the order of the checks. A bad channel or a query to -2 gives
// E_INVALIDARG in each state, so it is found before the state is looked at; the unknown amplifier
// 3 gives it only in psRunning. Channel 16 is accepted, while 17 and -3 are not.
const OperationRow kOperations[] = {
    {"QueryOnline", [](CZelkaMgr& e) { return Query(e, 1); }, S_OK, E_UNEXPECTED},
    {"QueryOffline", [](CZelkaMgr& e) { return Query(e, 2); }, E_FAIL, E_UNEXPECTED},
    {"QueryUnknown", [](CZelkaMgr& e) { return Query(e, 3); }, E_INVALIDARG, E_UNEXPECTED},
    {"QueryBroadcast", [](CZelkaMgr& e) { return Query(e, -2); }, E_INVALIDARG, E_INVALIDARG},
    {"QueryBadChannel", [](CZelkaMgr& e) { return Query(e, 1, 17); }, E_INVALIDARG, E_INVALIDARG},
    {"CommandOnline", [](CZelkaMgr& e) { return Command(e, 1, 16); }, S_OK, E_UNEXPECTED},
    {"CommandAllChannels", [](CZelkaMgr& e) { return Command(e, 1, -1); }, S_OK, E_UNEXPECTED},
    {"CommandBroadcast", [](CZelkaMgr& e) { return Command(e, -2); }, S_OK, E_UNEXPECTED},
    {"CommandBadChannel", [](CZelkaMgr& e) { return Command(e, 1, -3); }, E_INVALIDARG,
     E_INVALIDARG},
    {"GetAmplifierCount", Count, S_OK, E_UNEXPECTED},
    {"GetAmplifiers", Amplifiers, S_OK, E_UNEXPECTED},
    {"IsAmplifierOnline", Online, S_OK, E_UNEXPECTED},
    {"GetQueryAnswersNoneStored", Answers, E_FAIL, E_UNEXPECTED},
    {"GetConfigurationUnreadable", Configuration, E_FAIL, E_UNEXPECTED},
};

// The text becomes part of the test's name, as in "QueryOnline_Idle", so it may hold only letters,
// digits and underscores, and two states of one table must not share it.
const char* StateName(tPortState state) {
    switch (state) {
    case psIdle:
        return "Idle";
    case psDiscovering:
        return "Discovering";
    case psRunning:
        return "Running";
    case psTedsDownload:
        return "TedsDownload";
    case psClosing:
        return "Closing";
    case psProbeRequested:
        return "ProbeRequested";
    default:
        return "Monitoring";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OperationInEveryState,
                         testing::Combine(testing::ValuesIn(kOperations),
                                          testing::Values(psIdle, psDiscovering, psRunning,
                                                          psTedsDownload, psClosing,
                                                          psProbeRequested)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    StateName(std::get<1>(info.param));
                         });

// The state requests: what each state accepts, and the state it leads to.
struct RequestRow {
    const char* name;
    friend void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }
    std::function<HRESULT(CZelkaMgr&)> call;
    std::map<tPortState, std::pair<HRESULT, tPortState>> results; // others: E_FAIL, unchanged
    // The result in the states that results leaves out, where the state must stay as it was:
    // E_UNEXPECTED for PowerOff, E_FAIL for the other requests.
    HRESULT refused;
};

class RequestInEveryState : public testing::TestWithParam<std::tuple<RequestRow, tPortState>> {};

TEST_P(RequestInEveryState, ChangesTheStateAsTheTableSays) {
    const auto& [row, state] = GetParam();
    Engine engine;
    engine.AddAmplifiers();
    engine.Reach(state);
    // PowerOff in psIdle has no entry, so the pair becomes E_UNEXPECTED and psIdle; in psRunning
    // the entry gives S_OK and psClosing.
    const auto expected =
        row.results.count(state) != 0 ? row.results.at(state) : std::make_pair(row.refused, state);
    EXPECT_EQ(row.call(*engine), expected.first);
    EXPECT_EQ(engine->State(), expected.second);
}

// From psIdle a download for target 0 is accepted, but one for amplifier 2 is an invalid argument
// and leaves the state alone, although the engine holds two amplifiers. In psRunning both are
// accepted.
const RequestRow kRequests[] = {
    {"Probe",
     [](CZelkaMgr& e) { return e.Probe(); },
     {{psIdle, {S_OK, psProbeRequested}}, {psRunning, {S_OK, psProbeRequested}}},
     E_FAIL},
    {"PowerOff",
     [](CZelkaMgr& e) { return e.PowerOff(); },
     {{psRunning, {S_OK, psClosing}}},
     E_UNEXPECTED},
    {"DownloadForEveryAmplifier",
     [](CZelkaMgr& e) { return e.DownloadTedsTemplates(0); },
     {{psIdle, {S_OK, psTedsDownload}}, {psRunning, {S_OK, psTedsDownload}}},
     E_FAIL},
    {"DownloadForOne",
     [](CZelkaMgr& e) { return e.DownloadTedsTemplates(2); },
     {{psIdle, {E_INVALIDARG, psIdle}}, {psRunning, {S_OK, psTedsDownload}}},
     E_FAIL},
};

INSTANTIATE_TEST_SUITE_P(Table, RequestInEveryState,
                         testing::Combine(testing::ValuesIn(kRequests),
                                          testing::Values(psIdle, psDiscovering, psRunning,
                                                          psTedsDownload, psClosing,
                                                          psProbeRequested)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    StateName(std::get<1>(info.param));
                         });

class Rv40Queue : public testing::Test {
protected:
    // Each test gets its own engine in psRunning, with amplifier 1 online and amplifier 2 offline.
    void SetUp() override {
        engine_.AddAmplifiers();
        engine_.Reach(psRunning);
    }
    // Takes the line out of the mailbox, so a second call gives the next one. The busy time is
    // passed on only to a caller that asks for it.
    std::string TakeLine(CPigeonHole& hole, std::uint32_t* busyTime = nullptr) {
        std::uint32_t busy = 0;
        std::string line = hole.TakeNextLine(&busy);
        if (busyTime != nullptr) {
            *busyTime = busy;
        }
        return line;
    }
    Engine engine_;
};

// The prefix "I_C_3:" is part of the line, while the record keeps the channel and the bare keyword
// apart. The busy time of 5000 belongs to R_S_U.
TEST_F(Rv40Queue, ALineGoesToItsAmplifierWithItsRecordAndBusyTime) {
    Bstr keyword("R_S_U");
    ASSERT_EQ(engine_->SendCommand(1, 3, keyword.get(), Variant("1"), nullptr), S_OK);
    auto hole = engine_->Amplifiers().GetPigeonHole(1);
    EXPECT_EQ(hole->IsBroadcastPending(), 0);
    std::uint32_t busy = 0;
    EXPECT_EQ(TakeLine(*hole, &busy), "I_C_3:R_S_U 1");
    EXPECT_EQ(busy, 5000u);
    CPigeonHole::tToSend record;
    // The record is read after its line was taken. Its last field is 0 here and 1 in the broadcast
    // test below.
    ASSERT_TRUE(hole->TakeCompletedRecord(&record));
    EXPECT_EQ(record, (CPigeonHole::tToSend{0, 3, u"R_S_U", 0}));
    // A command for one amplifier must not pass through the port's mailbox, which carries the
    // broadcasts.
    EXPECT_EQ(engine_->PortMailbox().GetPendingLineCount(), 0);
}

// One call queues the same line twice, in the port's mailbox and in that of amplifier 1, and both
// are marked as having a broadcast pending. Amplifier 2 is offline and gets no line.
TEST_F(Rv40Queue, ABroadcastGoesToThePortAndToEveryOnlineAmplifier) {
    Bstr keyword("A_F");
    ASSERT_EQ(engine_->SendCommand(-2, -1, keyword.get(), Variant("AUX3"), nullptr), S_OK);
    auto first = engine_->Amplifiers().GetPigeonHole(1);
    auto offline = engine_->Amplifiers().GetPigeonHole(2);
    EXPECT_EQ(first->IsBroadcastPending(), 1);
    EXPECT_EQ(offline->GetPendingLineCount(), 0) << "offline when it was queued";
    EXPECT_EQ(engine_->PortMailbox().IsBroadcastPending(), 1);
    std::uint32_t busy = 0;
    EXPECT_EQ(TakeLine(engine_->PortMailbox(), &busy), "A_A_C:A_F AUX3");
    EXPECT_EQ(busy, 1000u);
    EXPECT_EQ(TakeLine(*first), "A_A_C:A_F AUX3");
    CPigeonHole::tToSend record;
    ASSERT_TRUE(first->TakeCompletedRecord(&record));
    EXPECT_EQ(record, (CPigeonHole::tToSend{0, -1, u"A_F", 1}));
}

// The refused broadcast must not stay in the port's mailbox. After amplifier 2 comes online, the
// accepted one brings the count to exactly 1, so nothing was left from the first.
TEST_F(Rv40Queue, ABroadcastWithEveryAmplifierOfflineIsRefusedAndLeavesNothingQueued) {
    engine_->Amplifiers().GetPigeonHole(1)->SetOnline(0);
    EXPECT_EQ(Command(*engine_, -2, -1), E_FAIL);
    EXPECT_EQ(engine_->PortMailbox().GetPendingLineCount(), 0);
    engine_->Amplifiers().GetPigeonHole(2)->SetOnline(1);
    EXPECT_EQ(Command(*engine_, -2, -1), S_OK);
    EXPECT_EQ(engine_->PortMailbox().GetPendingLineCount(), 1);
}

TEST_F(Rv40Queue, NullOutputsAreRefusedBeforeAnythingElse) {
    LONG count = 7;
    tAmplifierInfo* infos = nullptr;
    tQueryAnswer* answers = nullptr;
    // A stored answer and the 7 in count act as witnesses: a call that took the answer or wrote an
    // output before its null check would change one of them.
    engine_->PortMailbox().AddAnswer(":A_A_C:A_F N_A_F_M\n");
    EXPECT_EQ(engine_->GetAmplifierCount(nullptr), E_POINTER);
    EXPECT_EQ(engine_->GetAmplifiers(nullptr, &infos), E_POINTER);
    EXPECT_EQ(engine_->GetAmplifiers(&count, nullptr), E_POINTER);
    EXPECT_EQ(engine_->GetConfiguration(1, nullptr), E_POINTER);
    EXPECT_EQ(engine_->GetQueryAnswers(-2, nullptr, &answers), E_POINTER);
    EXPECT_EQ(engine_->GetQueryAnswers(-2, &count, nullptr), E_POINTER);
    EXPECT_EQ(engine_->IsAmplifierOnline(1, nullptr), E_POINTER);
    EXPECT_EQ(count, 7) << "nothing done";
    EXPECT_EQ(engine_->PortMailbox().GetAnswerCount(), 1) << "no answer taken";
}

// A keyword is letters, digits and underscores (a colon may join two parts); nothing else
// is queued.
TEST_F(Rv40Queue, BadKeywordsAreRefusedAndNothingIsQueued) {
    // Each entry breaks the rule in its own way: a separator, no text at all, a space, a question
    // mark, a star, and a colon at the start, at the end or doubled.
    for (const char* bad : {"G;LU_C", "", "G G_10", "G?", "*", ":G", "G:", "A::B"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Command(*engine_, 1, 2, bad), E_INVALIDARG);
        // The broadcast goes through the same check, so a bad keyword reaches neither the port's
        // mailbox nor an amplifier.
        EXPECT_EQ(Command(*engine_, -2, -1, bad), E_INVALIDARG);
        Bstr keyword(bad);
        EXPECT_EQ(engine_->SendQuery(1, 3, keyword.get()), E_INVALIDARG);
    }
    // Nothing is taken out inside the loop, so one look at the end covers each of the bad
    // keywords.
    EXPECT_EQ(engine_->Amplifiers().GetPigeonHole(1)->GetPendingLineCount(), 0);
    EXPECT_EQ(engine_->PortMailbox().GetPendingLineCount(), 0);
}

// For -2 the answers come from the port's mailbox. The prefix "A_A_C:" is turned back into channel
// -1, and the keyword is stored without it.
TEST_F(Rv40Queue, TheBroadcastMailboxAnswersGetQueryAnswersForMinusTwo) {
    LONG count = -1;
    tQueryAnswer* answers = nullptr;
    EXPECT_EQ(engine_->GetQueryAnswers(-2, &count, &answers), E_FAIL) << "nothing stored";
    engine_->PortMailbox().AddAnswer(":A_A_C:A_F N_A_F_M\n");
    ASSERT_EQ(engine_->GetQueryAnswers(-2, &count, &answers), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(answers[0].channel, -1);
    EXPECT_EQ(Utf8FromBstr(answers[0].keyword), "A_F");
    FreeQueryAnswers(answers, count);
}

TEST_F(Rv40Queue, AnswersFillABlockOfFourHundredRecords) {
    auto hole = engine_->Amplifiers().GetPigeonHole(1);
    // answer(2) gives ":I_C_1:A_F A_O;I_C_1:A_F A_O" and a line end: one leading colon, then the
    // records separated by semicolons.
    const auto answer = [](int records) {
        std::string text = ":";
        for (int i = 0; i < records; ++i) {
            text += std::string(i == 0 ? "" : ";") + "I_C_1:A_F A_O";
        }
        return text + "\n";
    };
    // 300 and 150 records make 450, more than one block holds, so the second text is cut off part
    // way.
    hole->AddAnswer(answer(300));
    hole->AddAnswer(answer(150)); // fills the block before its end
    LONG count = -1;
    tQueryAnswer* answers = nullptr;
    // S_FALSE instead of S_OK tells the caller that the block is full; count is then the block's
    // size, not the 450 records that came in.
    EXPECT_EQ(engine_->GetQueryAnswers(1, &count, &answers), S_FALSE);
    EXPECT_EQ(count, kQueryAnswerBlockRecords);
    FreeQueryAnswers(answers, count);
}

TEST_F(Rv40Queue, TheConfigurationIsTheSixteenChannelRecord) {
    // The quoted first value is read as the serial number 1234567 and the 9 as the record's
    // number.
    std::string text = ":CONF \"1234567\",1,2,3,4,5,6,9";
    for (int i = 0; i < kMaxChannels; ++i) {
        // Channels 0 and 1 get a type and their own filter, AUX0 and AUX1, and the rest an empty
        // type. Index 1 therefore reads AUX1 and index 15 an empty string, which would show a
        // shift between channels.
        text += i < 2 ? ",\"CC1\",AUX" + std::to_string(i) : ",\"\",N_A_F_M";
    }
    engine_->Amplifiers().GetPigeonHole(1)->SetConfiguration(16, text + "\n");
    tConfiguration* record = nullptr;
    ASSERT_EQ(engine_->GetConfiguration(1, &record), S_OK);
    EXPECT_EQ(record->serialNumber, 1234567);
    EXPECT_EQ(record->number, 9);
    EXPECT_EQ(Utf8FromBstr(record->channels[1].auxFilter), "AUX1");
    EXPECT_EQ(Utf8FromBstr(record->channels[15].channelType), "");
    FreeConfiguration(record);
}

TEST(Rv40Interface, ClientsCannotDeleteTheEngine) {
    // Checked when the file is compiled; the test body does nothing at run time.
    static_assert(!std::is_destructible_v<CZelkaMgrIF>, "Release, never delete");
}

} // namespace
} // namespace tq::rv40
