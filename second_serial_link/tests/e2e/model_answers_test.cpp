// The answers an object model of the second family reads through the engine, against the
// simulated amplifiers over a pseudo-terminal: transducer identification, the read-back of
// both models, the overload masks of chosen channels, the factory recall and a refused
// command.

#include "rv40_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

namespace tq::rv40::test {
namespace {

// One answer record as text: "2 T_S 10.5" (VT_R8), "2 T_S V/PA" (VT_BSTR), "0 R_W " (empty).
std::string RecordText(const tQueryAnswer& record) {
    std::string value;
    switch (record.value.vt) {
    case VT_BSTR:
        value = Utf8FromBstr(record.value.bstrVal);
        break;
    case VT_I2:
        value = std::to_string(record.value.iVal);
        break;
    case VT_R8: {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, record.value.dblVal);
        value = ec == std::errc() ? std::string(buffer, end) : "?";
        break;
    }
    case VT_EMPTY:
        break;
    default:
        value = "vt" + std::to_string(record.value.vt);
    }
    return std::to_string(record.channel) + " " + Utf8FromBstr(record.keyword) + " " + value;
}

// Sends the query, waits for its completion and reads its records.
std::vector<std::string> Ask(Rv40Rig& rig, LONG amp, LONG channel, const char* keyword) {
    const std::string done =
        "query " + std::to_string(amp) + " " + std::to_string(channel) + " " + keyword + " ok";
    const std::size_t before = rig.Sink().Starting(done).size();
    Bstr name(keyword);
    EXPECT_EQ(rig.Engine().SendQuery(amp, channel, name.get()), S_OK);
    if (!rig.Sink().WaitFor(done, before + 1)) {
        ADD_FAILURE() << "no " << done;
        return {};
    }
    LONG count = 0;
    tQueryAnswer* answers = nullptr;
    EXPECT_EQ(rig.Engine().GetQueryAnswers(amp, &count, &answers), S_OK);
    std::vector<std::string> records;
    for (LONG i = 0; i < count; ++i) {
        records.push_back(RecordText(answers[i]));
    }
    FreeQueryAnswers(answers, count);
    return records;
}

// Sends a command with a text value and waits for its completion ("ok" or "failed").
std::string Command(Rv40Rig& rig, LONG amp, LONG channel, const char* keyword, const char* text) {
    const std::string done =
        "command " + std::to_string(amp) + " " + std::to_string(channel) + " " + keyword + " ";
    const std::size_t before = rig.Sink().Starting(done).size();
    EXPECT_EQ(SendText(rig.Engine(), amp, channel, keyword, text), S_OK);
    if (!rig.Sink().WaitFor(done, before + 1)) {
        return "none";
    }
    return rig.Sink().Starting(done).back().substr(done.size());
}

const sim::Rv40TransducerSpec kMicrophone{"4711", "10.5", "V/PA", "100231"};
const sim::Rv40TransducerSpec kAccelerometer{"2301", "1.02", "C/M/S2", ""};

TEST(Rv40ModelAnswers, TransducerIdentificationInItsThreeSteps) {
    auto options = sim::Rv40ChainOptions::Uniform(1);
    options.awake = true;
    options.amplifiers[0].channels[1].transducer = kMicrophone;
    options.amplifiers[0].channels[4].transducer = kAccelerometer;
    options.amplifiers[0].channels[6].transducer = kMicrophone;
    options.amplifiers[0].channels[6].values["LU_C"] = "OF";
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();

    // Step 1: the identification command, with an empty value, for all channels.
    EXPECT_EQ(Command(rig, 1, -1, "T_I", ""), "ok");
    EXPECT_TRUE(rig.WaitForLine("A_I_C:T_I "));
    // Step 2: the types, one record per channel.
    const std::vector<std::string> types = Ask(rig, 1, -1, "T_I");
    ASSERT_EQ(types.size(), 16u);
    EXPECT_EQ(types[0], "1 T_I N_A");
    EXPECT_EQ(types[1], "2 T_I 4711");
    EXPECT_EQ(types[4], "5 T_I 2301");
    EXPECT_EQ(types[6], "7 T_I N_A") << "not supplied, not read";
    EXPECT_EQ(types[15], "16 T_I N_A");
    // Steps 3 and 4: sensitivity with its unit, and the serial.
    EXPECT_EQ(Ask(rig, 1, 2, "T_S"), (std::vector<std::string>{"2 T_S 10.5", "2 T_S V/PA"}));
    EXPECT_EQ(Ask(rig, 1, 5, "T_S"), (std::vector<std::string>{"5 T_S 1.02", "5 T_S C/M/S2"}));
    EXPECT_EQ(Ask(rig, 1, 2, "T_S_N"), std::vector<std::string>{"2 T_S_N 100231"});
    EXPECT_EQ(Ask(rig, 1, 5, "T_S_N"), std::vector<std::string>{"5 T_S_N N_A"});
    // Without a transducer the sensitivity answers "N_A", which the engine reads as the
    // number 0 (the model's "not available").
    EXPECT_EQ(Ask(rig, 1, 1, "T_S"), std::vector<std::string>{"1 T_S 0"});
    // One channel at a time, after a transducer was changed.
    rig.Chain().FitTransducer(1, 2, kAccelerometer);
    EXPECT_EQ(Command(rig, 1, 2, "T_I", ""), "ok");
    EXPECT_EQ(Ask(rig, 1, 2, "T_I"), std::vector<std::string>{"2 T_I 2301"});
    EXPECT_TRUE(rig.Sink().Starting("error").empty()) << rig.Sink().Starting("error")[0];
}

// The read-back of both models: "R_W" first, then every setting, each record of a channel
// carrying its number.
TEST(Rv40ModelAnswers, ReadBackOfBothModelsHoldsEveryParameter) {
    auto options = sim::Rv40ChainOptions::Uniform(2);
    options.awake = true;
    sim::Rv40AmplifierSpec& a = options.amplifiers[0];
    a.identification = "TQRv40A";
    a.values["MUX"] = "5";
    a.values["T_O"] = "O";
    a.channels[2].values["G"] = "G_31_6";
    a.channels[3].values["EN"] = "N";
    a.channels[4].values["L_F_L"] = "F_0_1";
    a.channels[5].values["I_F"] = "O";
    a.channels[6].values["LU_C"] = "OF";
    sim::Rv40AmplifierSpec& b = options.amplifiers[1];
    b.identification = "TQRv40B";
    b.channels[0].values["G"] = "G_10";
    for (int c = 0; c < 4; ++c) {
        b.channels[c].aux = "AUX3";
    }
    b.channels[1].values["A_F"] = "A_G_F";
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();

    const std::vector<std::string> perChannel{"A_F", "LU_C", "EN", "G", "I_F", "L_F_L"};
    for (const LONG amp : {1, 2}) {
        SCOPED_TRACE(amp);
        const std::vector<std::string> records = Ask(rig, amp, 0, "R_W");
        ASSERT_EQ(records.size(), 1u + 2u + 16u * perChannel.size());
        EXPECT_EQ(records[0], "0 R_W ");
        EXPECT_EQ(records[1], "0 MUX " + rig.Chain().Value(amp, 0, "MUX"));
        EXPECT_EQ(records[2], "0 T_O " + rig.Chain().Value(amp, 0, "T_O"));
        for (int c = 1; c <= 16; ++c) {
            for (std::size_t k = 0; k < perChannel.size(); ++k) {
                EXPECT_EQ(records[3 + (c - 1) * perChannel.size() + k],
                          std::to_string(c) + " " + perChannel[k] + " " +
                              rig.Chain().Value(amp, c, perChannel[k]));
            }
        }
    }
    // The values the records were compared with are the ones set.
    EXPECT_EQ(rig.Chain().Value(1, 0, "MUX"), "5");
    EXPECT_EQ(rig.Chain().Value(1, 3, "G"), "G_31_6");
    EXPECT_EQ(rig.Chain().Value(1, 7, "LU_C"), "OF");
    EXPECT_EQ(rig.Chain().Value(1, 1, "A_F"), "N_A_F_M");
    EXPECT_EQ(rig.Chain().Value(2, 1, "G"), "G_10");
    EXPECT_EQ(rig.Chain().Value(2, 1, "A_F"), "A_O");
    EXPECT_EQ(rig.Chain().Value(2, 2, "A_F"), "A_G_F");
    EXPECT_TRUE(rig.Sink().Starting("error").empty());
}

TEST(Rv40ModelAnswers, OverloadsOfChosenChannelsReachTheClientAsTheirMasks) {
    auto options = sim::Rv40ChainOptions::Uniform(2);
    options.awake = true;
    options.amplifiers[1].channels[0].voltageOverload = true;
    options.amplifiers[1].channels[15].signalOverload = true;
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();
    EXPECT_TRUE(rig.Sink().WaitFor("overload 2 1 32768"));
    EXPECT_TRUE(rig.Sink().WaitFor("overload 1 0 0"));
    // Voltage on 3 and 5, signal on 5 and 16.
    rig.Chain().SetChannelOverload(1, 3, true, false);
    rig.Chain().SetChannelOverload(1, 5, true, true);
    rig.Chain().SetChannelOverload(1, 16, false, true);
    EXPECT_TRUE(rig.Sink().WaitFor("overload 1 20 32784"));
    rig.Chain().SetChannelOverload(1, 5, false, false);
    EXPECT_TRUE(rig.Sink().WaitFor("overload 1 4 32768"));
}

TEST(Rv40ModelAnswers, FactoryRecallRestoresTheSetupForTheNextReadBack) {
    auto options = sim::Rv40ChainOptions::Uniform(1);
    options.awake = true;
    options.busyTimes["R_S_U"] = std::chrono::milliseconds(300);
    options.amplifiers[0].channels[0].values["G"] = "G_10";
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();
    EXPECT_EQ(Command(rig, 1, -1, "G", "G_100"), "ok");
    EXPECT_EQ(Command(rig, 1, 0, "MUX", "9"), "ok");
    EXPECT_EQ(rig.Chain().Value(1, 1, "G"), "G_100");
    EXPECT_EQ(Command(rig, 1, 0, "R_S_U", "F"), "ok");
    const std::vector<std::string> received = rig.Received();
    EXPECT_NE(std::find_if(received.begin(), received.end(),
                           [](const std::string& line) { return line.ends_with("R_S_U F"); }),
              received.end());
    const std::vector<std::string> records = Ask(rig, 1, 0, "R_W");
    ASSERT_GE(records.size(), 7u);
    EXPECT_EQ(records[1], "0 MUX 0");
    EXPECT_EQ(records[6], "1 G G_10");
    EXPECT_EQ(std::count(records.begin(), records.end(), "2 G G_1"), 1);
}

// A command the amplifier refuses completes with ok false, and its error follows.
TEST(Rv40ModelAnswers, ARefusedCommandCompletesAsFailed) {
    struct Row {
        const char* name;
        LONG amp;
        LONG channel;
        const char* keyword;
        const char* value;
        const char* completion;
        const char* setting; // of the channel afterwards (EN for the mode commands)
        const char* stored;
    };
    const Row rows[] = {
        {"RefusedGain", 1, 4, "G", "G_10", "failed", "G", "G_1"},
        {"AcceptedSupply", 1, 4, "LU_C", "OF", "ok", "LU_C", "OF"},
        {"ModeOfModelA", 1, 3, "DI", "", "ok", "EN", "N"},
        {"ModeOfModelB", 2, 3, "DI", "", "failed", "EN", "Y"},
        {"GainOutsideModelB", 2, 3, "G", "G_100", "failed", "G", "G_1"},
        {"AuxFilterNotMounted", 1, 2, "A_F", "A_A_F", "failed", "A_F", "N_A_F_M"},
    };
    auto options = sim::Rv40ChainOptions::Uniform(2);
    options.awake = true;
    options.amplifiers[1].identification = "TQRv40B";
    Rv40Rig rig;
    rig.StartChain(options);
    rig.Chain().RefuseSettings(1, "G");
    rig.OpenAndProbe();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t errors = rig.Sink().Starting("error " + std::to_string(row.amp)).size();
        EXPECT_EQ(Command(rig, row.amp, row.channel, row.keyword, row.value), row.completion);
        if (std::string(row.completion) == "failed") {
            // The amplifier's own error (range error or read only) comes with its query.
            EXPECT_TRUE(rig.Sink().WaitFor("error " + std::to_string(row.amp), errors + 1));
        }
        EXPECT_EQ(rig.Chain().Value(static_cast<std::size_t>(row.amp), row.channel, row.setting),
                  row.stored);
    }
}

} // namespace
} // namespace tq::rv40::test
