// The parameter object against a recording owner: writes, undo, send, ranges and texts.

#include "method_guard.h"
#include "parameter.h"
#include "test_objects.h"

#include "com/bstr.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/safearray.h"
#include "test_support/comma_locale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tq::rv40data {
namespace {

using testing::LastError;

// One SendCommand call as the owner received it. The keyword is converted to UTF-8 so that tests
// can compare it with plain literals.
struct Command {
    LONG channel;
    std::string keyword;
    Variant value;
};

// The amplifier as a parameter sees it: counts references, records commands and events.
class RecordingOwner final : public testing::CountingOwner, public ParameterOwner {
public:
    bool IsOnline() override { return online; }
    // The command is recorded before the result is returned, so a refused command appears in
    // commands as well.
    HRESULT SendCommand(LONG channel, BSTR keyword, const VARIANT& value) override {
        commands.push_back({channel, Utf8FromBstr(keyword), Variant(value)});
        return refusal;
    }
    // Reads the state back from inside the callback, so statesSeen holds what a listener sees at
    // the moment of the event, entry for entry with events. A parameter must therefore set its new
    // state before it fires.
    void ParameterChanged(IParameter* parameter) override {
        events.push_back(parameter);
        PARAMETER_STATE_T state{};
        parameter->get_State(&state);
        statesSeen.push_back(state);
    }
    // The out pointer is cleared before the failure is returned, as COM expects of a failing
    // getter.
    HRESULT GetAmplifier(IAmplifier** amplifier) override {
        *amplifier = nullptr;
        return E_NOINTERFACE;
    }

    bool online = true;
    // What SendCommand answers. Any failure code here plays an engine that turns the command down
    // at once, unlike CommandCompleted(false), which reports a failure after the send.
    HRESULT refusal = S_OK;
    std::vector<Command> commands;
    // Plain pointers without a reference, kept for counting and comparing. They dangle once the
    // parameter of a test is gone, so they must not be followed later.
    std::vector<IParameter*> events;
    std::vector<PARAMETER_STATE_T> statesSeen;
};

using ParameterObject = tq::com::EmbeddedObject<Parameter>;

class Rv40ParameterTest : public ::testing::Test {
protected:
    // The fixture's owner serves both as the object whose references are counted and as the
    // ParameterOwner. The parameters are locals of the test bodies, so they are destroyed before
    // it.
    std::unique_ptr<ParameterObject> Make(DescriptorRow row, LONG channel = 1) {
        return std::make_unique<ParameterObject>(&owner, owner, Descriptor(row), channel);
    }
    // A parameter in step with value (state OK, no unsent change), its events forgotten.
    std::unique_ptr<ParameterObject> InStep(DescriptorRow row, const Variant& value) {
        auto p = Make(row);
        // The value is taken through sending to a successful completion, which makes it the value
        // in step, the one a later Undo returns to. A bare SetValue would not confirm it.
        p->SetValue(value, false, OutOfRange::Refuse);
        p->SetSending();
        p->CommandCompleted(true);
        // Comes last because the steps above may record events, and tests compare the recorded
        // lists exactly.
        Forget();
        return p;
    }
    // Clears the three lists together, so events and statesSeen stay parallel. The online flag and
    // the refusal keep their values.
    void Forget() {
        owner.events.clear();
        owner.statesSeen.clear();
        owner.commands.clear();
    }
    // Turns the stored value into text for comparison. Booleans and empty values are handled
    // before the conversion so that they get names of their own. The number 3 and the string "3"
    // both give "3", so a test that cares about the type must check vt itself.
    static std::string Text(IParameter* p) {
        Variant value;
        EXPECT_EQ(p->get_Value(&value), S_OK);
        if (value.vt == VT_BOOL) {
            return value.boolVal != 0 ? "true" : "false";
        }
        if (value.vt == VT_EMPTY) {
            return "(empty)";
        }
        if (value.changeType(VT_BSTR) != S_OK) {
            return "?";
        }
        return (value.vt == VT_BSTR ? "" : "?") + Utf8FromBstr(value.bstrVal);
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    static PARAMETER_STATE_T State(IParameter* p) {
        PARAMETER_STATE_T state{};
        EXPECT_EQ(p->get_State(&state), S_OK);
        return state;
    }
    RecordingOwner owner;
};

struct WriteCase {
    const char* name;
    DescriptorRow row;
    Variant value;
    HRESULT result;
    const char* stored; // the value read back after the write
    // Checked apart from the text, since "3" is the text of both a VT_I4 and a VT_BSTR.
    VARTYPE storedType;
};

// Switch parameters turn booleans and the exact words "True" and "False" into their codes "O" and
// "OF". The multiplexer keeps the type it was given: 3 stays VT_I4, "3" stays VT_BSTR and false
// stays VT_BOOL. It takes 0 and false but refuses 17, true and the word "False". Codes are
// compared with regard to case, so "g_10" is refused.
TEST_F(Rv40ParameterTest, WritesOfAParameterInItsFirstState) {
    const WriteCase cases[] = {
        {"boolean true", DescriptorRow::LumivoCurrent, Variant(true), S_OK, "O", VT_BSTR},
        {"boolean false", DescriptorRow::TachoOutput, Variant(false), S_OK, "OF", VT_BSTR},
        {"True", DescriptorRow::InputFloating, Variant("True"), S_OK, "O", VT_BSTR},
        {"False", DescriptorRow::LumivoCurrent, Variant("False"), S_OK, "OF", VT_BSTR},
        {"lower-case true", DescriptorRow::LumivoCurrent, Variant("true"), E_INVALIDARG, "(empty)",
         VT_EMPTY},
        {"gain code", DescriptorRow::GainA, Variant("G_31_6"), S_OK, "G_31_6", VT_BSTR},
        {"gain of the other model", DescriptorRow::GainB, Variant("G_31_6"), E_INVALIDARG,
         "(empty)", VT_EMPTY},
        {"code in another case", DescriptorRow::GainA, Variant("g_10"), E_INVALIDARG, "(empty)",
         VT_EMPTY},
        {"MUX 3", DescriptorRow::Multiplex, Variant(std::int32_t{3}), S_OK, "3", VT_I4},
        {"MUX \"3\"", DescriptorRow::Multiplex, Variant("3"), S_OK, "3", VT_BSTR},
        {"MUX 0", DescriptorRow::Multiplex, Variant(std::int32_t{0}), S_OK, "0", VT_I4},
        {"MUX false", DescriptorRow::Multiplex, Variant(false), S_OK, "false", VT_BOOL},
        {"MUX 17", DescriptorRow::Multiplex, Variant(std::int32_t{17}), E_INVALIDARG, "(empty)",
         VT_EMPTY},
        {"MUX true", DescriptorRow::Multiplex, Variant(true), E_INVALIDARG, "(empty)", VT_EMPTY},
        {"MUX False", DescriptorRow::Multiplex, Variant("False"), E_INVALIDARG, "(empty)",
         VT_EMPTY},
        {"mode of model B", DescriptorRow::ModeB, Variant("MODE_EN"), E_INVALIDARG, "(empty)",
         VT_EMPTY},
        {"aux filter without module", DescriptorRow::AuxFilterNone, Variant("A_O"), E_INVALIDARG,
         "(empty)", VT_EMPTY},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the events of the case before, so that the count below belongs to this write
        // alone.
        Forget();
        auto p = Make(c.row);
        EXPECT_EQ(p->put_Value(c.value), c.result);
        EXPECT_EQ(Text(p.get()), c.stored);
        Variant value;
        p->get_Value(&value);
        EXPECT_EQ(value.vt, c.storedType);
        const bool accepted = c.result == S_OK;
        // A refused write leaves a new parameter at OK and empty, while an accepted one differs
        // from the empty start and so counts as changed.
        EXPECT_EQ(State(p.get()), accepted ? PARAMETER_CHANGED : PARAMETER_OK);
        EXPECT_EQ(owner.events.size(), accepted ? 1u : 0u);
        if (!accepted) {
            auto [description, source] = LastError();
            EXPECT_EQ(source, "PutValue");
            // Either text passes, because the table mixes parameters that have values with some
            // that have none to choose from. The test does not pin which row gives which text.
            EXPECT_THAT(description, ::testing::AnyOf("The value is not one of the parameter's "
                                                      "values.",
                                                      "This parameter cannot be changed on this "
                                                      "amplifier."));
        }
    }
}

// With OutOfRange::Skip an unsuitable value is dropped without an exception, an event or a change.
// Through put_Value the same "MODE_EN" on ModeB fails with E_INVALIDARG.
TEST_F(Rv40ParameterTest, CopiesAndLoadsSkipValuesOutsideTheRangeSilently) {
    auto p = Make(DescriptorRow::ModeB);
    EXPECT_NO_THROW(p->SetValue(Variant("MODE_EN"), true, OutOfRange::Skip));
    auto gain = Make(DescriptorRow::GainB);
    EXPECT_NO_THROW(gain->SetValue(Variant("G_100"), true, OutOfRange::Skip));
    EXPECT_EQ(Text(p.get()), "(empty)");
    EXPECT_EQ(Text(gain.get()), "(empty)");
    EXPECT_TRUE(owner.events.empty());
}

// The state follows from comparison with the value in step. From G_1, writing G_10 gives CHANGED,
// and writing G_1 again gives OK without any send. Each of the two writes fires once.
TEST_F(Rv40ParameterTest, RoundTripBackToTheValueInStepEndsOkWithTwoEvents) {
    auto p = InStep(DescriptorRow::GainA, Variant("G_1"));
    ASSERT_EQ(State(p.get()), PARAMETER_OK);
    EXPECT_EQ(p->put_Value(Variant("G_10")), S_OK);
    EXPECT_EQ(State(p.get()), PARAMETER_CHANGED);
    EXPECT_EQ(p->put_Value(Variant("G_1")), S_OK);
    EXPECT_EQ(State(p.get()), PARAMETER_OK);
    EXPECT_EQ(Text(p.get()), "G_1");
    EXPECT_THAT(owner.statesSeen, ::testing::ElementsAre(PARAMETER_CHANGED, PARAMETER_OK));
    for (IParameter* fired : owner.events) {
        // Compared as IParameter pointers, since the address of an interface within an object can
        // differ from the address of the object.
        EXPECT_EQ(fired, static_cast<IParameter*>(p.get()));
    }
    // Nothing to send now.
    EXPECT_EQ(p->Send(), S_OK);
    // Send succeeds with nothing to do, so the missing command is what shows that the round trip
    // left no unsent change.
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(Rv40ParameterTest, TheSameValueAgainChangesNothing) {
    auto p = InStep(DescriptorRow::Multiplex, Variant(std::int32_t{3}));
    // The string "3" equals the stored number 3, so a write that differs just in type neither
    // fires nor marks a change.
    EXPECT_EQ(p->put_Value(Variant("3")), S_OK);
    EXPECT_EQ(p->put_Value(Variant(std::int32_t{3})), S_OK);
    EXPECT_EQ(State(p.get()), PARAMETER_OK);
    EXPECT_TRUE(owner.events.empty());
    // Another new value keeps the first one as the one to undo to.
    EXPECT_EQ(p->put_Value(Variant(std::int32_t{4})), S_OK);
    EXPECT_EQ(p->put_Value(Variant(std::int32_t{5})), S_OK);
    // The values went 3, 4, 5. Undo goes back to 3, the value in step, and not to the 4 written in
    // between.
    EXPECT_EQ(p->Undo(), S_OK);
    EXPECT_EQ(Text(p.get()), "3");
}

TEST_F(Rv40ParameterTest, AWriteWhileSendingFailsAndChangesNothing) {
    auto p = Make(DescriptorRow::GainA);
    ASSERT_EQ(p->put_Value(Variant("G_10")), S_OK);
    ASSERT_EQ(p->Send(), S_OK);
    // The first write and the send have fired already. Without this the check for no events would
    // fail on them.
    Forget();
    EXPECT_EQ(p->put_Value(Variant("G_100")), E_FAIL);
    EXPECT_EQ(LastError(), (std::pair<std::string, std::string>{
                               "Cannot change parameter while sending", "PutValue"}));
    EXPECT_EQ(Text(p.get()), "G_10");
    EXPECT_EQ(State(p.get()), PARAMETER_SENDING);
    EXPECT_TRUE(owner.events.empty());
}

// Brings a parameter into each state: value "G_10", the value before it "G_1".
struct UndoCase {
    const char* name;
    // The state the parameter is brought to before Undo is called; the field after is the state
    // expected once it has returned.
    PARAMETER_STATE_T state;
    HRESULT result;
    // Null where Undo succeeds, and then the error information is not looked at.
    const char* message;
    const char* value;
    PARAMETER_STATE_T after;
    std::size_t events;
};

// Undo of an unsent change ends in OK, because G_1 is still what was last confirmed. After a
// failed command the value also returns to G_1, but the state becomes INVALIDATED, so the
// parameter still counts as one to send.
TEST_F(Rv40ParameterTest, UndoByState) {
    const UndoCase cases[] = {
        {"ok", PARAMETER_OK, S_OK, nullptr, "G_10", PARAMETER_OK, 0},
        {"changed", PARAMETER_CHANGED, S_OK, nullptr, "G_1", PARAMETER_OK, 1},
        {"sending", PARAMETER_SENDING, E_FAIL, "Cannot undo parameter while sending.", "G_10",
         PARAMETER_SENDING, 0},
        {"error", PARAMETER_ERROR, S_OK, nullptr, "G_1", PARAMETER_INVALIDATED, 1},
        {"invalidated", PARAMETER_INVALIDATED, S_OK, nullptr, "G_1", PARAMETER_INVALIDATED, 1},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = InStep(DescriptorRow::GainA, Variant("G_1"));
        // Leaves each case in CHANGED, which is why PARAMETER_CHANGED needs no branch of its own
        // below.
        ASSERT_EQ(p->put_Value(Variant("G_10")), S_OK);
        switch (c.state) {
        case PARAMETER_OK:
            // Completion makes G_10 the value in step, so the Undo that follows succeeds, changes
            // nothing and fires nothing.
            p->SetSending();
            p->CommandCompleted(true);
            break;
        case PARAMETER_SENDING:
            ASSERT_EQ(p->Send(), S_OK);
            break;
        case PARAMETER_ERROR:
            ASSERT_EQ(p->Send(), S_OK);
            p->CommandCompleted(false);
            break;
        case PARAMETER_INVALIDATED:
            // INVALIDATED is reached by undoing after a failed command. Writing G_10 then does not
            // turn the state to CHANGED, and Undo still finds G_1.
            ASSERT_EQ(p->Send(), S_OK);
            p->CommandCompleted(false);
            ASSERT_EQ(p->Undo(), S_OK);
            ASSERT_EQ(p->put_Value(Variant("G_10")), S_OK);
            break;
        default:
            break;
        }
        // Makes sure the setup reached the intended state, so that a failure further down is about
        // Undo itself.
        ASSERT_EQ(State(p.get()), c.state);
        Forget();
        EXPECT_EQ(p->Undo(), c.result);
        if (c.message != nullptr) {
            EXPECT_EQ(LastError(), (std::pair<std::string, std::string>{c.message, "Undo"}));
        }
        EXPECT_EQ(Text(p.get()), c.value);
        EXPECT_EQ(State(p.get()), c.after);
        EXPECT_EQ(owner.events.size(), c.events);
    }
}

// The restored "OF" equals the last confirmed value, yet it must go out again: after a refused
// command the state INVALIDATED, and not a difference in value, makes Send act.
TEST_F(Rv40ParameterTest, UndoAfterARefusedCommandSendsTheRestoredValueAgain) {
    auto p = InStep(DescriptorRow::LumivoCurrent, Variant("OF"));
    ASSERT_EQ(p->put_Value(Variant(true)), S_OK);
    ASSERT_EQ(p->Send(), S_OK);
    p->CommandCompleted(false);
    ASSERT_EQ(p->Undo(), S_OK);
    ASSERT_EQ(State(p.get()), PARAMETER_INVALIDATED);
    Forget();
    ASSERT_EQ(p->Send(), S_OK);
    // The refused command was forgotten above, so this one entry is the resend.
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].keyword, "LU_C");
    EXPECT_EQ(Utf8FromBstr(owner.commands[0].value.bstrVal), "OF");
    EXPECT_EQ(State(p.get()), PARAMETER_SENDING);
}

TEST_F(Rv40ParameterTest, SendIsRefusedOfflineFirstAndSendsOnlyWhatChanged) {
    owner.online = false;
    auto p = Make(DescriptorRow::GainA, 7);
    // The online check comes before the question whether anything changed, so even an untouched
    // parameter fails here. Back online, the same call returns S_OK and sends nothing.
    EXPECT_EQ(p->Send(), E_FAIL);
    EXPECT_EQ(LastError(), (std::pair<std::string, std::string>{
                               "Amplifier is offline. Cannot send parameter.", "Send"}));
    owner.online = true;
    EXPECT_EQ(p->Send(), S_OK);
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_TRUE(owner.events.empty());

    ASSERT_EQ(p->put_Value(Variant("G_3_16")), S_OK);
    owner.online = false;
    EXPECT_EQ(p->Send(), E_FAIL);
    // Failing offline keeps the change pending, and the same value can be sent once the owner is
    // online.
    EXPECT_EQ(State(p.get()), PARAMETER_CHANGED);
    owner.online = true;
    Forget();
    EXPECT_EQ(p->Send(), S_OK);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].channel, 7);
    EXPECT_EQ(owner.commands[0].keyword, "G");
    EXPECT_EQ(Utf8FromBstr(owner.commands[0].value.bstrVal), "G_3_16");
    // Send fires one event, with the state already at SENDING. The move to OK waits for
    // CommandCompleted.
    EXPECT_THAT(owner.statesSeen, ::testing::ElementsAre(PARAMETER_SENDING));
    p->CommandCompleted(true);
    EXPECT_EQ(State(p.get()), PARAMETER_OK);
}

// For the mode the chosen value picks the keyword: MODE_EN goes out as "EN" and MODE_DI as "DI",
// each with a string value of length zero.
TEST_F(Rv40ParameterTest, ModeIsSentAsItsOwnKeywordWithAnEmptyValue) {
    const std::pair<const char*, const char*> cases[] = {{"MODE_EN", "EN"}, {"MODE_DI", "DI"}};
    for (const auto& [value, keyword] : cases) {
        SCOPED_TRACE(value);
        Forget();
        auto p = Make(DescriptorRow::ModeA, 16);
        ASSERT_EQ(p->put_Value(Variant(value)), S_OK);
        ASSERT_EQ(p->Send(), S_OK);
        ASSERT_EQ(owner.commands.size(), 1u);
        EXPECT_EQ(owner.commands[0].channel, 16);
        EXPECT_EQ(owner.commands[0].keyword, keyword);
        EXPECT_EQ(owner.commands[0].value.vt, VT_BSTR);
        // SysStringLen gives 0 for a null BSTR as well as for an empty one, so both forms pass.
        EXPECT_EQ(SysStringLen(owner.commands[0].value.bstrVal), 0u);
    }
}

// The stored value stays a boolean, as the table of writes shows, and the conversion to the number
// 0 takes place when the command is made.
TEST_F(Rv40ParameterTest, TheMultiplexerOffGoesOutAsZero) {
    auto p = InStep(DescriptorRow::Multiplex, Variant(std::int32_t{4}));
    ASSERT_EQ(p->put_Value(Variant(false)), S_OK);
    ASSERT_EQ(p->Send(), S_OK);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].channel, 1);
    EXPECT_EQ(owner.commands[0].keyword, "MUX");
    EXPECT_EQ(owner.commands[0].value.vt, VT_I4);
    EXPECT_EQ(owner.commands[0].value.lVal, 0);
}

TEST_F(Rv40ParameterTest, AnEngineRefusalRestoresTheStateFiresAndFails) {
    auto p = InStep(DescriptorRow::GainA, Variant("G_1"));
    ASSERT_EQ(p->put_Value(Variant("G_100")), S_OK);
    Forget();
    owner.refusal = E_INVALIDARG;
    // The owner's own error code comes back from Send rather than a general E_FAIL.
    EXPECT_EQ(p->Send(), E_INVALIDARG);
    EXPECT_EQ(LastError().second, "Send");
    EXPECT_EQ(State(p.get()), PARAMETER_CHANGED);
    EXPECT_EQ(Text(p.get()), "G_100");
    // Exactly one event, and the state is already back at CHANGED when it fires, so no listener is
    // told of SENDING for a command that was turned down.
    EXPECT_THAT(owner.statesSeen, ::testing::ElementsAre(PARAMETER_CHANGED));
    // Not left sending: it can be changed, undone and sent again.
    EXPECT_EQ(p->Undo(), S_OK);
    EXPECT_EQ(Text(p.get()), "G_1");
    owner.refusal = S_OK;
    ASSERT_EQ(p->put_Value(Variant("G_10")), S_OK);
    EXPECT_EQ(p->Send(), S_OK);
    EXPECT_EQ(State(p.get()), PARAMETER_SENDING);
}

TEST_F(Rv40ParameterTest, DescriptionRangeAndTexts) {
    auto p = Make(DescriptorRow::GainB, 12);
    Bstr name;
    Bstr identifier;
    ASSERT_EQ(p->get_Name(name.put()), S_OK);
    ASSERT_EQ(p->get_Identifier(identifier.put()), S_OK);
    EXPECT_EQ(name.utf8(), "Gain");
    EXPECT_EQ(identifier.utf8(), "G");
    LONG channel = 0;
    ASSERT_EQ(p->get_Channel(&channel), S_OK);
    EXPECT_EQ(channel, 12);

    Bstr text;
    // An empty value has an empty text and is not an error. Once a value is set, the text is the
    // display form "20 dB" and not the code "G_10".
    ASSERT_EQ(p->get_ValueText(text.put()), S_OK);
    EXPECT_EQ(text.utf8(), "");
    ASSERT_EQ(p->put_Value(Variant("G_10")), S_OK);
    ASSERT_EQ(p->get_ValueText(text.put()), S_OK);
    EXPECT_EQ(text.utf8(), "20 dB");

    SAFEARRAY* range = nullptr;
    ASSERT_EQ(p->get_Range(&range), S_OK);
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(range, 1, &lower);
    SafeArrayGetUBound(range, 1, &upper);
    // The array counts from 1, so index 2 below is the last of the two gain values.
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    Variant element;
    LONG index = 2;
    // SafeArrayGetElement copies the element, so the Variant has its own string and does not
    // depend on the array destroyed below.
    ASSERT_EQ(SafeArrayGetElement(range, &index, &element), S_OK);
    EXPECT_EQ(Utf8FromBstr(element.bstrVal), "G_10");
    SafeArrayDestroy(range);

    Variant asVariant;
    ASSERT_EQ(p->get_RangeAsVariant(&asVariant), S_OK);
    EXPECT_EQ(asVariant.vt, VT_ARRAY | VT_VARIANT);

    auto empty = Make(DescriptorRow::ModeB);
    ASSERT_EQ(empty->get_Range(&range), S_OK);
    SafeArrayGetLBound(range, 1, &lower);
    SafeArrayGetUBound(range, 1, &upper);
    // A parameter without values gives an array of zero elements, not a null pointer, so callers
    // can ask for its bounds as usual.
    EXPECT_EQ(upper - lower + 1, 0);
    SafeArrayDestroy(range);

    // Out pointers first.
    EXPECT_EQ(p->get_Range(nullptr), E_POINTER);
    EXPECT_EQ(p->get_ValueText(nullptr), E_POINTER);
    EXPECT_EQ(p->get_Value(nullptr), E_POINTER);
    EXPECT_EQ(p->get_Amplifier(nullptr), E_POINTER);
    // Its references are its amplifier's.
    p->AddRef();
    // The count goes from 1 to 2 and back on the owner, although two parameters are alive at this
    // point.
    EXPECT_EQ(owner.references, 2u);
    p->Release();
    EXPECT_EQ(owner.references, 1u);
    // Declared after p, so its reference is released while the parameter still exists.
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(p->QueryInterface(IID_ISupportErrorInfo, support.putVoid()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IParameter), S_OK);
}

TEST_F(Rv40ParameterTest, ValuesCompareInTheCLocale) {
    tq::test_support::CommaLocale comma;
    if (auto reason = comma.enter()) {
        // Without a locale that uses a decimal comma the test would prove nothing, so it is
        // skipped with the reason.
        GTEST_SKIP() << *reason;
    }
    auto p = InStep(DescriptorRow::Multiplex, Variant(std::int32_t{16}));
    // "16.0" is the number 16 here, not 160 or no number.
    EXPECT_EQ(p->put_Value(Variant("16.0")), S_OK);
    EXPECT_TRUE(owner.events.empty());
    // A double is accepted when its number is in the range. 2.0 differs from 16 and so marks a
    // change, and its text is "2" without a decimal part.
    EXPECT_EQ(p->put_Value(Variant(2.0)), S_OK);
    EXPECT_EQ(State(p.get()), PARAMETER_CHANGED);
    Bstr text;
    ASSERT_EQ(p->get_ValueText(text.put()), S_OK);
    EXPECT_EQ(text.utf8(), "2");
}

} // namespace
} // namespace tq::rv40data
