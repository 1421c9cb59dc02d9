// Parameters: what a written value becomes, the change states, undo, the
// output sensitivity window, ranges, and the lines a send puts out.

#include "model_fixture.h"
#include "parameter_kinds.h"

#include "com/safearray.h"
#include "test_support/comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tq::device_model {
namespace {

using testing::ModelTest;
using testing::ValueText;

constexpr LONG kC1 = 1;  // a charge channel with the integrator module AUX4
constexpr LONG kCC1 = 2; // a constant-current channel without aux module

std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
    // The two iterators do not convert to std::string, so the braces pick the vector's range
    // constructor and each C string becomes one element.
    return {lines.begin(), lines.end()};
}

// A range as texts with its lower bound ("lb1: O_S..."); booleans as "true"/"false",
// numbers as written by the variant conversion.
std::string Describe(SAFEARRAY* array) {
    // A null array means the parameter has no range at all. It must stay distinct from an array
    // without elements, which gives just "lb1:".
    if (array == nullptr) {
        return "none";
    }
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    std::string text = "lb" + std::to_string(lower) + ":";
    // Bounds are inclusive. An empty array has an upper bound one below its lower bound, so the
    // loop does not run.
    for (LONG i = lower; i <= upper; ++i) {
        Variant element;
        SafeArrayGetElement(array, &i, element.put());
        // Booleans are spelled out here so that the expected texts do not depend on how the
        // variant conversion writes a VARIANT_BOOL.
        text += " " + (element.vt == VT_BOOL ? std::string(element.boolVal ? "true" : "false")
                                             : ValueText(element));
    }
    // The array belongs to whoever asked for the range. Describe takes it over and frees it, so
    // callers must not use the pointer afterwards.
    SafeArrayDestroy(array);
    return text;
}

// Adds helpers to ModelTest. Those that use ASSERT return void, and a failure there ends the
// helper but not the test that called it.
class ParameterTest : public ModelTest {
protected:
    std::string RangeText(const ComPtr<IParameter>& parameter) {
        SAFEARRAY* range = nullptr;
        EXPECT_EQ(parameter->get_Range(&range), S_OK);
        return Describe(range);
    }
    // Plays the amplifier's answer to a set command: ok takes a sending parameter to state 0, a
    // refusal takes it to the error state. The parameter is found by channel and keyword.
    void Ack(LONG channel, const char* keyword, bool ok) {
        ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, channel, Bstr(keyword).get(), ok), S_OK);
    }
    // A sensitivity consists of two values, the number in Value and its units in Value2. Both are
    // written but not sent, so the parameter is left with a pending change when the amplifier is
    // online.
    void SetSensitivity(LONG channel, double sensitivity, const char16_t* units = u"C/M/S2") {
        ASSERT_EQ(Param(channel, kTransducerSensitivity)->put_Value(Variant(sensitivity)), S_OK);
        ASSERT_EQ(Param(channel, kTransducerSensitivity)->put_Value2(Variant(units)), S_OK);
    }
};

TEST_F(ParameterTest, WrittenTextsBecomeNumbers) {
    const struct {
        const char* name;
        LONG dispid;
        Variant written;
        HRESULT hr;
        // Rows that fail, and the text "abc", expect the value a new amplifier starts with: 0 for
        // the sensitivity, 1 for the correction, 50 for the contrast.
        double expected; // the value afterwards
    } kCases[] = {
        {"kilo with a comma", kTransducerSensitivity, Variant(u"12,5 k"), S_OK, 12500.0},
        {"micro as u", kTransducerSensitivity, Variant(u"3 u"), S_OK, 3e-6},
        {"micro sign", kTransducerSensitivity, Variant(u"3 \u00B5"), S_OK, 3e-6},
        {"Greek mu", kTransducerSensitivity, Variant(u"3\u03BC"), S_OK, 3e-6},
        {"pico", kTransducerSensitivity, Variant(u"10 p"), S_OK, 10e-12},
        {"a number as a number", kTransducerSensitivity, Variant(2.5e-3), S_OK, 2.5e-3},
        {"no number keeps the value", kTransducerSensitivity, Variant(u"abc"), S_OK, 0.0},
        {"above the range is clamped", kTransducerSensitivity, Variant(u"5 G"), S_OK, 1e9},
        {"not finite", kTransducerSensitivity, Variant(u"inf"), E_INVALIDARG, 0.0},
        {"decibels", kApplicationCorrection, Variant(u"20 dB"), S_OK, 10.0},
        {"capital D is no decibel", kApplicationCorrection, Variant(u"20 DB"), S_OK, 20.0},
        {"plain factor", kApplicationCorrection, Variant(u"1.5"), S_OK, 1.5},
        {"huge decibels clamped", kApplicationCorrection, Variant(u"200 dB"), S_OK, 1000.0},
        {"too many decibels", kApplicationCorrection, Variant(u"1e9 dB"), E_INVALIDARG, 1.0},
        {"unit letter ignored", kCableLength, Variant(u"15 m"), S_OK, 15.0},
        {"truncated toward zero", kCableLength, Variant(u"2.9"), S_OK, 2.0},
        {"negative clamped", kCableLength, Variant(u"-2.9"), S_OK, 0.0},
        {"nan", kCableLength, Variant(u"nan"), E_INVALIDARG, 0.0},
        {"beyond 32 bits", kCableLength, Variant(u"1e99"), E_INVALIDARG, 0.0},
        {"kilohertz", kMRImpulseFrequency, Variant(u"2 k"), S_OK, 2000.0},
        {"other letter ignored", kMRImpulseFrequency, Variant(u"25 Hz"), S_OK, 25.0},
        {"contrast clamped", kDisplayContrast, Variant(std::int32_t{150}), S_OK, 100.0},
        {"contrast in range", kDisplayContrast, Variant(u"40"), S_OK, 40.0},
        {"contrast no number", kDisplayContrast, Variant(u"bright"), DISP_E_TYPEMISMATCH, 50.0},
    };
    // The limits work in two ways. 5 G is 5e9 and is clamped to 1e9, and 200 dB is a factor of
    // 10^10 and is clamped to 1000. 1e9 dB, however, exceeds what a double can hold and 1e99 does
    // not fit into 32 bits, so both are refused and the old value stays.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp(); // a fresh amplifier per row
        // The contrast belongs to the amplifier, which Param addresses as channel 0; the other
        // rows use parameters of the charge channel.
        const LONG owner = c.dispid == kDisplayContrast ? 0 : kC1;
        ComPtr<IParameter> parameter = Param(owner, c.dispid);
        EXPECT_EQ(parameter->put_Value(c.written), c.hr);
        Variant value = Value(parameter);
        Variant number;
        // The parameters do not all store a double, so the value is converted before the
        // comparison.
        ASSERT_EQ(value.changeType(VT_R8, &number), S_OK);
        // The tolerance is relative, because the values run from 1e-11 to 1e9. For an expected 0
        // it is 0, which demands an exact match.
        EXPECT_NEAR(number.dblVal, c.expected, std::fabs(c.expected) * 1e-12);
        // TearDown empties its lists and sets amp_ to null, so it can run again at the start of
        // the next SetUp and once more when the test ends.
        TearDown();
    }
}

TEST_F(ParameterTest, NumbersAreReadInTheCLocale) {
    tq::test_support::CommaLocale locale;
    // enter returns a reason when the locale cannot be set on this machine. The test is then
    // skipped, since it would pass without proving anything.
    if (auto why = locale.enter()) {
        GTEST_SKIP() << *why;
    }
    ComPtr<IParameter> correction = Param(kC1, kApplicationCorrection);
    ASSERT_EQ(correction->put_Value(Variant(u"1.25")), S_OK);
    // 1.25 and 2.5 are exact in binary, so plain equality is right. A conversion that followed the
    // comma locale would stop at the point and yield 1.
    EXPECT_EQ(Value(correction).dblVal, 1.25);
    ASSERT_EQ(correction->put_Value(Variant(u"2,5")), S_OK);
    EXPECT_EQ(Value(correction).dblVal, 2.5);
}

TEST_F(ParameterTest, ADecibelFactorAndTheImpulseFrequencyEvents) {
    ComPtr<IParameter> correction = Param(kC1, kApplicationCorrection);
    ASSERT_EQ(correction->put_Value(Variant(u"6 dB")), S_OK);
    // 6 dB is 10^(6/20) = 1.99526, slightly less than a factor of two.
    EXPECT_NEAR(Value(correction).dblVal, 1.99526, 1e-5);
    TakeEvents();
    ASSERT_EQ(Param(kC1, kMRImpulseFrequency)->put_Value(Variant(u"2 k")), S_OK);
    // One write, two events: the parameter's own 703 first, then 701, which also has to be read
    // again after a change of the frequency.
    EXPECT_EQ(TakeEvents(), Lines({"transducer 1 703", "transducer 1 701"}));
}

// The state a parameter reaches from a start state through one action.
TEST_F(ParameterTest, StateMachine) {
    enum class Action {
        WriteOther,
        WriteSame,
        WriteOld,
        Send,
        ForceSend,
        AckOk,
        AckRefused,
        Undo,
        Invalidate
    };
    // The states are 0 OK, 1 changed, 2 sending, 3 refused, 4 invalidated. In the rows S_14V is
    // the value the amplifier is known to have, S_4MA the client's change during the preparation
    // and S_40V a further write.
    const struct {
        const char* name;
        LONG from;
        Action action;
        HRESULT hr;
        LONG to;
        // Whether the action itself puts a line on the port; lines from the preparation are
        // dropped before it.
        bool sends;
        const char* value; // the supply afterwards
    } kRows[] = {
        {"0 changed by a write", 0, Action::WriteOther, S_OK, 1, false, "S_40V"},
        {"0 written with the same value", 0, Action::WriteSame, S_OK, 0, false, "S_14V"},
        {"1 written back to the kept value", 1, Action::WriteOld, S_OK, 0, false, "S_14V"},
        {"1 written once more", 1, Action::WriteOther, S_OK, 1, false, "S_40V"},
        {"3 written with its value", 3, Action::WriteSame, S_OK, 1, false, "S_4MA"},
        {"4 written stays invalidated", 4, Action::WriteOther, S_OK, 4, false, "S_40V"},
        {"1 sent", 1, Action::Send, S_OK, 2, true, "S_4MA"},
        {"4 sent", 4, Action::Send, S_OK, 2, true, "S_14V"},
        {"0 not sent", 0, Action::Send, S_FALSE, 0, false, "S_14V"},
        {"3 not sent", 3, Action::Send, S_FALSE, 3, false, "S_4MA"},
        {"0 sent by force", 0, Action::ForceSend, S_OK, 2, true, "S_14V"},
        {"2 acknowledged", 2, Action::AckOk, S_OK, 0, false, "S_4MA"},
        {"2 refused", 2, Action::AckRefused, S_OK, 3, false, "S_4MA"},
        {"2 refuses a write", 2, Action::WriteOther, S_FALSE, 2, false, "S_4MA"},
        {"2 refuses an undo", 2, Action::Undo, S_FALSE, 2, false, "S_4MA"},
        {"1 undone", 1, Action::Undo, S_OK, 0, false, "S_14V"},
        {"3 undone", 3, Action::Undo, S_OK, 4, false, "S_14V"},
        {"4 undone", 4, Action::Undo, S_OK, 4, false, "S_14V"},
        {"0 has nothing to undo", 0, Action::Undo, S_FALSE, 0, false, "S_14V"},
        {"any invalidated", 1, Action::Invalidate, S_OK, 4, false, "S_4MA"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SetUp();
        ComPtr<IParameter> supply = Param(kC1, kSupply);
        // SetReadBack and Acknowledge are reached through the implementation object, as IParameter
        // is the client's view and the test also has to play the amplifier.
        CParameter& raw = *amp_->channel(kC1).Parameter(kSupply);
        // The amplifier answered S_14V; the client wrote S_4MA where a state needs a change.
        {
            // The read-back is applied under the amplifier's lock. The block ends the lock before
            // the interface calls that follow.
            std::lock_guard lock(amp_->lock());
            raw.SetReadBack(Variant(u"S_14V"));
        }
        // Takes what the direct Acknowledge call reports; the test does not look at it.
        Notices ignored;
        switch (row.from) {
        case 1:
            ASSERT_EQ(supply->put_Value(Variant(u"S_4MA")), S_OK);
            break;
        // States 2 and 3 share the way up to the send; a refusal then turns sending into error.
        case 2:
        case 3:
            ASSERT_EQ(supply->put_Value(Variant(u"S_4MA")), S_OK);
            ASSERT_EQ(supply->Send(), S_OK);
            if (row.from == 3) {
                raw.Acknowledge(false, ignored);
            }
            break;
        // The undo brings S_14V back before the value is invalidated, which is why the rows
        // starting at 4 expect S_14V. Invalidating straight from state 1 keeps S_4MA, as the last
        // row shows.
        case 4:
            ASSERT_EQ(supply->put_Value(Variant(u"S_4MA")), S_OK);
            ASSERT_EQ(supply->Undo(), S_OK);
            ASSERT_EQ(supply->Invalidate(), S_OK);
            break;
        default:
            break;
        }
        // Checks the preparation itself, so that a wrong start state is not mistaken for a wrong
        // transition.
        ASSERT_EQ(State(supply), row.from);
        port_.TakeLines();
        TakeEvents();
        // Starts as a failure, so an action without a case below cannot pass for S_OK.
        HRESULT hr = E_FAIL;
        switch (row.action) {
        case Action::WriteOther:
            hr = supply->put_Value(Variant(u"S_40V"));
            break;
        case Action::WriteSame:
            // Writes back whatever the parameter holds: S_14V in state 0, S_4MA in state 3. In
            // state 3 even the same value counts as a change, which lets a client try a refused
            // setting again.
            hr = supply->put_Value(Value(supply));
            break;
        case Action::WriteOld:
            hr = supply->put_Value(Variant(u"S_14V"));
            break;
        case Action::Send:
            hr = supply->Send();
            break;
        case Action::ForceSend:
            hr = supply->ForceSend();
            break;
        case Action::AckOk:
        case Action::AckRefused:
            // Goes through the amplifier, which finds the parameter by number, channel and keyword
            // and tells the sinks, unlike the direct Acknowledge of the preparation.
            hr = amp_->ApplySetAcknowledge(kDaisy, kC1, Bstr("SUP").get(),
                                           row.action == Action::AckOk ? TRUE : FALSE);
            break;
        case Action::Undo:
            hr = supply->Undo();
            break;
        case Action::Invalidate:
            hr = supply->Invalidate();
            break;
        }
        EXPECT_EQ(hr, row.hr);
        EXPECT_EQ(State(supply), row.to);
        EXPECT_EQ(Text(supply), row.value);
        const std::vector<std::string> lines = port_.TakeLines();
        EXPECT_EQ(lines.size(), row.sends ? 1u : 0u);
        if (row.sends && !lines.empty()) {
            EXPECT_EQ(lines[0], "3 1 SUP " + std::string(row.value));
        }
        // A refused action tells nobody; every other one notifies the transducer's sinks.
        const std::vector<std::string> events = TakeEvents();
        // The result code decides, not the state: writing the same value in state 0 leaves the
        // state alone but still notifies, while an S_FALSE stays silent.
        if (row.hr == S_OK) {
            EXPECT_EQ(events, Lines({"transducer 1 502"}));
        } else {
            EXPECT_TRUE(events.empty());
        }
        TearDown();
    }
}

TEST_F(ParameterTest, TheSecondValueOfAnOrdinaryParameterIsDropped) {
    ComPtr<IParameter> supply = Param(kC1, kSupply);
    ASSERT_EQ(supply->put_Value(Variant(u"S_40V")), S_OK);
    ASSERT_EQ(supply->Send(), S_OK);
    // The refusal matters: from the error state a second value that is dropped still has a visible
    // effect, namely the change of state.
    Ack(kC1, "SUP", false);
    ASSERT_EQ(State(supply), PARAMETER_ERROR);
    TakeEvents();
    // The value stays; a refused parameter counts as changed again.
    ASSERT_EQ(supply->put_Value2(Variant(u"anything")), S_OK);
    EXPECT_EQ(Text(supply), "S_40V");
    EXPECT_EQ(State(supply), PARAMETER_CHANGED);
    EXPECT_EQ(TakeEvents(), Lines({"transducer 1 502"}));
    Variant second;
    ASSERT_EQ(supply->get_Value2(second.put()), S_OK);
    // VT_EMPTY says there is no second value, which differs from an empty text.
    EXPECT_EQ(second.vt, VT_EMPTY);
}

TEST_F(ParameterTest, OfflineWritesChangeValuesButNoStates) {
    // Without a port the amplifier is offline. TearDown detaches once more, so a second DetachPort
    // has to be harmless.
    amp_->DetachPort();
    ComPtr<IParameter> supply = Param(kC1, kSupply);
    ASSERT_EQ(supply->put_Value(Variant(u"S_40V")), S_OK);
    EXPECT_EQ(Text(supply), "S_40V");
    // Offline there is nobody to send the change to, so it is not marked as pending, yet the sinks
    // are still told about the new value.
    EXPECT_EQ(State(supply), PARAMETER_OK);
    EXPECT_EQ(TakeEvents(), Lines({"transducer 1 502"}));
    EXPECT_EQ(supply->Send(), E_UNEXPECTED);
    EXPECT_EQ(supply->ForceSend(), E_UNEXPECTED);
    // Both sends were refused before they reached the port; the recording port would have noted a
    // line even for a failing command.
    EXPECT_TRUE(port_.TakeLines().empty());
    // Undo, Invalidate and acknowledgements act whatever the amplifier's state.
    EXPECT_EQ(supply->Invalidate(), S_OK);
    EXPECT_EQ(State(supply), PARAMETER_INVALIDATED);
}

TEST_F(ParameterTest, ARefusedSendLeavesTheChangePending) {
    ComPtr<IParameter> supply = Param(kC1, kSupply);
    ASSERT_EQ(supply->put_Value(Variant(u"S_40V")), S_OK);
    TakeEvents();
    port_.commandResult = E_UNEXPECTED; // the engine's port is not running
    EXPECT_EQ(supply->Send(), E_UNEXPECTED);
    // The state moves to sending only after the port has accepted the command. Otherwise the
    // parameter would wait for an acknowledgement that never comes and refuse writes meanwhile.
    EXPECT_EQ(State(supply), PARAMETER_CHANGED);
    EXPECT_TRUE(TakeEvents().empty());
    port_.commandResult = S_OK;
    // No new write is needed: the change was still pending, so a plain Send is enough to repeat
    // it.
    EXPECT_EQ(supply->Send(), S_OK);
    EXPECT_EQ(State(supply), PARAMETER_SENDING);
}

TEST_F(ParameterTest, TextsThatWouldChangeTheLineAreRefused) {
    const struct {
        const char* name;
        LONG channel;
        LONG dispid;
        const char16_t* text;
        HRESULT hr;
    } kCases[] = {
        {"a second command", 0, kPolarisedSupply, u"P0V;R_S_U F", E_INVALIDARG},
        {"a line end", kC1, kLowerFrequencyLimit, u"F_1\r\nPOW_S O", E_INVALIDARG},
        {"a channel header", kC1, kAuxFilterSetting, u"I_C_2:A_O", E_INVALIDARG},
        {"a second value", kC1, kSupply, u"S_4MA,S_40V", E_INVALIDARG},
        {"not in the list", kC1, kLowerFrequencyLimit, u"F_2", E_INVALIDARG},
        {"not in the fixed list", 0, kPolarisedSupply, u"P100V", E_INVALIDARG},
        {"a token of the list", kC1, kLowerFrequencyLimit, u"F_10", S_OK},
        {"the text token OF", kC1, kChargeInjectionCalibrate, u"OF", S_OK},
        {"empty: not known", kC1, kUpperFrequencyLimit, u"", S_OK},
        {"an integrator on a module", kC1, kAuxFilterSetting, u"A_D_I_F", S_OK},
        {"no filter without a module", kCC1, kAuxFilterSetting, u"A_D_I_F", E_INVALIDARG},
    };
    // The rows share one amplifier, so values accepted in one row are still there in the next.
    // Each row therefore compares with its own reading taken just before the write.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ComPtr<IParameter> parameter = Param(c.channel, c.dispid);
        const std::string before = Text(parameter);
        const LONG state = State(parameter);
        EXPECT_EQ(parameter->put_Value(Variant(c.text)), c.hr);
        // A refused text must leave both value and state as they were, so that nothing of it can
        // be sent later.
        if (FAILED(c.hr)) {
            EXPECT_EQ(Text(parameter), before);
            EXPECT_EQ(State(parameter), state);
        } else {
            EXPECT_EQ(Text(parameter), Utf8FromUtf16(c.text));
        }
    }
    // The units travel as the extra text of a line too.
    EXPECT_EQ(Param(kC1, kTransducerSensitivity)->put_Value2(Variant(u"V/G;REM OF")), E_INVALIDARG);
    EXPECT_EQ(Param(kC1, kTransducerSensitivity)->put_Value2(Variant(u"V/Q")), E_INVALIDARG);
}

TEST_F(ParameterTest, Ranges) {
    // The lower bound tells the two kinds of range apart: lists of permitted values start at 1,
    // pairs of minimum and maximum at 0.
    EXPECT_EQ(RangeText(Param(0, kPolarisedSupply)), "lb1: P0V P200V");
    EXPECT_EQ(RangeText(Param(0, kDisplayContrast)), "lb0: 0 100");
    // Booleans for boolean parameters only.
    EXPECT_EQ(RangeText(Param(0, kDisplayBackLighting)), "lb1: true false");
    EXPECT_EQ(RangeText(Param(kC1, kInputFloating)), "lb1: true false");
    EXPECT_EQ(RangeText(Param(kC1, kChargeInjectionCalibrate)), "lb1: OF R E S");
    EXPECT_EQ(RangeText(Param(kC1, kCableLength)), "lb0: 0 9999");
    // The same parameter has no range on the charge channel and a boolean one on the
    // constant-current channel, so ranges depend on the channel type.
    EXPECT_EQ(RangeText(Param(kC1, kLumivoVoltage)), "none");
    EXPECT_EQ(RangeText(Param(kCC1, kLumivoVoltage)), "lb1: true false");
    // Without an aux module A_O is the one setting left, which matches the refusal of A_D_I_F on
    // this channel.
    EXPECT_EQ(RangeText(Param(kCC1, kAuxFilterSetting)), "lb1: A_O");

    SAFEARRAY* units = nullptr;
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->get_Range2(&units), S_OK);
    // Compares the first two units only. The 16 characters include the blank after C/G, so a
    // longer unit that merely begins with C/G would not match.
    EXPECT_EQ(Describe(units).substr(0, 16), "lb1: C/M/S2 C/G ");
    Variant asVariant;
    ASSERT_EQ(Param(0, kPolarisedSupply)->get_RangeAsVariant(asVariant.put()), S_OK);
    // 0x200C is VT_ARRAY (0x2000) combined with VT_VARIANT (12): an array of variants, whatever
    // the elements hold.
    EXPECT_EQ(asVariant.vt, 0x200C);
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->get_Range2AsVariant(asVariant.put()), S_OK);
    EXPECT_EQ(asVariant.vt, 0x200C);
    // These parameters have no second value and no window to check, so asking for either is an
    // error and not an empty success.
    for (LONG dispid : {kSupply, kOutputFloating, kPolarisedSupply}) {
        const LONG channel = dispid == kPolarisedSupply ? 0 : kC1;
        EXPECT_EQ(Param(channel, dispid)->get_Range2(&units), E_UNEXPECTED);
        EXPECT_EQ(Param(channel, dispid)->Validate(), E_UNEXPECTED);
    }
}

TEST_F(ParameterTest, OutputSensitivityWindow) {
    ComPtr<IParameter> output = Param(kC1, kOutputSensitivity);
    // No usable sensitivity yet: no window, and nothing is judged.
    EXPECT_EQ(RangeText(output), "lb1:");
    EXPECT_EQ(output->Validate(), S_OK);
    EXPECT_EQ(State(output), PARAMETER_OK);

    // A charge transducer of 1 pC per unit: -100 to 30 dB.
    SetSensitivity(kC1, 1e-12);
    std::string expected = "lb1:";
    // Steps of 10 dB with both ends included, which makes (30 + 100) / 10 + 1 = 14 levels.
    for (int level = -100; level <= 30; level += 10) {
        expected += " " + std::to_string(level);
    }
    EXPECT_EQ(RangeText(output), expected);

    // 40 dB lies above the window and is still accepted: a write checks that the level has a
    // token, not that it fits the present sensitivity.
    ASSERT_EQ(output->put_Value(Variant(std::int32_t{40})), S_OK);
    ASSERT_EQ(output->Undo(), S_OK);
    {
        // The amplifier stands at 40 dB.
        std::lock_guard lock(amp_->lock());
        amp_->channel(kC1).OutputSensitivityParameter().SetReadBack(Variant(std::int32_t{40}));
    }
    TakeEvents();
    ASSERT_EQ(output->Validate(), S_OK);
    // Validate judges the value the parameter now holds: 40 is above the upper end of 30. The
    // sinks are told through the parameter's own dispid 401.
    EXPECT_EQ(State(output), PARAMETER_OUT_OF_BOUNDS);
    EXPECT_EQ(TakeEvents(), Lines({"channel 1 401"}));
    ASSERT_EQ(output->put_Value(Variant(std::int32_t{30})), S_OK);
    EXPECT_EQ(State(output), PARAMETER_CHANGED);

    // Levels without a token are refused; 0 and its neighbours map to their tokens.
    for (LONG refused : {-55, -310, 200}) {
        EXPECT_EQ(output->put_Value(Variant(std::int32_t{refused})), E_INVALIDARG) << refused;
    }
    port_.TakeLines();
    // The tokens name the factor 10^(level/20): -60 dB is 0.001 and gives O_S_1M, 0 dB is 1 and
    // gives O_S_1, 190 dB is about 3.16e9 and gives O_S_3_16G.
    for (LONG level : {-60, 0, 190}) {
        ASSERT_EQ(output->put_Value(Variant(std::int32_t{level})), S_OK);
        ASSERT_EQ(output->ForceSend(), S_OK);
        // Needed in each round: a parameter that is still sending refuses a write with S_FALSE,
        // and the next put_Value would fail the assertion.
        ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, kC1, Bstr("O_S").get(), TRUE), S_OK);
    }
    EXPECT_EQ(port_.TakeLines(), Lines({"3 1 O_S O_S_1M", "3 1 O_S O_S_1", "3 1 O_S O_S_3_16G"}));
}

TEST_F(ParameterTest, SensitivityChangesRevalidateTheOutputSensitivity) {
    SetSensitivity(kC1, 1e-12);
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->Send(), S_OK);
    // The acknowledgement makes 1e-12 the kept value, the one the Undo at the end returns to.
    ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, kC1, Bstr("T_S").get(), TRUE), S_OK);
    ComPtr<IParameter> output = Param(kC1, kOutputSensitivity);
    // 30 dB is the upper end of the window for 1e-12, so a small shift downwards is enough to push
    // it out.
    ASSERT_EQ(output->put_Value(Variant(std::int32_t{30})), S_OK);
    ASSERT_EQ(output->ForceSend(), S_OK);
    ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, kC1, Bstr("O_S").get(), TRUE), S_OK);
    TakeEvents();
    // A tenth of the sensitivity moves the window down by 20 dB: 30 dB is out.
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->put_Value(Variant(u"0,1 p")), S_OK);
    EXPECT_EQ(State(output), PARAMETER_OUT_OF_BOUNDS);
    // The output sensitivity is judged before the sensitivity's own event goes out, so a sink sees
    // 401 ahead of 500.
    EXPECT_EQ(TakeEvents(), Lines({"channel 1 401", "transducer 1 500"}));
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->Undo(), S_OK);
    // With 1e-12 back, 30 dB fits again. It returns to OK and not to changed, because the
    // amplifier had acknowledged this very value.
    EXPECT_EQ(State(output), PARAMETER_OK);
}

TEST_F(ParameterTest, OutputUnit) {
    SetSensitivity(kC1, 1e-12, u"C/M/S2");
    ComPtr<IParameter> output = Param(kC1, kOutputSensitivity);
    const struct {
        const char16_t* units;
        const char16_t* aux;
        const char* unit;
    } kCases[] = {
        {u"C/M/S2", u"A_O", "V/M/S2"},  {u"C/M/S2", u"A_S_I_F", "V/M/S"},
        {u"C/G", u"A_D_I_F", "V/I"},    {u"V/N", u"A_O", ""},
        {u"C/PA", u"A_S_I_F", "V/P*S"},
    };
    // The unit is not stored but worked out from the transducer's units and the filter setting.
    // C/M/S2 gives V/M/S2 with A_O, and A_S_I_F removes one S, which leaves V/M/S.
    for (const auto& c : kCases) {
        ASSERT_EQ(Param(kC1, kTransducerSensitivity)->put_Value2(Variant(c.units)), S_OK);
        ASSERT_EQ(Param(kC1, kAuxFilterSetting)->put_Value(Variant(c.aux)), S_OK);
        Variant unit;
        ASSERT_EQ(output->get_Value2(unit.put()), S_OK);
        // Even where no unit can be given, as for V/N, the result is a text, though an empty one.
        // The supply below has no second value at all and returns VT_EMPTY.
        ASSERT_EQ(unit.vt, VT_BSTR);
        EXPECT_EQ(Utf8FromBstr(unit.bstrVal), c.unit) << Utf8FromUtf16(c.units);
    }
    Variant none;
    ASSERT_EQ(Param(kC1, kSupply)->get_Value2(none.put()), S_OK);
    EXPECT_EQ(none.vt, VT_EMPTY);
}

TEST_F(ParameterTest, SpecialSends) {
    // An integrator is switched in from "off".
    ASSERT_EQ(Param(kC1, kAuxFilterSetting)->put_Value(Variant(u"A_D_I_F")), S_OK);
    port_.TakeLines();
    ASSERT_EQ(Param(kC1, kAuxFilterSetting)->Send(), S_OK);
    // One Send puts out two lines, A_O ahead of the integrator. The order matters, since the
    // reverse would leave the filter off.
    EXPECT_EQ(port_.TakeLines(), Lines({"3 1 A_F A_O", "3 1 A_F A_D_I_F"}));
    // Ends the sending state of the filter, so the sensitivity below meets a filter that the
    // amplifier has confirmed.
    ASSERT_EQ(amp_->ApplySetAcknowledge(kDaisy, kC1, Bstr("A_F").get(), TRUE), S_OK);

    // A sensitivity sent on an integrator module resets the filter, which must go again.
    SetSensitivity(kC1, 1e-12, u"C/G");
    port_.TakeLines();
    TakeEvents();
    ASSERT_EQ(Param(kC1, kTransducerSensitivity)->Send(), S_OK);
    // The units follow the number as extra text in the same command, which the recording port
    // marks with a plus sign. The second line switches the filter off.
    EXPECT_EQ(port_.TakeLines(), Lines({"3 1 T_S 1E-12 +C/G", "3 1 A_F A_O"}));
    // The client's filter setting no longer matches the amplifier. As invalidated it can go out
    // with a plain Send, which a parameter in state 0 would answer with S_FALSE.
    EXPECT_EQ(State(Param(kC1, kAuxFilterSetting)), PARAMETER_INVALIDATED);
    EXPECT_EQ(TakeEvents(), Lines({"transducer 1 500", "aux 1 600"}));

    // Booleans go as O and OF, the contrast as a number; amplifier settings to channel 0.
    ASSERT_EQ(Param(kCC1, kInputFloating)->ForceSend(), S_OK);
    ASSERT_EQ(Param(0, kDisplayBackLighting)->ForceSend(), S_OK);
    ASSERT_EQ(Param(0, kDisplayContrast)->ForceSend(), S_OK);
    EXPECT_EQ(port_.TakeLines(), Lines({"3 2 I_F O", "3 0 D_B_L OF", "3 0 D_C 50"}));
}

TEST_F(ParameterTest, IdentityOfEveryParameter) {
    const struct {
        LONG channel;
        LONG dispid;
        const char* keyword;
    } kCases[] = {
        {0, 300, "POL_SUP"}, {0, 301, "D_C"},   {0, 302, "D_B_L"}, {1, 400, "O_F"},
        {1, 401, "O_S"},     {1, 402, "L_F_L"}, {1, 403, "U_F_L"}, {1, 500, "T_S"},
        {1, 502, "SUP"},     {1, 503, "C_L"},   {1, 504, "I_F"},   {1, 505, "LU_V"},
        {1, 506, "A_C"},     {1, 507, "C_I_C"}, {1, 508, "C_I_F"}, {1, 600, "A_F"},
        {1, 703, "M_I_F"},
    };
    // The dispids in the table are plain numbers, so a renumbered constant would show up here. The
    // keywords are the ones used in outgoing lines and looked up again when an acknowledgement
    // arrives, for example SUP for 502.
    for (const auto& c : kCases) {
        Bstr keyword;
        ASSERT_EQ(Param(c.channel, c.dispid)->get_ID(keyword.put()), S_OK);
        EXPECT_EQ(keyword.utf8(), c.keyword);
    }
    // A missing out pointer is reported as E_POINTER instead of being written through.
    EXPECT_EQ(Param(0, 300)->get_ID(nullptr), E_POINTER);
}

} // namespace
} // namespace tq::device_model
