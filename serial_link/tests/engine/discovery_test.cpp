/*
 * Runs the engine against a simulated chain and checks how it hands out addresses, initialises the
 * amplifiers and reports what it found. A test describes the chain, starts it, sets faults on the
 * running simulator where it needs them, and then calls OpenAndProbe, which returns once the probe
 * has completed. Afterwards it compares three views of the same run: the lines the chain received,
 * the events the sink recorded and the answers of the engine's getters. Faults have to be set
 * before OpenAndProbe, since the dialogue under test happens inside that call.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

// Gives one amplifier per identification number, in chain order, each with the same number of
// default channels. Tests adjust single fields of the result before passing it to StartChain.
sim::ZelkaChainOptions ChainOf(std::vector<std::string> ids, std::size_t channels = 1) {
    sim::ZelkaChainOptions options;
    for (auto& id : ids) {
        sim::ZelkaAmplifierSpec amp;
        amp.id = id;
        amp.channels.resize(channels);
        options.amplifiers.push_back(amp);
    }
    return options;
}

// GoogleTest builds a new fixture for each test, so the log and the event list start empty and the
// indexes and counts below need no offset.
class Discovery : public testing::Test, public EngineFixture {};

TEST_F(Discovery, ThreeAmplifiersTakeAddressesInAnswerOrder) {
    StartChain(ChainOf({"1234567", "2345678", "3456789"}));
    OpenAndProbe();
    Lines wire = Received();
    // The bare numbers are the engine repeating an identification number it has just been given,
    // which confirms the address. Address 04 gets no answer, so it is asked a second time before @
    // ends the discovery.
    Lines expected = {"@@@@@@@@@@@@",
                      "ZELKA00 IDRESET",
                      "HEA S",
                      "REM O",
                      "ZELKA00 IDNUMTE01",
                      "1234567",
                      "ZELKA00 IDNUMTE02",
                      "2345678",
                      "ZELKA00 IDNUMTE03",
                      "3456789",
                      "ZELKA00 IDNUMTE04",
                      "ZELKA00 IDNUMTE04",
                      "@"};
    // Guards the slice below, which would run past the end of a shorter log. Initialisation and
    // polling lines follow the expected ones and are left out of the comparison.
    ASSERT_GE(wire.size(), expected.size());
    EXPECT_EQ(Lines(wire.begin(), wire.begin() + static_cast<long>(expected.size())), expected);

    LONG count = 0;
    tAmplifierInfo* infos = nullptr;
    ASSERT_EQ(Engine().GetAmplifiers(&count, &infos), S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(infos[0].id, 1234567);
    EXPECT_EQ(infos[1].id, 2345678);
    EXPECT_EQ(infos[2].id, 3456789);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(infos[i].online, 1);
        EXPECT_EQ(Utf8FromBstr(infos[i].type), "Type Kp52");
        // The engine's array counts from 0, while chain positions and addresses count from 1.
        EXPECT_EQ(Chain().Address(static_cast<std::size_t>(i + 1)), i + 1);
    }
    FreeAmplifierInfos(infos, count);
    EXPECT_EQ(Sink().Count(Event::Probe), 1u);
    EXPECT_EQ(Sink().Count(Event::Error), 0u);
}

TEST_F(Discovery, OneAmplifier) {
    StartChain(ChainOf({"7654321"}));
    OpenAndProbe();
    EXPECT_EQ(Between(Received(), "REM O", "@"),
              (Lines{"ZELKA00 IDNUMTE01", "7654321", "ZELKA00 IDNUMTE02", "ZELKA00 IDNUMTE02"}));
    LONG count = 0;
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(Discovery, AShortIdentificationNumberEndsTheAssignment) {
    StartChain(ChainOf({"1234567"}));
    // The fault goes to the running chain, after StartChain has created it and before the probe
    // starts the dialogue.
    Chain().SetShortIdInDiscovery(1, true);
    OpenAndProbe(); // five fruitless discoveries, then one ProbeCompleted
    auto errors = Sink().Events(Event::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].amp, 1);
    EXPECT_EQ(errors[0].code, 906);
    // The detail is empty, so the short number is not repeated in the message.
    EXPECT_EQ(errors[0].text, "Assign address failed: \n");
    EXPECT_EQ(Sink().Count(Event::Probe), 1u);
    Lines wire = Received();
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "ZELKA00 IDRESET"), 5);
    // Between stops at the first @ after the first REM O, so this shows one of the five
    // discoveries: a single question, with neither a confirmation nor a second try.
    EXPECT_EQ(Between(wire, "REM O", "@"), Lines{"ZELKA00 IDNUMTE01"});
    LONG count = 0;
    EXPECT_EQ(Engine().GetAmplifierCount(&count), E_UNEXPECTED) << "back in the idle state";
}

TEST_F(Discovery, ABadConfirmKeepsTheAmplifiersFoundSoFar) {
    StartChain(ChainOf({"1111111", "2222222", "3333333"}));
    Chain().SetConfirmAnswer(2, "NO");
    OpenAndProbe();
    auto errors = Sink().Events(Event::Error);
    // Exactly one error shows that the discovery is not repeated here, unlike the case where no
    // amplifier was found at all.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].amp, 2);
    EXPECT_EQ(errors[0].code, 906);
    // The first line end belongs to the quoted line, the second is the one each error text ends
    // with.
    EXPECT_EQ(errors[0].text, "Assign address failed: 2222222\n\n");
    // The third amplifier is never asked, because the assignment stops at the failed confirmation
    // of the second.
    EXPECT_EQ(Between(Received(), "REM O", "@"),
              (Lines{"ZELKA00 IDNUMTE01", "1111111", "ZELKA00 IDNUMTE02", "2222222"}));
    LONG count = 0;
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(Discovery, NoMoreThanNinetyNineAmplifiersAndNoSharedAddress) {
    StartChain(sim::ZelkaChainOptions::Uniform(100));
    OpenAndProbe();
    LONG count = 0;
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 99);
    // Checks each position and not just the count, so two amplifiers sharing an address would be
    // noticed.
    for (std::size_t position = 1; position <= 99; ++position) {
        EXPECT_EQ(Chain().Address(position), static_cast<int>(position));
    }
    EXPECT_FALSE(Chain().Address(100).has_value());
    Lines wire = Received();
    // The question for a hundredth address does go out, with three digits. What must not follow is
    // the repeated number that would make the amplifier take the address.
    auto query = std::find(wire.begin(), wire.end(), "ZELKA00 IDNUMTE100");
    ASSERT_NE(query, wire.end());
    EXPECT_EQ(std::find(wire.begin(), wire.end(), "1000100"), wire.end()) << "never confirmed";
}

TEST_F(Discovery, AProbeAssignsTheAddressesAgain) {
    StartChain(ChainOf({"1111111", "2222222"}));
    OpenAndProbe();
    // Taken before the second probe so that the log of the first one is left out.
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().Probe(), S_OK);
    // The sink still holds the completion from OpenAndProbe, so the new one is the second.
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 2));
    Lines wire = Received(from);
    // Polling lines may come before the reset, so the comparison starts at the reset itself.
    auto reset = std::find(wire.begin(), wire.end(), "ZELKA00 IDRESET");
    ASSERT_NE(reset, wire.end());
    EXPECT_EQ(Between(Lines(reset, wire.end()), "REM O", "@"),
              (Lines{"ZELKA00 IDNUMTE01", "1111111", "ZELKA00 IDNUMTE02", "2222222",
                     "ZELKA00 IDNUMTE03", "ZELKA00 IDNUMTE03"}));
    EXPECT_EQ(std::find(wire.begin(), wire.end(), "@@@@@@@@@@@@"), wire.end())
        << "no wake-up without PowerOn";
    LONG count = 0;
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(Discovery, LinesStillQueuedAtAProbeCompleteAsFailed) {
    sim::ZelkaChainOptions options = ChainOf({"1111111"});
    // StartChain takes the options by value. The local copy can therefore get a busy time below
    // and serve for a second chain.
    StartChain(options);
    OpenAndProbe();
    // The amplifier stays busy after the first line, so the others wait in the mailbox.
    options.busyTimes["D_B_L"] = std::chrono::milliseconds(4000);
    // The engine has to let go of the port before the simulator behind it is destroyed.
    CloseEngine();
    pty_.reset();
    StartChain(options);
    OpenAndProbe();
    // Busy from the initialisation first: wait for a quiet turn.
    for (std::size_t from = LogSize();
         !WaitForLine("RES S_B", from, 1s) || Received(from).size() > 2; from = LogSize()) {
    }
    Bstr keyword("D_B_L");
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("O"), nullptr), S_OK);
    // Waiting for this completion ensures that the first line has gone out and the amplifier is
    // busy for its 4000 ms. The next two commands then cannot be sent before the probe arrives.
    ASSERT_TRUE(Sink().WaitFor(Event::Command));
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("OF"), nullptr), S_OK);
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("O"), nullptr), S_OK);
    ASSERT_EQ(Engine().Probe(), S_OK);
    // Two completions come from the two OpenAndProbe calls, since closing the engine does not
    // clear the sink; the third belongs to the probe above.
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 3));
    auto completions = Sink().Events(Event::Command);
    ASSERT_EQ(completions.size(), 3u);
    // The sink stores the ok flag of a command in code. The sent line succeeds, and the two still
    // waiting are completed as failed instead of being dropped silently.
    EXPECT_EQ(completions[0].code, TRUE);
    EXPECT_EQ(completions[1].code, FALSE);
    EXPECT_EQ(completions[2].code, FALSE);
}

// Initialisation lines of one amplifier after the discovery end line, up to its first poll.
Lines InitialisationLines(const Lines& wire) {
    // Between compares whole lines, so the wake-up line of twelve @ signs is not mistaken for the
    // end line.
    return Between(wire, "@", "ZELKA01 S_B?");
}

TEST_F(Discovery, InitialisesAOneChannelAmplifier) {
    StartChain(ChainOf({"1111111"}, 1));
    OpenAndProbe();
    EXPECT_EQ(InitialisationLines(Received()),
              (Lines{"ZELKA01 IDEN?", "ZELKA01 CONF?", "ZELKA01 BAT?", "D_S_E 15",
                     "ZELKA01 D_B_L O", "ZELKA01 D_B_L OF", "ZELKA01 ERR?"}));
}

TEST_F(Discovery, InitialisesFourChannelAmplifiersPassByPass) {
    sim::ZelkaChainOptions options = ChainOf({"1111111", "2222222"}, 4);
    // Makes the two amplifiers differ, so that the D_S_E line shows whose answer it was derived
    // from: 15 for the first and 12 for the second.
    options.amplifiers[1].battery = false;
    StartChain(options);
    OpenAndProbe();
    // Each pass visits both amplifiers before the next pass begins. Lines that depend on an answer
    // follow their own query directly: M_S_E for channels 1 to 3 after CONF?, and D_S_E after
    // BAT?. The one-channel amplifier above gets no M_S_E line.
    EXPECT_EQ(Between(Received(), "@", "ZELKA01 S_B?"),
              (Lines{"ZELKA01 IDEN?",         "ZELKA02 IDEN?",
                     "ZELKA01 CONF?",         "ZELKA01 I_C_1:M_S_E 0",
                     "ZELKA01 I_C_2:M_S_E 0", "ZELKA01 I_C_3:M_S_E 0",
                     "ZELKA02 CONF?",         "ZELKA02 I_C_1:M_S_E 0",
                     "ZELKA02 I_C_2:M_S_E 0", "ZELKA02 I_C_3:M_S_E 0",
                     "ZELKA01 BAT?",          "D_S_E 15",
                     "ZELKA02 BAT?",          "D_S_E 12",
                     "ZELKA01 D_B_L O",       "ZELKA02 D_B_L O",
                     "ZELKA01 D_B_L OF",      "ZELKA02 D_B_L OF",
                     "ZELKA01 ERR?",          "ZELKA02 ERR?"}));
}

struct IdentRow {
    const char* name;
    friend void PrintTo(const IdentRow& row, std::ostream* os) { *os << row.name; }
    std::string identification;
    std::string type;
};

// Discovery already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Identification : public Discovery, public testing::WithParamInterface<IdentRow> {};

TEST_P(Identification, IsCheckedOnItsLastCharacters) {
    sim::ZelkaChainOptions options = ChainOf({"1111111"});
    options.amplifiers[0].identification = GetParam().identification;
    StartChain(options);
    OpenAndProbe();
    LONG count = 0;
    tAmplifierInfo* infos = nullptr;
    ASSERT_EQ(Engine().GetAmplifiers(&count, &infos), S_OK);
    // An identification that is not accepted does not remove the amplifier: the list is still
    // returned, with <Unknown> as the type.
    EXPECT_EQ(Utf8FromBstr(infos[0].type), GetParam().type);
    FreeAmplifierInfos(infos, count);
}

INSTANTIATE_TEST_SUITE_P(Table, Identification,
                         testing::Values(IdentRow{"Kp52", "Type Kp52", "Type Kp52"},
                                         IdentRow{"Kp50", "Type Kp50", "Type Kp50"},
                                         IdentRow{"Kp53", "Type Kp53", "Type Kp53"},
                                         IdentRow{"Kp54Rejected", "Type Kp54", "<Unknown>"},
                                         IdentRow{"TypRejected", "Typ Kp52", "<Unknown>"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Discovery, AnUnreadableBatteryAnswerSelectsTheMaskWithoutBattery) {
    StartChain(ChainOf({"1111111"}));
    sim::AnswerFault fault;
    fault.match = "BAT?";
    fault.replacement = ":BAT MAYBE";
    fault.every = true;
    // The fault sits on the simulated port, so the chain itself behaves normally and only the
    // answer the engine reads is replaced.
    Pty().AddAnswerFault(fault);
    OpenAndProbe();
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 904);
    EXPECT_EQ(errors[0].text, "Error in received string: :BAT MAYBE\n\n");
    Lines init = InitialisationLines(Received());
    // The probe completes in spite of the error, and the engine goes on with the same mask as for
    // an amplifier that reports no battery.
    EXPECT_NE(std::find(init.begin(), init.end(), "D_S_E 12"), init.end());
}

TEST_F(Discovery, TheConfigurationReachesGetConfiguration) {
    sim::ZelkaChainOptions options = ChainOf({"1111111"}, 2);
    options.amplifiers[0].serial = "445566";
    // The commas of the answer come back as points in the configuration.
    options.amplifiers[0].version1 = "1,2,3";
    options.amplifiers[0].channels[0].type = "P1";
    options.amplifiers[0].channels[1].type = "CC1_L";
    options.amplifiers[0].channels[1].aux = "AUX3";
    options.amplifiers[0].channels[1].calibrationDate = "20240131";
    StartChain(options);
    OpenAndProbe();
    tConfiguration* configuration = nullptr;
    ASSERT_EQ(Engine().GetConfiguration(1, &configuration), S_OK);
    EXPECT_EQ(configuration->serialNumber, 445566);
    EXPECT_EQ(Utf8FromBstr(configuration->version1), "1.2.3");
    EXPECT_EQ(configuration->channelCount, 2);
    EXPECT_EQ(Utf8FromBstr(configuration->channels[0].channelType), "P1");
    // Channel 0 was given no date in this test, so the engine's substitute text is expected.
    EXPECT_EQ(Utf8FromBstr(configuration->channels[0].calibrationDate), "No Calibration Date");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[1].channelType), "CC1_L");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[1].auxFilter), "AUX3");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[1].calibrationDate), "20240131");
    // Entries from channelCount onward hold null pointers, so a reader must stop at the count.
    EXPECT_EQ(configuration->channels[2].channelType, nullptr);
    FreeConfiguration(configuration);
    EXPECT_EQ(Engine().GetConfiguration(2, &configuration), E_UNEXPECTED);
    // The variable still held the address freed above. Null here shows that the engine clears the
    // output when it fails.
    EXPECT_EQ(configuration, nullptr);
}

} // namespace
} // namespace tq::zelka::test
