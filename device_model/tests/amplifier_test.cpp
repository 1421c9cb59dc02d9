// The amplifier, its channels, transducers and aux filters driven through the
// port-side seam: commands and their lines, read-back answers,
// acknowledgements, setup copies, gains, resonance results, peaks and
// monitoring.

#include "model_fixture.h"
#include "parameter_kinds.h"

#include "com/error_info.h"
#include "com/taskmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tq::device_model {
namespace {

using testing::ErrorDescription;
using testing::ModelTest;
using testing::ValueText;
using tq::zelka::tQueryAnswer;

using Lines = std::vector<std::string>;

// One record of a read-back. Channel 0 addresses the amplifier itself, 1 and up its channels. The
// value may be a number, a token or empty, and the units of a value come as a second record with
// the same channel and keyword.
struct Answer {
    LONG channel;
    const char* keyword;
    Variant value;
};

// An answer block as the engine hands it over: task memory, counted texts.
tQueryAnswer* Block(const std::vector<Answer>& answers) {
    // Room for at least one record is allocated, so an empty list still gives a real block instead
    // of a zero-byte request.
    auto* block = static_cast<tQueryAnswer*>(
        CoTaskMemAlloc(sizeof(tQueryAnswer) * std::max<std::size_t>(answers.size(), 1)));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        block[i].channel = answers[i].channel;
        block[i].keyword = SysAllocStringUtf8(answers[i].keyword);
        // CoTaskMemAlloc does not initialise its memory, and VariantCopy clears its target before
        // it copies. Without VariantInit it could try to free whatever the stray bytes look like.
        // The copy gives the block strings of its own, independent of the answers list.
        VariantInit(&block[i].value);
        VariantCopy(&block[i].value, &answers[i].value);
    }
    return block;
}

class AmplifierTest : public ModelTest {
protected:
    // The count goes along because the block has no end mark. Nothing in these tests frees the
    // block after the call.
    HRESULT ReadBack(const std::vector<Answer>& answers) {
        return amp_->ApplyQueryAnswers(Block(answers), static_cast<LONG>(answers.size()));
    }
    // The keywords of recorded lines ("3 1 A_F A_O" -> "1 A_F").
    static Lines Keywords(const Lines& lines) {
        Lines keywords;
        for (const std::string& line : lines) {
            // In "3 1 A_F A_O" the spaces are at 1, 3 and 7, so the result is the 5 characters
            // from position 2, "1 A_F". A line without a third space gives npos, and substr then
            // runs to the end of the line.
            const std::size_t first = line.find(' ');
            const std::size_t third = line.find(' ', line.find(' ', first + 1) + 1);
            keywords.push_back(line.substr(first + 1, third - first - 1));
        }
        return keywords;
    }
    // S_OK is expected even for a keyword or channel the amplifier does not know, as such
    // acknowledgements are ignored, not refused. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void Ack(LONG channel, const char* keyword, bool ok = true) {
        ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, channel, Bstr(keyword).get(), ok), S_OK);
    }
};

// The port is detached before the first call, and the same refusal has to come from each level:
// amplifier, channel, transducer, aux filter and single parameter. The empty recording afterwards
// shows that no refused command reached the port.
TEST_F(AmplifierTest, EveryCommandIsRefusedOffline) {
    amp_->DetachPort();
    ComPtr<IChannel> channel;
    ASSERT_EQ(amp_->get_Channel(1, channel.put()), S_OK);
    CTransducer& transducer = amp_->channel(1).transducer();
    CAuxFilter& aux = amp_->channel(1).auxFilter();
    const struct {
        const char* name;
        std::function<HRESULT()> call;
    } kCommands[] = {
        {"SendChangedParameters", [&] { return amp_->SendChangedParameters(); }},
        {"ApplyTranducerID", [&] { return amp_->ApplyTranducerID(); }},
        {"SwitchToZelkaPeakMeter", [&] { return amp_->SwitchToZelkaPeakMeter(); }},
        {"RecallWork", [&] { return amp_->RecallWork(); }},
        {"StoreSetup", [&] { return amp_->StoreSetup(1); }},
        {"RecallSetup", [&] { return amp_->RecallSetup(1, VARIANT_TRUE); }},
        {"RecallFactorySetup", [&] { return amp_->RecallFactorySetup(VARIANT_FALSE); }},
        {"Monitoring on", [&] { return amp_->put_Monitoring(VARIANT_TRUE); }},
        {"channel SendChangedParameters", [&] { return channel->SendChangedParameters(); }},
        {"transducer SendChangedParameters", [&] { return transducer.SendChangedParameters(); }},
        {"aux filter SendChangedParameters", [&] { return aux.SendChangedParameters(); }},
        {"PerformMRTest", [&] { return transducer.PerformMRTest(); }},
        {"parameter Send", [&] { return Param(1, kSupply)->Send(); }},
        {"parameter ForceSend", [&] { return Param(0, kDisplayContrast)->ForceSend(); }},
    };
    for (const auto& command : kCommands) {
        EXPECT_EQ(command.call(), E_UNEXPECTED) << command.name;
    }
    EXPECT_TRUE(port_.TakeLines().empty());
    // The pointer starts as a non-null dummy that is never dereferenced. Only so does the
    // comparison with nullptr prove that get_Port wrote its output although it returned S_FALSE.
    // The online flag below starts as VARIANT_TRUE for the same reason.
    IPort* port = reinterpret_cast<IPort*>(1);
    EXPECT_EQ(amp_->get_Port(&port), S_FALSE);
    EXPECT_EQ(port, nullptr);
    VARIANT_BOOL online = VARIANT_TRUE;
    ASSERT_EQ(amp_->get_IsOnline(&online), S_OK);
    EXPECT_EQ(online, VARIANT_FALSE);
}

// Monitoring was on when the port went away, so a further request to switch it on answers S_FALSE.
// That differs from EveryCommandIsRefusedOffline, where monitoring had not been on before and the
// answer is E_UNEXPECTED. Either way the amplifier must not claim to be monitoring afterwards.
TEST_F(AmplifierTest, MonitoringSwitchedOffWhenTheAmplifierWentOffline) {
    ASSERT_EQ(amp_->put_Monitoring(VARIANT_TRUE), S_OK);
    amp_->DetachPort();
    EXPECT_EQ(amp_->put_Monitoring(VARIANT_TRUE), S_FALSE);
    VARIANT_BOOL on = VARIANT_TRUE;
    ASSERT_EQ(amp_->get_Monitoring(&on), S_OK);
    EXPECT_EQ(on, VARIANT_FALSE);
}

// A text with a NUL would be cut at the NUL in every file it goes to.
TEST_F(AmplifierTest, TextsWithANulAreRefused) {
    CTransducer& transducer = amp_->channel(1).transducer();
    ASSERT_EQ(transducer.put_Position(Bstr("rig").get()), S_OK);
    // The NUL is added as a string of length one. Written inside a single literal it would end the
    // text there, since the conversion from a character pointer stops at the first NUL, and the
    // test would pass plain "rig".
    const std::u16string cut = u"rig" + std::u16string(1, u'\0') + u" 2";
    EXPECT_EQ(transducer.put_Position(Bstr(cut).get()), E_INVALIDARG);
    EXPECT_NE(ErrorDescription().find("NUL"), std::string::npos);
    Bstr position;
    ASSERT_EQ(transducer.get_Position(position.put()), S_OK);
    // The whole earlier text must survive the refusal. It equals the part before the NUL, so the
    // E_INVALIDARG check above is what tells a refusal from a shortened store.
    EXPECT_EQ(position.utf8(), "rig");
    EXPECT_EQ(amp_->put_TQTypeNo(Bstr(cut).get()), E_INVALIDARG);
}

// Setups 1 to 5 exist, and the cases on either side, 0 and 6, are refused without a line. A recall
// uses R_I_T_S with transducers and R_S_U without, and F in place of a number for the factory
// setup. After each recall R_W? asks for the values, because the recall has changed them on the
// amplifier and the model has to catch up.
TEST_F(AmplifierTest, CommandLines) {
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT hr;
        Lines lines;
    } kCases[] = {
        {"store setup 3", [&] { return amp_->StoreSetup(3); }, S_OK, {"3 0 S_S_U 3"}},
        {"store setup 0", [&] { return amp_->StoreSetup(0); }, E_INVALIDARG, {}},
        {"store setup 6", [&] { return amp_->StoreSetup(6); }, E_INVALIDARG, {}},
        {"recall setup 2 with transducers",
         [&] { return amp_->RecallSetup(2, VARIANT_TRUE); },
         S_OK,
         {"3 0 R_I_T_S 2", "3 0 R_W?"}},
        {"recall setup 5",
         [&] { return amp_->RecallSetup(5, VARIANT_FALSE); },
         S_OK,
         {"3 0 R_S_U 5", "3 0 R_W?"}},
        {"recall setup 6", [&] { return amp_->RecallSetup(6, VARIANT_FALSE); }, E_INVALIDARG, {}},
        {"factory setup",
         [&] { return amp_->RecallFactorySetup(VARIANT_FALSE); },
         S_OK,
         {"3 0 R_S_U F", "3 0 R_W?"}},
        {"factory setup with transducers",
         [&] { return amp_->RecallFactorySetup(VARIANT_TRUE); },
         S_OK,
         {"3 0 R_I_T_S F", "3 0 R_W?"}},
        {"peak meter",
         [&] { return amp_->SwitchToZelkaPeakMeter(); },
         S_OK,
         {"3 1 O_S O_S_1", "3 0 REM OF", "3 0 KEY 2", "3 0 REM O"}},
        {"transducer identification",
         [&] { return amp_->ApplyTranducerID(); },
         S_OK,
         {"3 0 TRA:ID "}},
        {"read back", [&] { return amp_->RecallWork(); }, S_OK, {"3 0 R_W?"}},
        {"resonance test on channel 2",
         [&] { return amp_->channel(2).transducer().PerformMRTest(); },
         S_OK,
         {"3 2 M_R_F?"}},
    };
    // The cases share one amplifier. TakeLines empties the recording after each of them, so a line
    // left over by one case would show up as a failure of the next.
    for (const auto& c : kCases) {
        EXPECT_EQ(c.call(), c.hr) << c.name;
        EXPECT_EQ(port_.TakeLines(), c.lines) << c.name;
    }
    // An engine that takes nothing: the command reports it.
    port_.commandResult = E_UNEXPECTED;
    EXPECT_EQ(amp_->StoreSetup(1), E_UNEXPECTED);
    EXPECT_EQ(amp_->RecallSetup(1, VARIANT_FALSE), E_UNEXPECTED);
    // The failing commands are still recorded, since the port notes the line before its result
    // counts. After the failed recall there is no R_W? line: without a recall there is nothing new
    // to read back.
    EXPECT_EQ(port_.TakeLines(), (Lines{"3 0 S_S_U 1", "3 0 R_S_U 1"}));
}

TEST_F(AmplifierTest, SendChangedParametersVisitsInOrder) {
    // Every parameter of the amplifier marked to be sent.
    for (LONG dispid : {kPolarisedSupply, kDisplayContrast, kDisplayBackLighting}) {
        // Invalidate marks a parameter for sending without an edit. The order here is the reverse
        // of the one expected at the end, so the test cannot pass by merely repeating the marking
        // order.
        ASSERT_EQ(Param(0, dispid)->Invalidate(), S_OK);
    }
    // Channels 3 and 4 are marked as well, although the amplifier has only two. The expected lines
    // name just 1 and 2, which proves that the surplus channel objects are passed over.
    for (LONG k = 1; k <= 4; ++k) {
        for (LONG dispid : {400, 401, 402, 403, 500, 502, 503, 504, 505, 506, 507, 508, 600, 703}) {
            ComPtr<IParameter>(amp_->channel(k).Parameter(dispid))->Invalidate();
        }
    }
    // This edit makes channel 1 differ from channel 2: its aux filter now holds an integrator
    // setting, which calls for the additional A_F lines expected below.
    ASSERT_EQ(Param(1, kAuxFilterSetting)->put_Value(Variant(u"A_S_I_F")), S_OK);
    // Lines recorded during the preparation are thrown away, so that the comparison sees only what
    // SendChangedParameters sends.
    port_.TakeLines();
    ASSERT_EQ(amp_->SendChangedParameters(), S_OK);
    const Lines transducer = {"A_C", "C_L", "LU_V", "I_F", "SUP", "T_S", "M_I_F", "C_I_F", "C_I_C"};
    // Both channels have nine transducer keywords and five of their own. Channel 1 adds one A_F
    // after T_S and another before its own five, which makes 9 + 1 + 1 + 5 = 16 lines. Channel 2
    // has 9 + 5 = 14, and the amplifier's own three come last, 33 in all.
    Lines expected;
    for (const char* channel : {"1", "2"}) {
        for (const std::string& keyword : transducer) {
            // The brackets are needed: channel is a character pointer, and adding the literal to
            // it directly would be a sum of two pointers, which does not compile. Joining the
            // literal to the std::string first makes the whole a string.
            expected.push_back(channel + (" " + keyword));
            if (keyword == "T_S" && std::string(channel) == "1") {
                expected.push_back("1 A_F"); // the integrator module's reset
            }
        }
        if (std::string(channel) == "1") {
            expected.push_back("1 A_F"); // an integrator goes in from "off"
        }
        for (const char* keyword : {"A_F", "L_F_L", "U_F_L", "O_F", "O_S"}) {
            expected.push_back(channel + std::string(" ") + keyword);
        }
    }
    for (const char* keyword : {"0 D_B_L", "0 D_C", "0 POL_SUP"}) {
        expected.push_back(keyword);
    }
    // Only channel and keyword are compared. A change in the values sent would not fail here, but
    // a change of order, a missing line or a repeated one would.
    EXPECT_EQ(Keywords(port_.TakeLines()), expected);
    // Sent once: nothing more to send.
    ASSERT_EQ(amp_->SendChangedParameters(), S_OK);
    EXPECT_TRUE(port_.TakeLines().empty());
}

// An answer may use the short or the long form of a keyword and of its token, and both must end in
// the same stored short form: FREQUENCY_1HZ is kept as F_1. Where two records share a keyword, the
// second carries the units or is empty and must not disturb the value read from the first.
TEST_F(AmplifierTest, ReadBackOfEveryKeyword) {
    const struct {
        const char* name;
        std::vector<Answer> answers;
        LONG channel;
        LONG dispid;
        // Booleans appear as "-1" and "0", the numbers behind VARIANT_TRUE and VARIANT_FALSE.
        // Output sensitivity tokens become decibels: O_S_10 gives 20 * log10(10) = 20, and O_S_1M
        // gives -60, which is 20 * log10(0.001).
        const char* value; // as text
    } kCases[] = {
        {"back-lighting on", {{0, "D_B_L", Variant(u"O")}}, 0, kDisplayBackLighting, "-1"},
        {"back-lighting in long form",
         {{0, "DISPLAY_BACK_LIGHTING", Variant(u"ON")}},
         0,
         kDisplayBackLighting,
         "-1"},
        {"contrast", {{0, "D_C", Variant(std::int16_t{12})}}, 0, kDisplayContrast, "12"},
        {"polarised supply", {{0, "POL_SUP", Variant(u"P200V")}}, 0, kPolarisedSupply, "P200V"},
        {"aux filter in long form",
         {{1, "A_F", Variant(u"AUX_DOUBLE_INTEGRATION_FILTER")}},
         1,
         kAuxFilterSetting,
         "A_D_I_F"},
        {"lower limit in long form",
         {{1, "L_F_L", Variant(u"FREQUENCY_1HZ")}},
         1,
         kLowerFrequencyLimit,
         "F_1"},
        {"upper limit", {{2, "U_F_L", Variant(u"F_10K")}}, 2, kUpperFrequencyLimit, "F_10K"},
        {"output floating off in long form",
         {{1, "O_F", Variant(u"OFF")}},
         1,
         kOutputFloating,
         "0"},
        {"output sensitivity with its units",
         {{1, "O_S", Variant(u"O_S_1M")}, {1, "O_S", Variant(u"V/M/S2")}},
         1,
         kOutputSensitivity,
         "-60"},
        {"output sensitivity in long form",
         {{2, "OUTPUT_SENSITIVITY", Variant(u"OUTPUT_SENS_10")}},
         2,
         kOutputSensitivity,
         "20"},
        {"application correction", {{1, "A_C", Variant(1.5)}}, 1, kApplicationCorrection, "1.5"},
        {"cable length", {{1, "C_L", Variant(std::int16_t{12})}}, 1, kCableLength, "12"},
        {"lumivo voltage", {{2, "LU_V", Variant(u"ON")}}, 2, kLumivoVoltage, "-1"},
        {"input floating", {{1, "I_F", Variant(u"OF")}}, 1, kInputFloating, "0"},
        {"supply in long form", {{1, "SUPPLY", Variant(u"SUPPLY_4MA")}}, 1, kSupply, "S_4MA"},
        {"impulse frequency",
         {{1, "M_I_F", Variant(25000.0)}, {1, "M_I_F", Variant()}},
         1,
         kMRImpulseFrequency,
         "25000"},
        {"injection frequency",
         {{1, "C_I_F", Variant(u"F1KHZ")}},
         1,
         kChargeInjectionFrequency,
         "F1KH"},
        {"injection calibration",
         {{1, "C_I_C", Variant(u"RESPONSE")}},
         1,
         kChargeInjectionCalibrate,
         "R"},
        {"transducer sensitivity",
         {{1, "T_S", Variant(1e-12)}, {1, "T_S", Variant(u"C/M/S2")}},
         1,
         kTransducerSensitivity,
         "1E-12"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new amplifier, so no value can come from an earlier case. The test
        // framework has already run SetUp once and runs TearDown once more at the end, so both
        // have to stand being called twice in a row.
        SetUp();
        ASSERT_EQ(ReadBack(c.answers), S_OK);
        ComPtr<IParameter> parameter = Param(c.channel, c.dispid);
        EXPECT_EQ(Text(parameter), c.value);
        EXPECT_EQ(State(parameter), PARAMETER_OK);
        EXPECT_TRUE(TakeEvents().empty()) << "no event per value";
        EXPECT_TRUE(port_.TakeLogs().empty());
        TearDown();
    }
}

// The units of a sensitivity are a second value of the same parameter, read through get_Value2 and
// shortened from V/UNIT to V/U. The mode is kept as the answer spelled it, USER, and replaces the
// initial text User.
TEST_F(AmplifierTest, ReadBackOfUnitsModeAndResonance) {
    ASSERT_EQ(ReadBack({{2, "T_S", Variant(0.01)},
                        {2, "T_S", Variant(u"V/UNIT")},
                        {1, "T_I", Variant(u"USER")},
                        {1, "M_R_F", Variant(27450.5)}}),
              S_OK);
    Variant units;
    ASSERT_EQ(Param(2, kTransducerSensitivity)->get_Value2(units.put()), S_OK);
    EXPECT_EQ(ValueText(units), "V/U");
    Bstr mode;
    ASSERT_EQ(amp_->channel(1).transducer().get_TransducerMode(mode.put()), S_OK);
    EXPECT_EQ(mode.utf8(), "USER");
    double measured = 0;
    ASSERT_EQ(amp_->channel(1).transducer().get_MRMeasured(&measured), S_OK);
    EXPECT_EQ(measured, 27450.5);
    // Mode and resonance are plain fields and not parameters, and each raises an event of its own.
    // The two T_S records on channel 2 raise none, in line with the parameters in
    // ReadBackOfEveryKeyword.
    EXPECT_EQ(TakeEvents(), (Lines{"transducer 1 702", "transducer 1 701"}));
    EXPECT_EQ(port_.TakeLogs(), Lines{"3 1 0 MRT 27450.5 Hz"});
}

TEST_F(AmplifierTest, ReadBackSkipsWhatItCannotUnderstand) {
    // These two values are the control. The amplifier is not rebuilt between the cases below, so a
    // wrongly accepted record would change one of them and be noticed in that case or the next.
    ASSERT_EQ(ReadBack({{1, "L_F_L", Variant(u"F_1")}, {1, "C_L", Variant(std::int16_t{7})}}),
              S_OK);
    const struct {
        const char* name;
        std::vector<Answer> answers;
        const char* log; // null: skipped without a word
    } kCases[] = {
        {"an unknown token",
         {{1, "L_F_L", Variant(u"F_2")}},
         "3 1 0 Read-back of L_F_L skipped: value F_2 not understood"},
        {"an output sensitivity nobody knows",
         {{1, "O_S", Variant(u"O_S_7X")}},
         "3 1 0 Read-back of O_S skipped: value O_S_7X not understood"},
        {"no value", {{1, "L_F_L", Variant()}}, "3 1 0 Read-back of L_F_L skipped: no value"},
        {"a channel outside the amplifier",
         {{3, "L_F_L", Variant(u"F_10")}},
         "3 3 0 Read-back of L_F_L skipped: channel 3 is not on the amplifier"},
        {"a boolean neither on nor off",
         {{1, "O_F", Variant(u"MAYBE")}},
         "3 1 0 Read-back of O_F skipped: value MAYBE not understood"},
        {"a keyword the model does not keep", {{1, "R_G", Variant(u"O")}}, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A record that cannot be used does not fail the read-back. The call still returns S_OK,
        // because the other records of the same block have to be applied; the log is where the
        // skipped one shows.
        EXPECT_EQ(ReadBack(c.answers), S_OK);
        EXPECT_EQ(Text(Param(1, kLowerFrequencyLimit)), "F_1");
        EXPECT_EQ(Text(Param(1, kCableLength)), "7") << "the neighbour is untouched";
        EXPECT_EQ(port_.TakeLogs(), c.log == nullptr ? Lines{} : Lines{c.log});
    }
    // The record after an output sensitivity is its units only when it is one of its own.
    ASSERT_EQ(ReadBack({{1, "O_S", Variant(u"O_S_10")}, {1, "C_L", Variant(std::int16_t{9})}}),
              S_OK);
    EXPECT_EQ(Text(Param(1, kOutputSensitivity)), "20");
    // The cable length follows the sensitivity directly. Had it been taken for units, it would
    // still read 7 from the start of the test.
    EXPECT_EQ(Text(Param(1, kCableLength)), "9");
    // Units of another channel are no units of this sensitivity.
    ASSERT_EQ(ReadBack({{1, "T_S", Variant(2e-12)}, {2, "T_S", Variant(u"C/G")}}), S_OK);
    Variant units;
    ASSERT_EQ(Param(1, kTransducerSensitivity)->get_Value2(units.put()), S_OK);
    EXPECT_EQ(ValueText(units), "");
    // Units count only together with a number before them on the same channel. Channel 1 therefore
    // has no units, and channel 2 keeps the sensitivity 0 it began with.
    EXPECT_EQ(Text(Param(2, kTransducerSensitivity)), "0") << "a lone units record";
}

// A parameter holds the edited value and the amplifier's value side by side. A read-back replaces
// only the second while an edit is waiting, so what the user typed is not lost.
TEST_F(AmplifierTest, ReadBackKeepsAnEditNotYetSent) {
    ComPtr<IParameter> supply = Param(1, kSupply);
    ASSERT_EQ(supply->put_Value(Variant(u"S_40V")), S_OK);
    ASSERT_EQ(ReadBack({{1, "SUP", Variant(u"S_4MA")}}), S_OK);
    EXPECT_EQ(Text(supply), "S_40V");
    // The state must stay PARAMETER_CHANGED too. Were it set to OK by the read-back, the parameter
    // would show S_40V as if the amplifier had confirmed it.
    EXPECT_EQ(State(supply), PARAMETER_CHANGED);
    // The amplifier's value is what Undo goes back to.
    ASSERT_EQ(supply->Undo(), S_OK);
    EXPECT_EQ(Text(supply), "S_4MA");
    EXPECT_EQ(State(supply), PARAMETER_OK);
}

// An acknowledgement carries only a channel and a keyword, and the pair has to pick out one
// parameter. The same two keywords are therefore outstanding on both channels at once, so a match
// on the keyword or the channel alone would change a wrong state.
TEST_F(AmplifierTest, AcknowledgementsByKeywordAndChannel) {
    for (LONG k = 1; k <= 2; ++k) {
        ASSERT_EQ(Param(k, kAuxFilterSetting)->ForceSend(), S_OK);
        ASSERT_EQ(Param(k, kSupply)->ForceSend(), S_OK);
    }
    for (LONG dispid : {kPolarisedSupply, kDisplayContrast, kDisplayBackLighting}) {
        ASSERT_EQ(Param(0, dispid)->ForceSend(), S_OK);
    }
    // ForceSend may raise events of its own. They are dropped here so that the checks below see
    // just those of the acknowledgements.
    TakeEvents();
    Ack(2, "A_F");
    EXPECT_EQ(State(Param(2, kAuxFilterSetting)), PARAMETER_OK);
    EXPECT_EQ(State(Param(1, kAuxFilterSetting)), PARAMETER_SENDING);
    EXPECT_EQ(State(Param(2, kSupply)), PARAMETER_SENDING);
    EXPECT_EQ(TakeEvents(), Lines{"aux 2 600"});
    // A negative acknowledgement also ends the sending state, but in PARAMETER_ERROR, and it
    // raises an event just as a positive one does.
    Ack(0, "D_C", false);
    EXPECT_EQ(State(Param(0, kDisplayContrast)), PARAMETER_ERROR);
    EXPECT_EQ(TakeEvents(), Lines{"amplifier 301"});
    // Commands that are no parameters, amplifier keywords on a channel and the reverse.
    for (auto [channel, keyword] : {std::pair<LONG, const char*>{0, "REM"},
                                    {0, "S_S_U"},
                                    {0, "A_F"},
                                    {1, "D_C"},
                                    {1, "TRA:ID"},
                                    {7, "A_F"}}) {
        // These acknowledgements match no parameter of the channel they name: some are plain
        // commands, some have amplifier and channel keywords swapped, and 7 is beyond the
        // channels. Each is accepted without an event, and the two states checked below stay as
        // they were.
        Ack(channel, keyword);
    }
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(State(Param(1, kAuxFilterSetting)), PARAMETER_SENDING);
    EXPECT_EQ(State(Param(0, kDisplayContrast)), PARAMETER_ERROR);
}

// A stored amplifier with this one's serial and structure, and settings of its own.
class CopyTest : public AmplifierTest {
protected:
    void SetUp() override {
        // The tests call SetUp again for each case, so the source of the round before is released
        // first. On the first call source_ is still null and only the base class has anything to
        // do.
        TearDown();
        AmplifierTest::SetUp();
        source_ = MakeAmplifier();
        Put(0, kPolarisedSupply, Variant(u"P200V"));
        Put(1, kAuxFilterSetting, Variant(u"A_S_I_F"));
        Put(1, kLowerFrequencyLimit, Variant(u"F_10"));
        Put(1, kOutputSensitivity, Variant(std::int32_t{-20}));
        Put(1, kCableLength, Variant(std::int32_t{25}));
        Put(1, kTransducerSensitivity, Variant(1e-12));
        ASSERT_EQ(ComPtr<IParameter>(source_->channel(1).Parameter(kTransducerSensitivity))
                      ->put_Value2(Variant(u"C/G")),
                  S_OK);
        ASSERT_EQ(source_->channel(1).transducer().put_Position(Bstr("left wing").get()), S_OK);
        // This goes to the target amplifier, not to the source. The source keeps an empty upper
        // limit, and the copy must not put that over the F_3K stored here.
        ASSERT_EQ(ReadBack({{1, "U_F_L", Variant(u"F_3K")}}), S_OK);
    }
    void TearDown() override {
        // Clearing the pointer after Release makes a second TearDown harmless. One comes when the
        // framework cleans up after a test that has already called it in its loop.
        if (source_ != nullptr) {
            source_->Release();
            source_ = nullptr;
        }
        AmplifierTest::TearDown();
    }
    void Put(LONG channel, LONG dispid, const Variant& value) {
        // Channel 0 stands for the amplifier's own parameters, as in the answers.
        CParameter* parameter =
            channel == 0 ? source_->Parameter(dispid) : source_->channel(channel).Parameter(dispid);
        ASSERT_EQ(ComPtr<IParameter>(parameter)->put_Value(value), S_OK);
    }
    HRESULT Copy() { return amp_->CopySetupFromAmplifier(static_cast<IAmplifier*>(source_)); }

    tq::com::ComObject<CAmplifier>* source_ = nullptr;
};

// The copy goes through the parameters as if a user had entered the values. They end in
// PARAMETER_CHANGED and still have to be sent; nothing is marked as already on the amplifier.
TEST_F(CopyTest, ACompatibleSetupIsWrittenThroughTheParameters) {
    TakeEvents();
    ASSERT_EQ(Copy(), S_OK);
    EXPECT_EQ(Text(Param(0, kPolarisedSupply)), "P200V");
    EXPECT_EQ(State(Param(0, kPolarisedSupply)), PARAMETER_CHANGED);
    EXPECT_EQ(Text(Param(1, kAuxFilterSetting)), "A_S_I_F");
    EXPECT_EQ(Text(Param(1, kLowerFrequencyLimit)), "F_10");
    EXPECT_EQ(Text(Param(1, kUpperFrequencyLimit)), "F_3K") << "an empty source text is no value";
    EXPECT_EQ(Text(Param(1, kOutputSensitivity)), "-20");
    EXPECT_EQ(Text(Param(1, kCableLength)), "25");
    Variant units;
    ASSERT_EQ(Param(1, kTransducerSensitivity)->get_Value2(units.put()), S_OK);
    EXPECT_EQ(ValueText(units), "C/G");
    Bstr position;
    ASSERT_EQ(amp_->channel(1).transducer().get_Position(position.put()), S_OK);
    EXPECT_EQ(position.utf8(), "left wing");
    const Lines events = TakeEvents();
    // Each event must occur exactly once, wherever it stands in the list. Transducer 2 reports as
    // well, although no value was put on it in the source.
    for (const char* event : {"transducer 1 10", "transducer 1 700", "transducer 2 700"}) {
        EXPECT_EQ(std::count(events.begin(), events.end(), event), 1) << event;
    }
    // Nothing was written to the aux filter of a channel without a module.
    EXPECT_EQ(std::count(events.begin(), events.end(), "aux 2 600"), 0);
}

// All checks have to come before the first write. Two of the cases differ only on channel 2, so a
// copy that checked and wrote channel by channel would already have changed channel 1 when it
// found the mismatch. Another serial number is no error: it answers S_FALSE without a description.
TEST_F(CopyTest, AnythingIncompatibleWritesNothing) {
    const struct {
        const char* name;
        std::function<void()> change; // on the source
        HRESULT hr;
        const char* description;
    } kCases[] = {
        {"another serial", [&] { source_->SetSerial(kSerial + 1); }, S_FALSE, ""},
        {"another type", [&] { source_->SetType(u"Zelka 2"); }, DISP_E_EXCEPTION,
         "Cannot apply setup. Type numbers do not match."},
        {"another channel count", [&] { source_->SetNumberOfChannels(3); }, DISP_E_EXCEPTION,
         "Cannot apply setup. Number of channels do not match."},
        {"a channel of another type", [&] { source_->channel(2).SetType(u"CC1_L"); },
         DISP_E_EXCEPTION, "Cannot apply setup. Channels are not compatible"},
        {"another aux module", [&] { source_->channel(2).auxFilter().SetType(u"AUX1"); },
         DISP_E_EXCEPTION, "Cannot apply setup. Aux filters are not compatible."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change();
        TakeEvents();
        // The error object belongs to the thread and outlives a call. Cleared here, it cannot lend
        // the description of an earlier case to one that is meant to have none.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(Copy(), c.hr);
        EXPECT_EQ(ErrorDescription(), c.description);
        EXPECT_TRUE(TakeEvents().empty()) << "not one value written";
        // These are the target's initial values. The source holds P200V and 25, so a copy that had
        // begun would be visible in one of the two.
        EXPECT_EQ(Text(Param(0, kPolarisedSupply)), "");
        EXPECT_EQ(Text(Param(1, kCableLength)), "0");
        TearDown();
    }
}

TEST_F(AmplifierTest, CopyFromASetupFileWithoutThisSerial) {
    // A setup file that holds no amplifier of this serial.
    class EmptyFile : public tq::com::DispatchImpl<ISetupFile, kISetupFileTable> {
    public:
        HRESULT get_Amplifier(LONG, IAmplifier** amplifier) override {
            *amplifier = nullptr;
            // S_FALSE counts as success for SUCCEEDED while the pointer is null. The copy has to
            // look at the result or the pointer before it uses the amplifier, and it passes
            // S_FALSE on to its caller.
            return S_FALSE;
        }
        HRESULT get_NumberOfAmplifiers(LONG*) override { return E_NOTIMPL; }
        HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
        HRESULT get_IsDirty(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT InitNew() override { return E_NOTIMPL; }
        HRESULT LoadFromURL(BSTR) override { return E_NOTIMPL; }
        HRESULT SaveToURL(BSTR) override { return E_NOTIMPL; }
        HRESULT AddAmplifier(IAmplifier*) override { return E_NOTIMPL; }
        HRESULT AddPort(IPort*) override { return E_NOTIMPL; }
        HRESULT AddRC(ICondAmpRC*) override { return E_NOTIMPL; }
        HRESULT Remove(LONG) override { return E_NOTIMPL; }
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        // The object lives on the stack, so the counts are fixed numbers. Release never reports
        // zero and never deletes.
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
    } file;
    EXPECT_EQ(amp_->CopySetupFromSetupFile(&file), S_FALSE);
}

// The gain is the output sensitivity minus 20 * log10(sensitivity * correction): 0.01 * 1 gives
// 40, and 0.01 * 10 gives 20. The charge input rows also lose 180, so 240 - 60 - 180 = 0. Single
// integration takes off 40 and double 60, and units per g add 51.73404935, hence 11.73404935 and
// -8.26595065. A product of zero or below has no logarithm and fails with E_FAIL.
TEST_F(AmplifierTest, TotalGain) {
    const struct {
        const char* name;
        const char16_t* type;
        const char16_t* aux;
        const char16_t* units;
        double sensitivity;
        double correction;
        LONG output;
        HRESULT hr;
        double gain;
    } kCases[] = {
        {"voltage input", u"P1", u"A_O", u"V/M/S2", 0.01, 1, 0, S_OK, 40},
        {"charge input", u"C1", u"A_O", u"C/M/S2", 1e-12, 1, -60, S_OK, 0},
        {"low-noise charge input", u"C1_L", u"A_O", u"C/M/S2", 1e-12, 1, -60, S_OK, 0},
        {"single integration in g", u"P1", u"A_S_I_F", u"C/G", 1, 1, 0, S_OK, 11.73404935},
        {"single integration", u"P1", u"A_S_I_F", u"C/M/S2", 1, 1, 0, S_OK, -40},
        {"double integration in g", u"P1", u"A_D_I_F", u"V/G", 1, 1, 0, S_OK, -8.26595065},
        {"double integration", u"P1", u"A_D_I_F", u"V/N", 1, 1, 0, S_OK, -60},
        {"with a correction", u"P1", u"A_O", u"V/N", 0.01, 10, 0, S_OK, 20},
        {"no sensitivity", u"P1", u"A_O", u"V/N", 0, 1, 0, E_FAIL, 0},
        {"a negative product", u"P1", u"A_O", u"V/N", 0.01, -1, 0, E_FAIL, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CChannel& channel = amp_->channel(1);
        {
            // The values are set directly on the model, which requires the amplifier's lock. The
            // inner block releases it before get_TotalGain is called from outside like any client
            // would.
            std::lock_guard lock(amp_->lock());
            channel.SetType(c.type);
            channel.AuxFilterParameter().SetReadBack(Variant(c.aux));
            channel.transducer().sensitivity().SetReadBack(Variant(c.sensitivity));
            channel.transducer().sensitivity().SetReadBackUnits(c.units);
            channel.transducer().correction().SetReadBack(Variant(c.correction));
            channel.OutputSensitivityParameter().SetReadBack(Variant(std::int32_t{c.output}));
        }
        double gain = -1;
        EXPECT_EQ(channel.get_TotalGain(&gain), c.hr);
        if (c.hr == S_OK) {
            EXPECT_NEAR(gain, c.gain, 1e-9);
        }
    }
}

// The cases cover a result above and below the nominal value, a negative nominal value and both
// sides of zero handling. For 0.00005 the plain formula would give 0.99995 * 100 / 0.00005 =
// 1999900, but the limit of 0.0001 turns it into 100.
TEST_F(AmplifierTest, ResonanceDeviation) {
    const struct {
        double nominal;
        double measured;
        double deviation;
    } kCases[] = {
        {0, 27000, 100},      {25000, 27500, 10}, {25000, 22500, 10},
        {-25000, -27500, 10}, {0.00005, 1, 100},
    };
    CTransducer& transducer = amp_->channel(1).transducer();
    for (const auto& c : kCases) {
        {
            // The lock is held only for the two writes. get_MRDeviation takes the model lock
            // itself, so it has to be called after this block has ended.
            std::lock_guard lock(amp_->lock());
            transducer.Parameter(kMRImpulseFrequency)->SetReadBack(Variant(c.nominal));
            transducer.SetMRMeasured(c.measured);
        }
        double deviation = -1;
        ASSERT_EQ(transducer.get_MRDeviation(&deviation), S_OK);
        EXPECT_NEAR(deviation, c.deviation, 1e-9) << c.nominal << " " << c.measured;
    }
}

TEST_F(AmplifierTest, PeakLevelsAndOverloadsWhileMonitoring) {
    // The record has room for four channels, but the amplifier has two. The last two values are
    // there to show that they raise no event.
    tq::zelka::tPeakLevel peaks{kDaisy, {7, -3, 5, 5}};
    ASSERT_EQ(amp_->ApplyPeakLevels(peaks), S_OK);
    EXPECT_TRUE(TakeEvents().empty()) << "not monitoring";
    LONG peak = -1;
    ASSERT_EQ(amp_->channel(1).get_Peak(&peak), S_OK);
    EXPECT_EQ(peak, 0);
    // Overloads are logged when they change, stored and told only while monitoring.
    ASSERT_EQ(amp_->ApplyMeasurementStatus(1, 5), S_OK);
    ASSERT_EQ(amp_->ApplyMeasurementStatus(1, 5), S_OK);
    // The value 5 is 00101 in five binary digits. While monitoring is off the flags are not
    // stored, so the second identical status still differs from the stored zero and is logged
    // again.
    EXPECT_EQ(port_.TakeLogs(), (Lines{"3 1 0 Overload [00101]", "3 1 0 Overload [00101]"}));
    EXPECT_TRUE(TakeEvents().empty());

    ASSERT_EQ(amp_->put_Monitoring(VARIANT_TRUE), S_OK);
    EXPECT_EQ(port_.TakeLines(), (Lines{"enable 3", "port on"}));
    ASSERT_EQ(amp_->put_Monitoring(VARIANT_TRUE), S_OK);
    // Monitoring is on already, so the second request is accepted but sends nothing to the port.
    EXPECT_TRUE(port_.TakeLines().empty());

    ASSERT_EQ(amp_->ApplyPeakLevels(peaks), S_OK);
    EXPECT_EQ(TakeEvents(), (Lines{"channel 1 peak 7", "channel 2 peak -3"}));
    ASSERT_EQ(amp_->channel(2).get_Peak(&peak), S_OK);
    EXPECT_EQ(peak, -3);

    ASSERT_EQ(amp_->ApplyMeasurementStatus(2, 0x11), S_OK);
    ASSERT_EQ(amp_->ApplyMeasurementStatus(2, 0x11), S_OK);
    ASSERT_EQ(amp_->ApplyMeasurementStatus(4, 1), S_OK) << "a channel the amplifier lacks";
    // With monitoring on, the first 0x11 is stored, and the second finds no change: one log line
    // and one event. 0x11 is 17, or 10001 in binary. The status for channel 4 is ignored with S_OK
    // and leaves neither.
    EXPECT_EQ(port_.TakeLogs(), Lines{"3 2 0 Overload [10001]"});
    EXPECT_EQ(TakeEvents(), Lines{"channel 2 overload 17"});
    LONG overload = 0;
    ASSERT_EQ(amp_->channel(2).get_Overload(&overload), S_OK);
    EXPECT_EQ(overload, 0x11);

    // Switching monitoring on again clears the stored flags.
    ASSERT_EQ(amp_->put_Monitoring(VARIANT_FALSE), S_OK);
    // Switching off disables only this amplifier. No line for the port as a whole is expected, in
    // contrast to the "port on" of the first switching on.
    EXPECT_EQ(port_.TakeLines(), Lines{"disable 3"});
    // The port is made to report that it monitors already, so the next request enables the
    // amplifier but has no need to switch on the port.
    port_.monitoring = true;
    ASSERT_EQ(amp_->put_Monitoring(VARIANT_TRUE), S_OK);
    EXPECT_EQ(port_.TakeLines(), Lines{"enable 3"}) << "the port monitors already";
    ASSERT_EQ(amp_->channel(2).get_Overload(&overload), S_OK);
    EXPECT_EQ(overload, 0);
    ASSERT_EQ(amp_->FireAllParametersChanged(), S_OK);
    EXPECT_EQ(TakeEvents(), Lines{"amplifier all"});
}

} // namespace
} // namespace tq::device_model
