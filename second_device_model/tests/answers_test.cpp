// Answers, transducer identification, overloads, positions, the factory recall and
// amplifiers going offline, end to end over a pseudo-terminal against the simulated chain.

#include "model_rig.h"
#include "test_objects.h"
#include "transducer_store.h"

#include "simulator/chain_config.h"

#include "registry/registry.h"

#include "com/bstr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tq::rv40data::testing {
namespace {

using tq::registry::Hive;

// Joins the parts without escaping, so StoreKey("4711", "100231") is the store's root followed by
// \4711\100231. A backslash in the serial would become another key level here, unlike the names
// TransducerKeyName makes.
std::string StoreKey(const std::string& type, const std::string& serial) {
    return std::string(kTransducerStoreKey) + "\\" + type + "\\" + serial;
}

// Takes a pointer to the getter so that one helper serves every text property of a channel. A
// failed call is recorded with EXPECT and the test goes on, since ASSERT cannot be used in a
// function that returns a value. The UTF-8 copy is made before the Bstr goes out of scope.
std::string Text(IRv40Amplifier* amp, HRESULT (IRv40Amplifier::*get)(LONG, BSTR*), LONG ch) {
    Bstr text;
    EXPECT_EQ((amp->*get)(ch, text.put()), S_OK);
    return text.utf8();
}

LONG TypeOf(IRv40Amplifier* amp, LONG ch) {
    // Starts at -1 because 0 is a real answer, the type of a channel with nothing identified. A
    // getter that returned S_OK without writing would show up.
    LONG type = -1;
    EXPECT_EQ(amp->get_TransducerType(ch, &type), S_OK);
    return type;
}

double SensitivityOf(IRv40Amplifier* amp, LONG ch) {
    double sensitivity = -1;
    EXPECT_EQ(amp->get_TransducerSensitivity(ch, &sensitivity), S_OK);
    return sensitivity;
}

// Counts rows that match in text, amplifier and channel and carry code 0, so a row with the same
// text and an error code is left out. The tests pass channel -1 for a query to all channels at
// once and 0 for a command to the amplifier itself.
std::size_t CountRows(const std::string& text, LONG amp, LONG channel) {
    const std::vector<LogRow> rows = ModelRig::LogRows();
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const LogRow& r) {
        return r.text == text && r.amp == amp && r.channel == channel && r.code == 0;
    }));
}

class Rv40AnswersTest : public ::testing::Test {
protected:
    // The home is set before the fixture's first registry access. Deleting the store then lets
    // each test begin without positions, even when an earlier one wrote some. A missing tree is no
    // error here, so the result is ignored.
    void SetUp() override {
        UsePrivateHome();
        tq::registry::Key root = tq::registry::Key::Root(Hive::CurrentUser);
        root.DeleteTree(kTransducerStoreKey);
    }
    // The events are cleared last, after connecting and probing, so that the waits and whole-list
    // comparisons in the tests see what the test itself caused and not the start of the chain.
    void Start(sim::Rv40ChainOptions options) {
        rig.StartChain(std::move(options));
        rig.ConnectAndProbe();
        rig.Events().Clear();
    }
    void StartDemo() { Start(sim::ParseRv40ChainConfig(sim::Rv40DemoChain())); }
    // Constructed with the fixture, before SetUp runs, and new for each test, so no chain or event
    // list carries over.
    ModelRig rig;
};

TEST_F(Rv40AnswersTest, IdentifyingAllChannelsFillsTheTransducerData) {
    // The second program creates the store when it starts; a stored position comes back.
    ASSERT_EQ(tq::registry::WriteString(Hive::CurrentUser, StoreKey("4711", "100231"), "Position",
                                        "left wing"),
              tq::registry::Status::Success);
    StartDemo();
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    LONG started = 0;
    // Channel -1 stands for all channels, and the second argument receives how many were started.
    ASSERT_EQ(amp->QueryZUDA(-1, &started), S_OK);
    EXPECT_EQ(started, 16);
    // Completion arrives later as one event per channel, so the getters below must wait for all
    // 16. The space after the 1 ends the amplifier number, so that the prefix would not match
    // amplifier 12, for example.
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 ", 16));
    EXPECT_EQ(TypeOf(amp.get(), 1), 4711);
    EXPECT_DOUBLE_EQ(SensitivityOf(amp.get(), 1), 10.5);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSensitivityUnits, 1), "V/Pa");
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 1), "100231");
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_Position, 1), "left wing");
    EXPECT_EQ(TypeOf(amp.get(), 3), 2301);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSensitivityUnits, 3), "C/ms^-2");
    // A transducer without a serial has an empty one, not "0".
    EXPECT_EQ(TypeOf(amp.get(), 4), 2301);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 4), "");
    EXPECT_DOUBLE_EQ(SensitivityOf(amp.get(), 4), 0.998);
    // No transducer: nothing identified.
    EXPECT_EQ(TypeOf(amp.get(), 5), 0);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_Position, 5), "");
    // Each step's queries were logged when sent and when completed.
    EXPECT_EQ(CountRows("Command (\"T_I\") completed", 1, -1), 1u);
    EXPECT_EQ(CountRows("Query (\"T_I\") initiated", 1, -1), 1u);
    EXPECT_EQ(CountRows("Query (\"T_S\") initiated", 1, 2), 1u);
    EXPECT_EQ(CountRows("Query (\"T_S_N\") completed", 1, 2), 1u);
    // Identification reports through its own completion event and must not look like a parameter
    // change to a client.
    EXPECT_TRUE(rig.Events().Starting("OnParameterChanged").empty());
}

TEST_F(Rv40AnswersTest, IdentificationOfOneChannelAndOfChannelsWhoseSupplyIsOff) {
    StartDemo();
    ComPtr<IRv40Amplifier> third = rig.Amp(3);
    LONG started = -1;
    // Channel 9 has its supply off: not identified.
    ASSERT_EQ(third->QueryZUDA(9, &started), S_OK);
    EXPECT_EQ(started, 0);
    ASSERT_EQ(third->QueryZUDA(1, &started), S_OK);
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 3 1"));
    EXPECT_EQ(Text(third.get(), &IRv40Amplifier::get_TransducerSerial, 1), "100233");
    // All channels while one is off: one command per supplied channel.
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(third->QueryZUDA(-1, &started), S_OK);
    EXPECT_EQ(started, 15);
    // The events were not cleared since channel 1 was identified on its own, so that one
    // completion is counted along with the 15 new ones.
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 3 ", 1 + 15));
    const std::vector<std::string> lines = rig.Received(mark);
    // The lines received since the mark must hold 15 separate T_I commands, 16 channels less
    // channel 9. A single command for the whole amplifier would also address the channel without
    // supply.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(":T_I "); }),
              15);
    EXPECT_EQ(TypeOf(third.get(), 9), 0);
    // Channels from a client are checked.
    for (const LONG bad : {0, -2, 17}) {
        EXPECT_EQ(third->QueryZUDA(bad, &started), E_FAIL) << bad;
        EXPECT_EQ(LastError().first, "QueryZUDA failed. Invalid channel.");
    }
}

// SetUp has deleted the store and nothing here creates it. Serial and units come from the
// amplifier and are still filled in; the position, which comes from the store, stays empty.
TEST_F(Rv40AnswersTest, WithoutAStoreIdentificationCompletesWithoutPositions) {
    StartDemo();
    ComPtr<IRv40Amplifier> amp = rig.Amp(2);
    LONG started = 0;
    ASSERT_EQ(amp->QueryZUDA(-1, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 2 ", 16));
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 1), "77001");
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSensitivityUnits, 1), "V/g");
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_Position, 1), "");
}

TEST_F(Rv40AnswersTest, WritersFireTheirEventsAndThePositionReachesTheStore) {
    StartDemo();
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    LONG started = 0;
    ASSERT_EQ(amp->QueryZUDA(2, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 2"));
    // Drops the completion event, so that the list compared below holds the writers' events alone
    // and the later wait for "1 2" cannot be met by this first identification.
    rig.Events().Clear();
    const Bstr tail("tail fin");
    // Channel 2 is identified as type 4711, serial 100232, and these two name the key under which
    // the position is stored.
    ASSERT_EQ(amp->put_Position(2, tail.get()), S_OK);
    EXPECT_EQ(tq::registry::ReadString(Hive::CurrentUser, StoreKey("4711", "100232"), "Position"),
              std::optional<std::string>("tail fin"));
    // An identified transducer keeps its data; the events come all the same.
    ASSERT_EQ(amp->put_TransducerSensitivity(2, 1.5), S_OK);
    // The write returned S_OK, yet the value read from the transducer stands: 9.87, not 1.5.
    EXPECT_DOUBLE_EQ(SensitivityOf(amp.get(), 2), 9.87);
    const Bstr units("mV/g");
    const Bstr serial("X1");
    ASSERT_EQ(amp->put_TransducerSensitivityUnits(2, units.get()), S_OK);
    ASSERT_EQ(amp->put_TransducerSerial(2, serial.get()), S_OK);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 2), "100232");
    // A channel without transducer takes what it is given, and stores no position.
    ASSERT_EQ(amp->put_TransducerSensitivity(5, 0.25), S_OK);
    // The serial is set before the position on purpose. Channel 5 then has type 0 and serial X1,
    // so a store that looked at the serial alone would create the key 0\X1 checked below.
    ASSERT_EQ(amp->put_TransducerSerial(5, serial.get()), S_OK);
    ASSERT_EQ(amp->put_Position(5, tail.get()), S_OK);
    EXPECT_DOUBLE_EQ(SensitivityOf(amp.get(), 5), 0.25);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 5), "X1");
    EXPECT_FALSE(tq::registry::KeyExists(Hive::CurrentUser, StoreKey("0", "X1")));
    // Each line holds amplifier, channel and kind of change. A position fires 1; a sensitivity 5,
    // then 2; units 5, then 3; a serial 4, then 5. The four writes to channel 2 thus give 1, 5, 2,
    // 5, 3, 4, 5, and the three to channel 5 give 5, 2, 4, 5, 1. The whole list is compared, so an
    // extra event or another order fails.
    EXPECT_EQ(rig.Events().Lines(), (std::vector<std::string>{
                                        "OnAmplifierChanged 1 2 1",
                                        "OnAmplifierChanged 1 2 5",
                                        "OnAmplifierChanged 1 2 2",
                                        "OnAmplifierChanged 1 2 5",
                                        "OnAmplifierChanged 1 2 3",
                                        "OnAmplifierChanged 1 2 4",
                                        "OnAmplifierChanged 1 2 5",
                                        "OnAmplifierChanged 1 5 5",
                                        "OnAmplifierChanged 1 5 2",
                                        "OnAmplifierChanged 1 5 4",
                                        "OnAmplifierChanged 1 5 5",
                                        "OnAmplifierChanged 1 5 1",
                                    }));
    // Identified again, the stored position comes back.
    ASSERT_EQ(amp->put_Position(2, Bstr("").get()), S_OK);
    tq::registry::WriteString(Hive::CurrentUser, StoreKey("4711", "100232"), "Position", "nose");
    ASSERT_EQ(amp->QueryZUDA(2, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 2"));
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_Position, 2), "nose");
    // Client channels are checked.
    Bstr none;
    EXPECT_EQ(amp->get_Position(17, none.put()), E_INVALIDARG);
    EXPECT_EQ(amp->put_Position(0, tail.get()), E_INVALIDARG);
    EXPECT_EQ(LastError().first, "Invalid channel");
}

// Uses no fixture, so it has to set up the private home itself before it touches the registry.
TEST(Rv40TransducerStoreTest, KeyNamesFromDeviceDataNeitherSplitNorClimb) {
    UsePrivateHome();
    struct Row {
        const char* serial;
        const char* name;
    };
    // A backslash would split the key, so it becomes %5C, and a line feed becomes %0A. The percent
    // sign is encoded too, which keeps a serial that already contains "%5C" apart from one with a
    // real backslash. Dots are encoded when they are the whole name, "." or ".."; in "1.2" and in
    // "..\..\x" they stay, because the encoded name no longer means a directory.
    const Row rows[] = {
        {"100231", "100231"}, {"a\\b", "a%5Cb"}, {"..", "%2E%2E"},  {".", "%2E"},
        {"1.2", "1.2"},       {"50%", "50%25"},  {"x\ny", "x%0Ay"}, {"..\\..\\x", "..%5C..%5Cx"}};
    for (const Row& row : rows) {
        EXPECT_EQ(TransducerKeyName(row.serial), row.name) << row.serial;
    }
    // Writing and finding must encode the serial in the same way, or the position would not be
    // found again. The checks below also show that no key 7\a was made on the way and that the
    // type is part of the lookup: type 8 with the same serial finds nothing.
    StoreTransducerPosition(7, "a\\b", "here");
    EXPECT_EQ(FindTransducerPosition(7, "a\\b"), std::optional<std::string>("here"));
    EXPECT_FALSE(tq::registry::KeyExists(Hive::CurrentUser, StoreKey("7", "a")));
    EXPECT_EQ(FindTransducerPosition(7, "other"), std::nullopt);
    EXPECT_EQ(FindTransducerPosition(8, "a\\b"), std::nullopt);
}

TEST_F(Rv40AnswersTest, OverloadMasksFireOncePerChangedChannel) {
    StartDemo();
    // The demonstration's channel 4 of amplifier 1 came with a signal overload.
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    OVERLOAD_T overload = OVERLOAD_T(0);
    // Polls the state instead of waiting for the event, because the event may have come before
    // Start cleared the list. The loop gives up after 300 rounds of 100 ms, about 30 seconds.
    for (int i = 0; i < 300 && overload == 0; ++i) {
        amp->get_Overload(4, &overload);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(overload, OVERLOAD_SIGNAL);
    // Both records are emptied before the changes, so that the counts of exactly one row below are
    // not raised by the overload that was there at the start.
    rig.Events().Clear();
    ModelRig::ClearLog();
    // The first flag is the voltage overload, worth 2, and the second the signal overload, worth
    // 1. Channel 1 with both gives 3 and [TV/S], channel 2 gives 1 and [S], and channel 4 with
    // neither gives 0 and [ ].
    rig.Chain().SetChannelOverload(1, 4, false, false);
    rig.Chain().SetChannelOverload(1, 1, true, true);
    rig.Chain().SetChannelOverload(1, 2, false, true);
    ASSERT_TRUE(rig.Events().WaitFor("OnOverload 1 2 1"));
    ASSERT_TRUE(rig.Events().WaitFor("OnOverload 1 1 3"));
    ASSERT_TRUE(rig.Events().WaitFor("OnOverload 1 4 0"));
    // The row follows the event.
    ASSERT_TRUE(ModelRig::WaitForLogRow("Overload [ ]"));
    EXPECT_EQ(CountRows("Overload [TV/S]", 1, 1), 1u);
    EXPECT_EQ(CountRows("Overload [S]", 1, 2), 1u);
    EXPECT_EQ(CountRows("Overload [ ]", 1, 4), 1u);
    rig.Chain().SetChannelOverload(2, 16, true, false);
    ASSERT_TRUE(rig.Events().WaitFor("OnOverload 2 16 2"));
    ASSERT_TRUE(ModelRig::WaitForLogRow("Overload [TV]"));
    EXPECT_EQ(CountRows("Overload [TV]", 2, 16), 1u);
    // The same masks again, poll after poll: nothing more.
    const std::size_t seen = rig.Events().Starting("OnOverload 1").size();
    const std::size_t mark = rig.LogSize();
    ASSERT_TRUE(rig.WaitForLineEnding("A_O?", mark));
    // The second wait starts from the log size after the first, so one poll cannot satisfy both.
    // At least two polls with unchanged masks are seen before the number of events is compared.
    ASSERT_TRUE(rig.WaitForLineEnding("A_O?", rig.LogSize()));
    EXPECT_EQ(rig.Events().Starting("OnOverload 1").size(), seen);
    amp->get_Overload(1, &overload);
    EXPECT_EQ(overload, OVERLOAD_SIGNAL | OVERLOAD_VOLTAGE);
}

TEST_F(Rv40AnswersTest, SwitchingTheSupplyOffClearsTheTransducerButNotItsPosition) {
    StartDemo();
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    LONG started = 0;
    ASSERT_EQ(amp->QueryZUDA(3, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 3"));
    // Set after the identification, so the channel has both transducer data and a position when
    // its supply goes off.
    ASSERT_EQ(amp->put_Position(3, Bstr("strut").get()), S_OK);
    ComPtr<IParameter> supply;
    amp->get_LumivoCurrent(3, supply.put());
    ASSERT_EQ(supply->put_Value(Variant("OF")), S_OK);
    ASSERT_EQ(supply->Send(), S_OK);
    // The data is cleared as a result of the completed command, not of put_Value, so the getters
    // have to wait for this event.
    ASSERT_TRUE(rig.Events().WaitFor("OnParameterChanged 1 LU_C 3 OK"));
    EXPECT_EQ(TypeOf(amp.get(), 3), 0);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 3), "");
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSensitivityUnits, 3), "");
    EXPECT_DOUBLE_EQ(SensitivityOf(amp.get(), 3), 0.0);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_Position, 3), "strut");
}

TEST_F(Rv40AnswersTest, TheFactoryRecallClearsTheTransducersAndReadsEverythingBack) {
    auto options = sim::ParseRv40ChainConfig(sim::Rv40DemoChain());
    // Makes the simulated amplifier take 300 ms over the recall, so that the model has to cope
    // with a command that does not finish at once before it reads the values back.
    options.busyTimes["R_S_U"] = std::chrono::milliseconds(300);
    Start(options);
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    LONG started = 0;
    ASSERT_EQ(amp->QueryZUDA(-1, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 ", 16));
    ComPtr<IParameter> gain;
    amp->get_Gain(1, gain.put());
    // Moves the gain away from its factory value. G_1 at the end then proves that the value was
    // read again from the amplifier.
    ASSERT_EQ(gain->put_Value(Variant("G_100")), S_OK);
    ASSERT_EQ(gain->Send(), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnParameterChanged 1 G 1 OK"));
    // The gain's own OnParameterChanged must go, because the last check expects none from the
    // recall.
    rig.Events().Clear();
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(amp->RecallFactorySetup(), S_OK);
    ASSERT_TRUE(rig.WaitForLineEnding("R_S_U F", mark));
    ASSERT_TRUE(rig.Events().WaitFor("OnAllParametersChanged 1"));
    // Read through the parameter object fetched before the recall: the values are renewed in
    // place, and a client need not fetch its objects again.
    EXPECT_EQ(ValueText(gain.get()), "G_1");
    EXPECT_EQ(TypeOf(amp.get(), 1), 0);
    EXPECT_EQ(Text(amp.get(), &IRv40Amplifier::get_TransducerSerial, 1), "");
    EXPECT_EQ(CountRows("Command (\"R_S_U\") completed", 1, 0), 1u);
    EXPECT_EQ(CountRows("Query (\"R_W\") initiated", 1, 0), 1u);
    // The recall announces itself with one OnAllParametersChanged instead of an event for each
    // parameter.
    EXPECT_TRUE(rig.Events().Starting("OnParameterChanged").empty());
}

// Error 910 for amplifier 2 of 4 takes 2, 3 and 4 off the chain, in this order; the objects
// a client holds stay usable, offline, and reach no amplifier.
TEST_F(Rv40AnswersTest, AnAmplifierGoneTakesTheRestOfTheChainOffline) {
    Start(sim::Rv40ChainOptions::Uniform(4));
    ComPtr<IRv40Amplifier> third = rig.Amp(3);
    ComPtr<IParameter> gain;
    // Fetched while the amplifier is online, to show later what an object already in a client's
    // hands does.
    third->get_Gain(1, gain.put());
    rig.Chain().SetSilent(2, true);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierOff", 3));
    EXPECT_EQ(rig.Events().Starting("OnAmplifierOff"),
              (std::vector<std::string>{"OnAmplifierOff 2 offline", "OnAmplifierOff 3 offline",
                                        "OnAmplifierOff 4 offline"}));
    LONG count = 0;
    rig.Port()->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 1);
    VARIANT_BOOL online = VARIANT_TRUE;
    third->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_FALSE);
    // Offline, a value can still be set; it is the send that is refused.
    ASSERT_EQ(gain->put_Value(Variant("G_10")), S_OK);
    EXPECT_EQ(gain->Send(), E_FAIL);
    EXPECT_EQ(LastError().first, "Amplifier is offline. Cannot send parameter.");
    ComPtr<IPort> port;
    // With the amplifier off the chain, asking for its port still succeeds but gives a null
    // pointer, so a client must check the pointer and not just the result.
    EXPECT_EQ(third->get_Port(port.put()), S_OK);
    EXPECT_FALSE(port);
}

TEST_F(Rv40AnswersTest, ASecondProbeLeavesTheOldAmplifiersOfflineAndRefusingSends) {
    Start(sim::Rv40ChainOptions::Uniform(2));
    ComPtr<IRv40Amplifier> old = rig.Amp(2);
    LONG fast = 0;
    // The number identifies the amplifier object. It is kept to compare with that of the object
    // which takes the same place after the second probe.
    ASSERT_EQ(old->get_FastAccess(&fast), S_OK);
    EXPECT_NE(fast, 0);
    // Changes waiting to be sent when the amplifier is let go.
    for (LONG ch = 1; ch <= 16; ++ch) {
        ComPtr<IParameter> mode;
        old->get_Mode(ch, mode.put());
        ASSERT_EQ(mode->put_Value(Variant("MODE_DI")), S_OK);
    }
    ASSERT_EQ(rig.Port()->Probe(VARIANT_TRUE), S_OK);
    ComPtr<IRv40Amplifier> fresh = rig.Amp(2);
    ASSERT_TRUE(fresh);
    // The old object is still referenced here, so its address cannot have been reused and the
    // comparison of pointers means something.
    EXPECT_NE(fresh.get(), old.get());
    LONG freshFast = 0;
    fresh->get_FastAccess(&freshFast);
    EXPECT_NE(freshFast, fast) << "a new object, a new identity";
    VARIANT_BOOL online = VARIANT_TRUE;
    old->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_FALSE);
    const std::size_t mark = rig.LogSize();
    EXPECT_EQ(old->SendChangedParameters(), E_FAIL);
    EXPECT_EQ(LastError().first, "Amplifier is offline. Cannot send parameter.");
    // The grouped send looked first: nothing is left SENDING.
    ComPtr<IParameter> mode;
    old->get_Mode(7, mode.put());
    PARAMETER_STATE_T state = PARAMETER_OK;
    mode->get_State(&state);
    EXPECT_EQ(state, PARAMETER_CHANGED);
    LONG started = -1;
    // Identification counts the channels it could start, so offline it succeeds with 0. The sends
    // and the factory recall report E_FAIL instead.
    EXPECT_EQ(old->QueryZUDA(-1, &started), S_OK);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(old->RecallFactorySetup(), E_FAIL);
    // That nothing arrives cannot be waited for, so the test allows 300 ms for a stray command and
    // then looks through all lines received since the mark.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::string& line : rig.Received(mark)) {
        EXPECT_EQ(line.find(":EN"), std::string::npos) << line;
        EXPECT_EQ(line.find("R_S_U"), std::string::npos) << line;
    }
    // The new one is untouched by the old one's changes.
    ComPtr<IParameter> freshMode;
    fresh->get_Mode(7, freshMode.put());
    freshMode->get_State(&state);
    EXPECT_EQ(state, PARAMETER_OK);
}

TEST_F(Rv40AnswersTest, PowerOffTakesTheChainOffline) {
    Start(sim::Rv40ChainOptions::Uniform(2));
    ComPtr<IRv40Amplifier> first = rig.Amp(1);
    // Amplifier 1 goes too, unlike in the test with a silent amplifier, where the ones before the
    // silent one stayed. The events come in ascending order.
    EXPECT_EQ(rig.Port()->PowerOff(), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierOff", 2));
    EXPECT_EQ(rig.Events().Starting("OnAmplifierOff"),
              (std::vector<std::string>{"OnAmplifierOff 1 offline", "OnAmplifierOff 2 offline"}));
    EXPECT_EQ(first->SendChangedParameters(), E_FAIL);
    EXPECT_EQ(LastError().first, "Amplifier is offline. Cannot send parameter.");
}

} // namespace
} // namespace tq::rv40data::testing
