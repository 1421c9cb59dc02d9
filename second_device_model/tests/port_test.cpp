// A port of the model on the real engine against simulated chains over a pseudo-terminal:
// the probe and its read-back, the amplifiers it builds, and the sending of changed values.

#include "model_rig.h"
#include "test_objects.h"

#include "simulator/chain_config.h"

#include "com/bstr.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tq::rv40data::testing {
namespace {

// The identifiers read for each of the 16 channels. "MODE" is the model's name for what the
// simulator keeps under "EN", so it needs a translation when compared.
const char* const kChannelKeywords[] = {"A_F", "LU_C", "I_F", "L_F_L", "G", "MODE"};

// A failed lookup is reported but does not stop the test, and the pointer returned may then be
// null. Callers that cannot be sure of the identifier must check it.
ComPtr<IParameter> ParameterOf(IRv40Amplifier* amp, const char* id, LONG ch) {
    ComPtr<IParameter> parameter;
    const Bstr name(id);
    EXPECT_EQ(amp->get_Parameter(name.get(), ch, parameter.put()), S_OK);
    return parameter;
}

std::string TypeOf(IAmplifier* amp) {
    Bstr type;
    amp->get_TypeNumber(type.put());
    return type.utf8();
}

// Every value of the amplifier equals the simulator's, every state is OK.
void ExpectValuesOfChain(ModelRig& rig, LONG idx, std::size_t position) {
    // The index counts the amplifiers the port has built and position counts places in the chain,
    // both from 1. They part when an amplifier is skipped: with the second of three unknown, index
    // 2 is position 3.
    ComPtr<IRv40Amplifier> amp = rig.Amp(idx);
    ASSERT_TRUE(amp);
    // These two belong to the whole amplifier and are addressed as channel 0.
    for (const char* wide : {"MUX", "T_O"}) {
        ComPtr<IParameter> parameter = ParameterOf(amp.get(), wide, 0);
        EXPECT_EQ(ValueText(parameter.get()), rig.Chain().Value(position, 0, wide)) << wide;
    }
    for (int c = 1; c <= 16; ++c) {
        for (const char* id : kChannelKeywords) {
            ComPtr<IParameter> parameter = ParameterOf(amp.get(), id, c);
            if (!parameter) {
                ADD_FAILURE() << id << " " << c << " missing";
                // Goes on with the other parameters, so one run reports everything that is missing
                // and a null pointer is not used.
                continue;
            }
            std::string expected;
            if (std::string(id) == "MODE") {
                // The simulator's "Y" corresponds to MODE_EN, and anything else is taken as
                // MODE_DI.
                expected = rig.Chain().Value(position, c, "EN") == "Y" ? "MODE_EN" : "MODE_DI";
            } else {
                expected = rig.Chain().Value(position, c, id);
            }
            EXPECT_EQ(ValueText(parameter.get()), expected) << id << " of channel " << c;
            // Starts at a wrong value, so a get_State that writes nothing cannot pass as OK.
            PARAMETER_STATE_T state = PARAMETER_ERROR;
            parameter->get_State(&state);
            EXPECT_EQ(state, PARAMETER_OK);
        }
    }
}

TEST(Rv40PortTest, AProbeOfAnEmptyChainReturnsWithNoAmplifiers) {
    ModelRig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(0));
    rig.ConnectAndProbe();
    // Starts at -1 because 0 is the expected answer, and an untouched variable would otherwise
    // pass.
    LONG count = -1;
    EXPECT_EQ(rig.Port()->get_NumberOfAmplifiers(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(rig.Events().WaitFor("OnProbeCompleted 0"));
    EXPECT_TRUE(rig.Events().Starting("OnAllParametersChanged").empty());
}

TEST(Rv40PortTest, AProbeOfOneAmplifierReadsEveryValueBack) {
    auto options = sim::Rv40ChainOptions::Uniform(1);
    // The settings are varied before the probe so that the comparison further down depends on
    // values read from the chain and not on one common default.
    options.amplifiers[0].values["MUX"] = "5";
    options.amplifiers[0].channels[2].values["G"] = "G_31_6";
    options.amplifiers[0].channels[3].values["EN"] = "N";
    options.amplifiers[0].channels[6].values["LU_C"] = "OF";
    ModelRig rig;
    rig.StartChain(options);
    rig.ConnectAndProbe();
    ComPtr<IRv40Amplifier> amp = rig.Amp(1);
    ASSERT_TRUE(amp);
    // "TQRv40A" is the model A, reported as "TQRv40".
    EXPECT_EQ(TypeOf(amp.get()), "TQRv40");
    LONG number = 0;
    amp->get_NumberInDaisyChain(&number);
    EXPECT_EQ(number, 1);
    ExpectValuesOfChain(rig, 1, 1);
    // Reading back a whole amplifier is announced once. An event for each parameter would be a
    // failure here, as the next check shows.
    EXPECT_EQ(rig.Events().Starting("OnAllParametersChanged"),
              std::vector<std::string>{"OnAllParametersChanged 1"});
    EXPECT_TRUE(rig.Events().Starting("OnParameterChanged").empty());
    EXPECT_EQ(rig.Events().Starting("OnProbeCompleted"),
              std::vector<std::string>{"OnProbeCompleted 1"});
    VARIANT_BOOL online = VARIANT_FALSE;
    amp->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_TRUE);
}

TEST(Rv40PortTest, TheDemonstrationChainOfThreeIsBuiltWithItsModelsAndAuxModules) {
    ModelRig rig;
    rig.StartChain(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()));
    rig.ConnectAndProbe();
    LONG count = 0;
    rig.Port()->get_NumberOfAmplifiers(&count);
    ASSERT_EQ(count, 3);
    const char* const types[] = {"TQRv40", "TQRv40B", "TQRv40"};
    // Amplifiers count from 1 and the array of expected types from 0, hence the k - 1.
    for (LONG k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ComPtr<IRv40Amplifier> amp = rig.Amp(k);
        ASSERT_TRUE(amp);
        EXPECT_EQ(TypeOf(amp.get()), types[k - 1]);
        LONG number = 0;
        LONG serial = 0;
        amp->get_NumberInDaisyChain(&number);
        amp->get_Serial(&serial);
        EXPECT_EQ(number, k);
        EXPECT_NE(serial, 0);
        ExpectValuesOfChain(rig, k, static_cast<std::size_t>(k));
    }
    // The serials differ from amplifier to amplifier.
    LONG serials[3] = {};
    for (LONG k = 1; k <= 3; ++k) {
        rig.Amp(k)->get_Serial(&serials[k - 1]);
    }
    EXPECT_NE(serials[0], serials[1]);
    EXPECT_NE(serials[1], serials[2]);
    // The third's channels 1-8 carry AUX2: its aux filter takes the module's values.
    ComPtr<IRv40Amplifier> third = rig.Amp(3);
    Bstr module;
    third->get_AuxModule(5, module.put());
    EXPECT_EQ(module.utf8(), "AUX2");
    ComPtr<IParameter> aux;
    ASSERT_EQ(third->get_AuxFilter(5, aux.put()), S_OK);
    ASSERT_TRUE(aux);
    SAFEARRAY* range = nullptr;
    ASSERT_EQ(aux->get_Range(&range), S_OK);
    std::vector<std::string> values;
    // The bounds of the range start at 1, so the loop runs up to and including the element count.
    // The array has one dimension, which makes rgsabound[0] its only bound.
    for (LONG i = 1; i <= static_cast<LONG>(range->rgsabound[0].cElements); ++i) {
        Variant element;
        SafeArrayGetElement(range, &i, &element);
        values.push_back(Utf8FromBstr(element.bstrVal));
    }
    SafeArrayDestroy(range);
    // Compares the order as well as the content of the range.
    EXPECT_EQ(values, (std::vector<std::string>{"A_O", "A_X_F", "A_Z_F"}));
    // Model B's gain takes only its two values.
    ComPtr<IParameter> gain;
    rig.Amp(2)->get_Gain(2, gain.put());
    EXPECT_EQ(ValueText(gain.get()), "G_10");
    EXPECT_EQ(rig.Events().Starting("OnAllParametersChanged").size(), 3u);
    EXPECT_TRUE(rig.Events().Starting("OnParameterChanged").empty());
}

TEST(Rv40PortTest, AnAmplifierOfUnknownTypeIsLoggedAndSkipped) {
    auto options = sim::Rv40ChainOptions::Uniform(3);
    // The middle amplifier is made unknown, so the test shows both that the probe goes on past it
    // and that the third is not renumbered.
    options.amplifiers[1].identification = "TQRv40C";
    ModelRig rig;
    rig.StartChain(options);
    rig.ConnectAndProbe();
    LONG count = 0;
    rig.Port()->get_NumberOfAmplifiers(&count);
    ASSERT_EQ(count, 2);
    LONG numbers[2] = {};
    rig.Amp(1)->get_NumberInDaisyChain(&numbers[0]);
    rig.Amp(2)->get_NumberInDaisyChain(&numbers[1]);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 3) << "the others keep their numbers in the chain";
    EXPECT_TRUE(rig.Events().WaitFor("OnProbeCompleted 2"));
    const std::vector<LogRow> rows = ModelRig::LogRows();
    const auto skipped = std::find_if(rows.begin(), rows.end(), [](const LogRow& row) {
        return row.text.starts_with("Unknown amplifier type. Supported types are TQRv40 and "
                                    "TQRv40B");
    });
    // Must stop the test on failure, because the iterator is dereferenced below.
    ASSERT_NE(skipped, rows.end());
    // The row names the place in the chain, 2, although no amplifier object was built for it.
    EXPECT_EQ(skipped->amp, 2);
    EXPECT_NE(skipped->text.find("TQRv40C"), std::string::npos);
    EXPECT_TRUE(ModelRig::WaitForLogRow("Probe completed"));
    ExpectValuesOfChain(rig, 2, 3);
}

TEST(Rv40PortTest, TheMessageLogShowsTheProbeAndItsReadBacks) {
    ModelRig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(2));
    rig.ConnectAndProbe();
    const std::vector<LogRow> rows = ModelRig::LogRows();
    // Counts rows that agree in every compared column. The port number restricts the count to this
    // rig's own pseudo-terminal.
    auto count = [&](const std::string& text, LONG amp, LONG channel) {
        return std::count_if(rows.begin(), rows.end(), [&](const LogRow& row) {
            return row.text == text && row.amp == amp && row.channel == channel && row.code == 0 &&
                   row.port == rig.Pty().PortNumber();
        });
    };
    EXPECT_EQ(count("Probe completed", 0, 0), 1);
    // The query rows carry -1 for both amplifier and channel, so the two amplifiers' queries look
    // alike and are counted together. Their completions carry the amplifier number and channel 0,
    // and each is found once.
    EXPECT_EQ(count("Query (\"R_W\")", -1, -1), 2);
    EXPECT_EQ(count("Query (\"R_W\") completed", 1, 0), 1);
    EXPECT_EQ(count("Query (\"R_W\") completed", 2, 0), 1);
}

TEST(Rv40PortTest, AnIndexOutsideTheChainIsRefused) {
    ModelRig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(1));
    rig.ConnectAndProbe();
    // With one amplifier in the chain, index 1 is the valid one. The cases are the values just
    // below and just above it and a negative one.
    for (const LONG idx : {0, 2, -1}) {
        ComPtr<IAmplifier> amp;
        EXPECT_EQ(rig.Port()->get_Amplifier(idx, amp.put()), E_FAIL);
        EXPECT_EQ(LastError().first, "invalid vector<T> subscript");
    }
}

// ---- sending ----

class Rv40SendTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto options = sim::Rv40ChainOptions::Uniform(2);
        options.amplifiers[1].identification = "TQRv40B";
        rig.StartChain(options);
        rig.ConnectAndProbe();
        amp = rig.Amp(1);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use amp without checking it.
        ASSERT_TRUE(amp);
        // Drops the events of the probe, so the tests see what their own writes and sends cause.
        rig.Events().Clear();
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the value
    // unset.
    void Set(LONG ch, const char* id, const char* value) {
        ComPtr<IParameter> parameter = ParameterOf(amp.get(), id, ch);
        Variant text(value);
        ASSERT_EQ(parameter->put_Value(text), S_OK) << id << " " << ch;
    }
    std::string State(const char* id, LONG ch) {
        PARAMETER_STATE_T state = PARAMETER_OK;
        ParameterOf(amp.get(), id, ch)->get_State(&state);
        return StateName(state);
    }
    // Polls because the answer to a command arrives after the send call has returned. It gives up
    // after 600 rounds of 100 ms, about a minute. A state that comes and goes between two looks
    // can be missed, so it suits the states in which a parameter comes to rest.
    bool WaitForState(const char* id, LONG ch, const std::string& state) {
        for (int i = 0; i < 600; ++i) {
            if (State(id, ch) == state) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    ModelRig rig;
    // Declared after the rig and therefore released before the rig is torn down.
    ComPtr<IRv40Amplifier> amp;
};

TEST_F(Rv40SendTest, SixteenEqualChangesGoAsOneCommandForAllChannels) {
    for (LONG ch = 1; ch <= 16; ++ch) {
        Set(ch, "G", "G_10");
    }
    // The sixteen writes have fired CHANGED events. They must go, because the first sixteen
    // entries are expected to be SENDING.
    rig.Events().Clear();
    // Limits the later searches to lines the chain receives from here on.
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(amp->SendChangedParameters(), S_OK);
    // At least sixteen and not exactly sixteen, since completions may already have added OK events
    // by the time the list is read.
    EXPECT_EQ(rig.Events().Starting("OnParameterChanged 1 G").size() >= 16u, true);
    const std::vector<std::string> sending = rig.Events().Starting("OnParameterChanged 1 G");
    for (std::size_t i = 0; i < 16; ++i) {
        // All channels are announced as SENDING in channel order before the first completion, even
        // though one command serves them all.
        EXPECT_EQ(sending[i], "OnParameterChanged 1 G " + std::to_string(i + 1) + " SENDING");
    }
    ASSERT_TRUE(rig.WaitForLineEnding("A_I_C:G G_10", mark));
    for (LONG ch = 1; ch <= 16; ++ch) {
        EXPECT_TRUE(WaitForState("G", ch, "OK")) << ch;
    }
    EXPECT_EQ(rig.Chain().Value(1, 7, "G"), "G_10");
    const std::vector<std::string> lines = rig.Received(mark);
    // Exactly one gain line shows that the common command replaced the sixteen single ones and was
    // not sent in addition to them.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find(":G ") != std::string::npos; }),
        1);
    EXPECT_TRUE(rig.Events().WaitFor("OnParameterChanged 1 G 16 OK"));
}

TEST_F(Rv40SendTest, OneChangedValueGoesAsItsOwnCommand) {
    Set(4, "G", "G_10");
    rig.Events().Clear();
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(amp->SendChangedParameters(), S_OK);
    ASSERT_TRUE(rig.WaitForLineEnding("I_C_4:G G_10", mark));
    EXPECT_TRUE(WaitForState("G", 4, "OK"));
    EXPECT_EQ(rig.Chain().Value(1, 4, "G"), "G_10");
    // A neighbouring channel keeps its G_1, so the command reached channel 4 without touching the
    // others.
    EXPECT_EQ(rig.Chain().Value(1, 5, "G"), "G_1");
    EXPECT_EQ(rig.Events().Starting("OnParameterChanged 1 G 4"),
              (std::vector<std::string>{"OnParameterChanged 1 G 4 SENDING",
                                        "OnParameterChanged 1 G 4 OK"}));
}

TEST_F(Rv40SendTest, AllModesEnabledGoAsEnWithAnEmptyValue) {
    Set(2, "MODE", "MODE_DI");
    Set(9, "MODE", "MODE_DI");
    ASSERT_EQ(amp->SendChangedParameters(), S_OK);
    // A parameter refuses writes while it is sending, so the first round has to finish before the
    // modes are set back.
    ASSERT_TRUE(WaitForState("MODE", 9, "OK"));
    Set(2, "MODE", "MODE_EN");
    Set(9, "MODE", "MODE_EN");
    const std::size_t mark = rig.LogSize();
    // Just channels 2 and 9 have changed, yet the command goes to all channels. What counts for
    // the common command is that the channels now agree in value, not that each of them was
    // changed.
    ASSERT_EQ(amp->SendChangedParameters(), S_OK);
    // The value is empty, so the line may end with or without the space after the keyword, and
    // both endings are accepted.
    ASSERT_TRUE(rig.WaitForLineEnding("A_I_C:EN ", mark) ||
                rig.WaitForLineEnding("A_I_C:EN", mark));
    EXPECT_TRUE(WaitForState("MODE", 2, "OK"));
    EXPECT_EQ(rig.Chain().Value(1, 2, "EN"), "Y");
}

TEST_F(Rv40SendTest, ARefusedValueEndsInError) {
    rig.Chain().RefuseSettings(1, "G");
    Set(3, "G", "G_100");
    // The call succeeds even though the chain will refuse the value. The refusal shows up later,
    // as the state ERROR and its event, while the chain keeps G_1.
    ASSERT_EQ(amp->SendChangedParameters(), S_OK);
    EXPECT_TRUE(WaitForState("G", 3, "ERROR"));
    EXPECT_TRUE(rig.Events().WaitFor("OnParameterChanged 1 G 3 ERROR"));
    EXPECT_EQ(rig.Chain().Value(1, 3, "G"), "G_1");
}

TEST_F(Rv40SendTest, TheSupplyAndTheMultiplexerTravelAndComeBack) {
    ComPtr<IParameter> mux;
    amp->get_Mux(mux.put());
    Variant five(std::int32_t{5});
    ASSERT_EQ(mux->put_Value(five), S_OK);
    Set(6, "LU_C", "OF");
    const std::size_t mark = rig.LogSize();
    // Sent through the port instead of the amplifier, which must carry both the amplifier-wide
    // multiplexer and the setting of a single channel.
    ASSERT_EQ(rig.Port()->SendChangedParameters(), S_OK);
    ASSERT_TRUE(rig.WaitForLineEnding("MUX 5", mark));
    ASSERT_TRUE(rig.WaitForLineEnding("I_C_6:LU_C OF", mark));
    EXPECT_TRUE(WaitForState("LU_C", 6, "OK"));
    EXPECT_EQ(rig.Chain().Value(1, 0, "MUX"), "5");
    EXPECT_EQ(rig.Chain().Value(1, 6, "LU_C"), "OF");
}

} // namespace
} // namespace tq::rv40data::testing
