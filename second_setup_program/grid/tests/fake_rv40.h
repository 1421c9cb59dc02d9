/*
 * Stands in for the amplifier model so that the grid's cell functions can be tested without a
 * device. Tests set the public fields directly, call the grid, then compare the journal or the
 * fields. Values and undos sent to parameters, and properties put on the amplifier, all land in
 * one journal in call order; reads leave no trace. Methods the tests do not need return E_NOTIMPL,
 * so an unexpected use shows up as a failure.
 */
#pragma once

// A fake sixteen-channel amplifier of the second device model for the grid's tests: its
// parameters hold a value, a display text, a state and a range, and record what the grid
// writes, undoes and reads; a write can be refused with a text.

#include "second_device_model/tqrv40data_if.h"

#include "test_support/com_fakes.h"

#include "com/array_elements.h"
#include "com/bstr.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::second_setup_program::testing {

using rv40data::IAmplifier;
using rv40data::IParameter;
using rv40data::IRv40Amplifier;
using tq::com::InterfaceList;

using tq::test_support::Fake;
using tq::test_support::FakeDispatch;
using tq::test_support::MakeFake;

// VARIANT_ALPHABOOL makes booleans read "True" and "False" instead of "-1" and "0". A value
// without a text form gives "?", so the journal line is still written.
inline std::string TextOfVariant(const VARIANT& value) {
    Variant text;
    if (FAILED(VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR)))
        return "?";
    return Utf8FromBstr(text.bstrVal);
}

// What the grid did to the parameters: "MODE 3 Value MODE_EN", "MUX Undo".
struct Journal {
    // One line for each call, in the order the calls came.
    std::vector<std::string> calls;
};

// Offers ISupportErrorInfo beside the parameter interface, so that a caller can tell that the text
// of a refused write belongs to this object.
class FakeParameter : public FakeDispatch<IParameter>, public ISupportErrorInfo {
public:
    using Interfaces = InterfaceList<IParameter, IDispatch, ISupportErrorInfo>;
    // Keeps a reference to the journal, which must outlive the parameter.
    FakeParameter(Journal& journal, std::string label) : journal_(journal), label_(label) {}

    // VariantCopy clears the target first, so the caller must pass an initialised VARIANT.
    HRESULT get_Value(VARIANT* out) override { return VariantCopy(out, &value); }
    HRESULT put_Value(VARIANT in) override {
        // Recorded before the refusal is looked at, so a refused write counts as a call too.
        journal_.calls.push_back(label_ + " Value " + TextOfVariant(in));
        // A refused write leaves the old value in place and hands over its text as COM error
        // information.
        if (refusal)
            return ReportError(E_INVALIDARG, *refusal, IParameter::iid, "Parameter");
        // Stored exactly as given. Unlike the model, the fake does not turn True into "O", so a
        // test that needs the code afterwards must set it by hand.
        value = Variant(in);
        return S_OK;
    }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Identifier(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ValueText(BSTR* out) override {
        *out = valueText ? SysAllocStringUtf8(*valueText) : nullptr;
        return S_OK;
    }
    HRESULT get_Amplifier(IAmplifier**) override { return E_NOTIMPL; }
    HRESULT get_Channel(LONG*) override { return E_NOTIMPL; }
    HRESULT get_State(rv40data::PARAMETER_STATE_T* out) override {
        *out = state;
        return S_OK;
    }
    // Only notes the call; value and state stay as they were. A test that undoes twice must reset
    // the state itself.
    HRESULT Undo() override {
        journal_.calls.push_back(label_ + " Undo");
        return S_OK;
    }
    HRESULT Send() override { return E_NOTIMPL; }
    // Each call makes a new array with lower bound 1, which the caller must destroy.
    HRESULT get_Range(SAFEARRAY** out) override {
        *out = tq::com::VariantArray(1, range);
        return S_OK;
    }
    HRESULT get_RangeAsVariant(VARIANT*) override { return E_NOTIMPL; }
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IParameter::iid ? S_OK : S_FALSE;
    }

    Variant value;
    std::optional<std::string> valueText; // none: a null text
    rv40data::PARAMETER_STATE_T state = rv40data::PARAMETER_OK;
    std::vector<Variant> range;
    // While set, each put_Value fails with this text.
    std::optional<std::string> refusal;

private:
    Journal& journal_;
    std::string label_;
};

// Per channel the transducer fields and the parameters; MUX and T_O for the amplifier.
class FakeRv40Amplifier : public FakeDispatch<IRv40Amplifier> {
public:
    using Interfaces = InterfaceList<IRv40Amplifier, IAmplifier, IDispatch>;

    // The defaults describe a channel with no identified transducer, type 0, and an aux module
    // whose filter can be set.
    struct Channel {
        Fake<FakeParameter> mode, supply, inputFloating, highPass, auxFilter, gain;
        std::string position, serial, units = "V/g", auxType = "A_F_1";
        double sensitivity = 0.0;
        LONG transducerType = 0;
    };

    FakeRv40Amplifier() {
        // The multiplexer starts as the number 0, so it is on no channel until a test sets one.
        mux = Make("MUX", Variant(0));
        tacho = Make("T_O", Variant(u"OF"));
        // The array counts from 0 and the labels from 1, so channels[0] is recorded as "MODE 1".
        for (std::size_t e = 0; e < channels.size(); ++e) {
            const std::string ch = " " + std::to_string(e + 1);
            Channel& c = channels[e];
            c.mode = Make("MODE" + ch, Variant(u"MODE_EN"));
            c.mode->range = {Variant(u"MODE_DI"), Variant(u"MODE_EN")};
            c.supply = Make("LU_C" + ch, Variant(u"OF"));
            c.supply->range = {Variant(u"O"), Variant(u"OF")};
            c.inputFloating = Make("I_F" + ch, Variant(u"OF"));
            c.inputFloating->range = {Variant(u"O"), Variant(u"OF")};
            c.highPass = Make("L_F_L" + ch, Variant(u"F_1"));
            // Display text and value differ on purpose, which shows whether a cell uses the text
            // or the raw code.
            c.highPass->valueText = "1 Hz";
            c.highPass->range = {Variant(u"F_0_1"), Variant(u"F_1")};
            c.auxFilter = Make("A_F" + ch, Variant(u"A_F_OFF"));
            c.auxFilter->valueText = "Off";
            c.auxFilter->range = {Variant(u"A_F_OFF"), Variant(u"A_F_ON")};
            c.gain = Make("G" + ch, Variant(u"G_1"));
            c.gain->valueText = "0 dB";
            c.gain->range = {Variant(u"G_1"), Variant(u"G_10")};
        }
    }

    // Channels count from 1. Channel 0 or 17 falls outside the array and makes at() throw instead
    // of reaching foreign memory.
    Channel& At(LONG ch) { return channels.at(static_cast<std::size_t>(ch - 1)); }

    HRESULT get_Parameter(BSTR, LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_IsVirtual(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_IsOnline(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Port(rv40data::IPort**) override { return E_NOTIMPL; }
    HRESULT get_NumberInDaisyChain(LONG* out) override {
        *out = number;
        return S_OK;
    }
    HRESULT get_Serial(LONG* out) override {
        *out = serialNumber;
        return S_OK;
    }
    HRESULT get_TypeNumber(BSTR*) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT RecallFactorySetup() override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT CopySetupFromSetupFile(rv40data::ISetupFile*) override { return E_NOTIMPL; }

    // With auxFilter set to null this still succeeds and hands out a null pointer, which is how a
    // channel without an aux filter looks to the grid.
    HRESULT get_AuxFilter(LONG ch, IParameter** out) override {
        return Hand(At(ch).auxFilter, out);
    }
    HRESULT get_AuxFilterType(LONG ch, BSTR* out) override {
        *out = SysAllocStringUtf8(At(ch).auxType);
        return S_OK;
    }
    HRESULT get_LumivoCurrent(LONG ch, IParameter** out) override {
        return Hand(At(ch).supply, out);
    }
    HRESULT get_Mode(LONG ch, IParameter** out) override { return Hand(At(ch).mode, out); }
    HRESULT get_InputFloating(LONG ch, IParameter** out) override {
        return Hand(At(ch).inputFloating, out);
    }
    HRESULT get_LowerFrequencyLimit(LONG ch, IParameter** out) override {
        return Hand(At(ch).highPass, out);
    }
    HRESULT get_Gain(LONG ch, IParameter** out) override { return Hand(At(ch).gain, out); }
    HRESULT get_Mux(IParameter** out) override { return Hand(mux, out); }
    HRESULT get_Tacho(IParameter** out) override { return Hand(tacho, out); }
    HRESULT get_Position(LONG ch, BSTR* out) override {
        *out = SysAllocStringUtf8(At(ch).position);
        return S_OK;
    }
    HRESULT put_Position(LONG ch, BSTR in) override {
        journal.calls.push_back("Position " + std::to_string(ch) + " " + Utf8FromBstr(in));
        At(ch).position = Utf8FromBstr(in);
        return S_OK;
    }
    HRESULT get_TransducerSerial(LONG ch, BSTR* out) override {
        *out = SysAllocStringUtf8(At(ch).serial);
        return S_OK;
    }
    HRESULT get_TransducerType(LONG ch, LONG* out) override {
        *out = At(ch).transducerType;
        return S_OK;
    }
    HRESULT get_TransducerSensitivity(LONG ch, double* out) override {
        *out = At(ch).sensitivity;
        return S_OK;
    }
    HRESULT get_TransducerSensitivityUnits(LONG ch, BSTR* out) override {
        *out = SysAllocStringUtf8(At(ch).units);
        return S_OK;
    }
    // Gives the same text as the filter type, so a test sets auxType once for both.
    HRESULT get_AuxModule(LONG ch, BSTR* out) override { return get_AuxFilterType(ch, out); }
    HRESULT get_Overload(LONG, rv40data::OVERLOAD_T* out) override {
        *out = static_cast<rv40data::OVERLOAD_T>(0);
        return S_OK;
    }
    HRESULT get_FastAccess(LONG* out) override {
        *out = 1;
        return S_OK;
    }
    HRESULT QueryZUDA(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT put_TransducerSensitivity(LONG ch, double in) override {
        // std::to_string writes six decimals, so 0.0025 is recorded as "Sensitivity 2 0.002500".
        journal.calls.push_back("Sensitivity " + std::to_string(ch) + " " + std::to_string(in));
        At(ch).sensitivity = in;
        return S_OK;
    }
    HRESULT put_TransducerSensitivityUnits(LONG ch, BSTR in) override {
        journal.calls.push_back("Units " + std::to_string(ch) + " " + Utf8FromBstr(in));
        At(ch).units = Utf8FromBstr(in);
        return S_OK;
    }
    HRESULT put_TransducerSerial(LONG ch, BSTR in) override {
        journal.calls.push_back("Serial " + std::to_string(ch) + " " + Utf8FromBstr(in));
        At(ch).serial = Utf8FromBstr(in);
        return S_OK;
    }

    // Declared before the parameters and so destroyed after them; they hold a reference to it.
    Journal journal;
    LONG number = 1;
    LONG serialNumber = 12345;
    Fake<FakeParameter> mux, tacho;
    std::array<Channel, 16> channels;

private:
    // Ties the new parameter to this amplifier's journal, which puts all channels' calls into one
    // sequence.
    Fake<FakeParameter> Make(const std::string& label, Variant value) {
        Fake<FakeParameter> parameter = MakeFake<FakeParameter>(journal, label);
        parameter->value = std::move(value);
        return parameter;
    }
    static HRESULT Hand(const Fake<FakeParameter>& parameter, IParameter** out) {
        *out = parameter.get();
        // The caller receives a reference of its own and must release it. Null is passed on
        // without a count.
        if (*out != nullptr)
            (*out)->AddRef();
        return S_OK;
    }
};

} // namespace tq::second_setup_program::testing
