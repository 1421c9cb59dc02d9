/*
 * The objects form a tree that the program walks from FakeRoot down to single parameters, and
 * tests prepare or inspect the same objects through their public members. Commands and value
 * changes go to the shared script under a label that grows with depth, such as "amp 101 ch 2
 * Transducer CableLength", and the script's answer becomes the result. Most commands do nothing
 * further, so a test plays the device's part by setting members and calling the Fire methods. The
 * script is held by reference throughout and must outlive every fake.
 */
#pragma once

// A fake first object model for the program's tests, registered in the process's class table
// under the root's class identifier: ports with amplifiers, channels, transducers and aux
// filters, parameters whose value, state, sends and undos are recorded, and events fired from
// a worker thread. Every call of the program is written to one log; a call named in the
// failing set answers E_FAIL.

#include "device_model/tqzelkad_if.h"
#include "test_support/com_fakes.h"
#include "test_support/fake_class_registration.h"

#include "com/bstr.h"
#include "com/class_factory.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/object.h"
#include "com/ptr.h"
#include "com/safearray.h"
#include "com/variant.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::setup_program::testing {

using tq::com::ComObject;
using tq::com::ConnectionPointContainer;
using tq::com::FanOut;
using tq::com::InterfaceList;

// What the fakes share: the log of calls and the calls that fail ("COM3 PowerOn").
using namespace tq::test_support;
using Script = CallScript;

// Holds two values, each with an optional range. Send, ForceSend and Undo only report to the
// script: they change neither the values nor the state, so a test that wants an effect sets the
// members itself.
class FakeParameter : public FakeDispatch<IParameter> {
public:
    using Interfaces = InterfaceList<IParameter, IDispatch>;
    FakeParameter(Script& script, std::string label) : script_(script), label_(std::move(label)) {}

    // The caller gets its own copy and has to clear it.
    HRESULT get_Value(VARIANT* value) override { return VariantCopy(value, &value_); }
    HRESULT put_Value(VARIANT value) override {
        Variant text;
        // The log holds text, so the value is converted first. VARIANT_ALPHABOOL makes a boolean
        // appear as a word instead of -1 or 0.
        VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR);
        const HRESULT hr = script_.Call(label_, "Value", Utf8FromBstr(text.bstrVal));
        // A scripted failure leaves the old value and type in place, as with a refused change.
        if (SUCCEEDED(hr)) {
            value_ = value;
            // Keeps the type in which the program passed the value, which the text in the log no
            // longer shows.
            valueType = value.vt;
        }
        return hr;
    }
    // The state is written even when the script makes the call fail, so a caller has to go by the
    // result and not by the output.
    HRESULT get_State(LONG* state) override {
        *state = this->state;
        return script_.Call(label_, "State");
    }
    HRESULT Undo() override { return script_.Call(label_, "Undo"); }
    HRESULT get_ID(BSTR*) override { return E_NOTIMPL; }
    HRESULT Send() override { return script_.Call(label_, "Send"); }
    HRESULT get_Value2(VARIANT* value) override { return VariantCopy(value, &value2_); }
    // Works like put_Value but is logged as "Value2", and it does not touch valueType.
    HRESULT put_Value2(VARIANT value) override {
        Variant text;
        VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR);
        const HRESULT hr = script_.Call(label_, "Value2", Utf8FromBstr(text.bstrVal));
        if (SUCCEEDED(hr)) {
            value2_ = value;
        }
        return hr;
    }
    HRESULT get_Range(SAFEARRAY** out) override { return HandOutRange(range, out); }
    HRESULT get_Range2(SAFEARRAY** out) override { return HandOutRange(range2, out); }
    HRESULT ForceSend() override { return script_.Call(label_, "ForceSend"); }
    HRESULT Invalidate() override { return E_NOTIMPL; }
    HRESULT Validate() override { return E_NOTIMPL; }
    HRESULT get_RangeAsVariant(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Range2AsVariant(VARIANT*) override { return E_NOTIMPL; }

    // Set by tests; no method of this class changes it.
    LONG state = PARAMETER_OK;
    VARTYPE valueType = VT_EMPTY;
    Variant value_;
    Variant value2_;
    // The ranges handed out (as copies): an interval has lower bound 0, a list 1.
    struct FakeRange {
        LONG lowerBound = 1;
        std::vector<Variant> elements;
    };
    // Left unset, the getter answers S_OK with a null array, which callers must tell apart from an
    // array without elements.
    std::optional<FakeRange> range;
    std::optional<FakeRange> range2;

private:
    // Builds a new array on each call, which the caller owns and destroys. Changes the caller
    // makes to it do not reach the fake.
    static HRESULT HandOutRange(const std::optional<FakeRange>& source, SAFEARRAY** out) {
        *out = nullptr;
        if (!source) {
            return S_OK;
        }
        *out = SafeArrayCreateVector(VT_VARIANT, source->lowerBound,
                                     static_cast<ULONG>(source->elements.size()));
        for (std::size_t i = 0; i < source->elements.size(); ++i) {
            // Indexes count from the lower bound: three elements with lower bound 1 go to 1, 2 and
            // 3, with lower bound 0 to 0, 1 and 2.
            LONG index = source->lowerBound + static_cast<LONG>(i);
            // SafeArrayPutElement copies the variant it is given. The cast is needed only because
            // its parameter is not const.
            SafeArrayPutElement(*out, &index, const_cast<Variant*>(&source->elements[i]));
        }
        return S_OK;
    }

    Script& script_;
    std::string label_;
};

// The parameters of one owner, by property name, made on first use.
class ParameterSet {
public:
    ParameterSet(Script& script, std::string label) : script_(script), label_(std::move(label)) {}
    // The same name gives the same object each time, so a test can set a value or state before the
    // program asks for the parameter. References stay valid as more are added, since std::map does
    // not move its elements.
    Fake<FakeParameter>& operator[](const std::string& name) {
        auto& parameter = parameters_[name];
        if (!parameter) {
            parameter = MakeFake<FakeParameter>(script_, label_ + " " + name);
        }
        return parameter;
    }
    // An unknown name is not an error: it creates a parameter. A misspelt name therefore shows up
    // only as a parameter that nobody else uses.
    HRESULT Get(const std::string& name, IParameter** out) { return HandOut((*this)[name], out); }

private:
    Script& script_;
    std::string label_;
    std::map<std::string, Fake<FakeParameter>> parameters_;
};

// Shared by the fakes whose only events are those of a parameter owner. FakeChannel does not use
// it, because it needs two event interfaces in a single container.
class FakeOwnerEvents
    : public ConnectionPointContainer<FanOut::StopAtFirstFailure, IParameterOwnerEvents> {
public:
    void FireParameterChanged(LONG dispid) {
        // The lambda captures the dispid by value, so it stays valid even if it runs on another
        // thread.
        FireAt(connectionPoint<IParameterOwnerEvents>(),
               [dispid](IParameterOwnerEvents* sink) { return sink->ParameterChanged(dispid); });
    }
    void FireAllParametersChanged() {
        FireAt(connectionPoint<IParameterOwnerEvents>(),
               [](IParameterOwnerEvents* sink) { return sink->AllParametersChanged(); });
    }
    // Lets a test check that the program has connected, and that it has disconnected again.
    std::size_t OwnerSinks() { return connectionPoint<IParameterOwnerEvents>().sinkCount(); }
};

class FakeTransducer : public FakeDispatch<ITransducer>, public FakeOwnerEvents {
public:
    using Interfaces = InterfaceList<ITransducer, IDispatch, IConnectionPointContainer>;
    // Members are initialised in the order of their declaration: label_ copies the label before
    // parameters takes it by move. Declaring parameters ahead of label_ would leave label_ with a
    // moved-from string.
    FakeTransducer(Script& script, std::string label)
        : script_(script), label_(label), parameters(script, std::move(label)) {}

    HRESULT get_TransducerSensitivity(IParameter** p) override {
        return parameters.Get("TransducerSensitivity", p);
    }
    HRESULT get_Supply(IParameter** p) override { return parameters.Get("Supply", p); }
    HRESULT get_CableLength(IParameter** p) override { return parameters.Get("CableLength", p); }
    HRESULT get_InputFloating(IParameter** p) override {
        return parameters.Get("InputFloating", p);
    }
    HRESULT get_LumivoVoltage(IParameter** p) override {
        return parameters.Get("LumivoVoltage", p);
    }
    HRESULT get_ApplicationCorrection(IParameter** p) override {
        return parameters.Get("ApplicationCorrection", p);
    }
    // The string is newly allocated for each call and belongs to the caller, who frees it.
    HRESULT get_TransducerMode(BSTR* out) override {
        *out = SysAllocStringUtf8(mode);
        return S_OK;
    }
    HRESULT get_Position(BSTR* out) override {
        *out = SysAllocStringUtf8(position);
        return S_OK;
    }
    // Stored without a log entry, so tests check the position member instead of the script.
    HRESULT put_Position(BSTR text) override {
        position = Utf8FromBstr(text);
        return S_OK;
    }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT get_ChargeInjectionCalibrate(IParameter** p) override {
        return parameters.Get("ChargeInjectionCalibrate", p);
    }
    HRESULT get_ChargeInjectionFrequency(IParameter** p) override {
        return parameters.Get("ChargeInjectionFrequency", p);
    }
    // Only logged. The results come from mrDeviation and mrMeasured, which the test fills in
    // itself.
    HRESULT PerformMRTest() override { return script_.Call(label_, "PerformMRTest"); }
    HRESULT get_MRImpulseFrequency(IParameter** p) override {
        return parameters.Get("MRImpulseFrequency", p);
    }
    HRESULT get_MRDeviation(double* out) override {
        *out = mrDeviation;
        return S_OK;
    }
    HRESULT get_MRMeasured(double* out) override {
        *out = mrMeasured;
        return S_OK;
    }

private:
    Script& script_;
    std::string label_;

public:
    ParameterSet parameters;
    std::string mode = "TEDS";
    std::string position;
    double mrDeviation = 0;
    double mrMeasured = 0;
};

class FakeAuxFilter : public FakeDispatch<IAuxFilter>, public FakeOwnerEvents {
public:
    using Interfaces = InterfaceList<IAuxFilter, IDispatch, IConnectionPointContainer>;
    // No label_ is kept here, as none of this class's own methods report to the script; only its
    // parameters do.
    FakeAuxFilter(Script& script, std::string label) : parameters(script, std::move(label)) {}

    HRESULT get_AuxFilter(IParameter** p) override { return parameters.Get("AuxFilter", p); }
    HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }

    ParameterSet parameters;
};

// Both event interfaces sit in one container, so a client finds either of them through the
// channel's single IConnectionPointContainer.
class FakeChannel : public FakeDispatch<IChannel>,
                    public ConnectionPointContainer<FanOut::StopAtFirstFailure, IChannelEvents,
                                                    IParameterOwnerEvents> {
public:
    using Interfaces = InterfaceList<IChannel, IDispatch, IConnectionPointContainer>;
    // The label is not moved, because the transducer and the aux filter extend it after parameters
    // has used it. The number is the 1-based one that get_Number reports.
    FakeChannel(Script& script, const std::string& label, LONG number)
        : parameters(script, label), number_(number),
          transducer(MakeFake<FakeTransducer>(script, label + " Transducer")),
          auxFilter(MakeFake<FakeAuxFilter>(script, label + " AuxFilter")) {}

    HRESULT get_OutputFloating(IParameter** p) override {
        return parameters.Get("OutputFloating", p);
    }
    HRESULT get_OutputSensitivity(IParameter** p) override {
        return parameters.Get("OutputSensitivity", p);
    }
    HRESULT get_LowerFrequencyLimit(IParameter** p) override {
        return parameters.Get("LowerFrequencyLimit", p);
    }
    HRESULT get_UpperFrequencyLimit(IParameter** p) override {
        return parameters.Get("UpperFrequencyLimit", p);
    }
    HRESULT get_Type(BSTR* out) override {
        *out = SysAllocStringUtf8(type);
        return S_OK;
    }
    HRESULT get_Peak(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Overload(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Transducer(ITransducer** out) override { return HandOut(transducer, out); }
    HRESULT get_AuxFilter(IAuxFilter** out) override { return HandOut(auxFilter, out); }
    HRESULT get_TotalGain(double* out) override {
        *out = totalGain;
        return S_OK;
    }
    HRESULT get_Number(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT get_Amplifier(IAmplifier**) override { return E_NOTIMPL; }

    void FirePeak(LONG level) {
        FireAt(connectionPoint<IChannelEvents>(),
               [level](IChannelEvents* sink) { return sink->PeakLevelChanged(level); });
    }
    // The bits reach the sinks unchanged.
    void FireOverload(LONG bits) {
        FireAt(connectionPoint<IChannelEvents>(),
               [bits](IChannelEvents* sink) { return sink->Overload(bits); });
    }
    void FireParameterChanged(LONG dispid) {
        FireAt(connectionPoint<IParameterOwnerEvents>(),
               [dispid](IParameterOwnerEvents* sink) { return sink->ParameterChanged(dispid); });
    }
    // Adds up four connection points: two of the channel, one of its transducer and one of its aux
    // filter. One sink on each gives 4, and 0 means that everything has been disconnected.
    std::size_t Sinks() {
        return connectionPoint<IChannelEvents>().sinkCount() +
               connectionPoint<IParameterOwnerEvents>().sinkCount() + transducer->OwnerSinks() +
               auxFilter->OwnerSinks();
    }

    ParameterSet parameters;
    std::string type = "C1";
    double totalGain = 0;

private:
    LONG number_;

public:
    Fake<FakeTransducer> transducer;
    Fake<FakeAuxFilter> auxFilter;
};

class FakeAmplifier : public FakeDispatch<IAmplifier>, public FakeOwnerEvents {
public:
    using Interfaces = InterfaceList<IAmplifier, IDispatch, IConnectionPointContainer>;
    // parameters is built from label_, so label_ must stay declared before it. Serial 101 with two
    // channels gives the labels "amp 101", "amp 101 ch 1" and "amp 101 ch 2".
    FakeAmplifier(Script& script, LONG serial, LONG daisyChainNumber, LONG channelCount)
        : script_(script), label_("amp " + std::to_string(serial)), parameters(script, label_),
          serial_(serial), daisyChain_(daisyChainNumber) {
        for (LONG k = 1; k <= channelCount; ++k) {
            channels.push_back(
                MakeFake<FakeChannel>(script, label_ + " ch " + std::to_string(k), k));
        }
    }

    HRESULT get_PolarisedSupply(IParameter** p) override {
        return parameters.Get("PolarisedSupply", p);
    }
    HRESULT get_DisplayContrast(IParameter** p) override {
        return parameters.Get("DisplayContrast", p);
    }
    HRESULT get_DisplayBackLighting(IParameter** p) override {
        return parameters.Get("DisplayBackLighting", p);
    }
    HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
    // Numbers start at 1. With four channels and failChannelsFrom = 3, numbers 1 and 2 succeed, 3
    // and 4 answer E_FAIL, and 0 and 5 answer E_INVALIDARG because the range is checked first.
    HRESULT get_Channel(LONG idx, IChannel** out) override {
        if (idx < 1 || idx > static_cast<LONG>(channels.size())) {
            return E_INVALIDARG;
        }
        if (failChannelsFrom != 0 && idx >= failChannelsFrom) {
            return E_FAIL;
        }
        return HandOut(channels[idx - 1], out);
    }
    HRESULT get_Serial(LONG* serial) override {
        *serial = serial_;
        return S_OK;
    }
    // The count is filled in before the script is asked, so a scripted failure still comes with a
    // plausible number that the caller must ignore.
    HRESULT get_NumberOfChannels(LONG* count) override {
        *count = static_cast<LONG>(channels.size());
        return script_.Call(label_, "NumberOfChannels");
    }
    HRESULT SendChangedParameters() override {
        return script_.Call(label_, "SendChangedParameters");
    }
    HRESULT ApplyTranducerID() override { return script_.Call(label_, "ApplyTranducerID"); }
    HRESULT SwitchToZelkaPeakMeter() override {
        return script_.Call(label_, "SwitchToZelkaPeakMeter");
    }
    HRESULT RecallWork() override { return script_.Call(label_, "RecallWork"); }
    HRESULT get_Monitoring(VARIANT_BOOL* on) override {
        *on = monitoring ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The log entry is "on" or "off", and a failing call leaves the flag as it was.
    HRESULT put_Monitoring(VARIANT_BOOL on) override {
        const HRESULT hr = script_.Call(label_, "Monitoring", on ? "on" : "off");
        // Compared with VARIANT_FALSE because VARIANT_TRUE is -1: any value other than zero counts
        // as on.
        monitoring = SUCCEEDED(hr) ? on != VARIANT_FALSE : monitoring;
        return hr;
    }
    HRESULT StoreSetup(LONG setup) override {
        return script_.Call(label_, "StoreSetup", std::to_string(setup));
    }
    // The setup number and the flag are logged as one text: setup 2 with the flag set gives "2
    // true".
    HRESULT RecallSetup(LONG setup, VARIANT_BOOL trans) override {
        return script_.Call(label_, "RecallSetup",
                            std::to_string(setup) + (trans ? " true" : " false"));
    }
    HRESULT RecallFactorySetup(VARIANT_BOOL trans) override {
        return script_.Call(label_, "RecallFactorySetup", trans ? "true" : "false");
    }
    // The source is not part of the log entry, so a test can see that a copy was requested but not
    // from where.
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call(label_, "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call(label_, "CopySetupFromSetupFile");
    }
    HRESULT get_EnumChannels(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_Port(IPort**) override { return E_NOTIMPL; }
    HRESULT get_IsOnline(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_DaisyChainNumber(LONG* number) override {
        *number = daisyChain_;
        return S_OK;
    }
    HRESULT get_TQTypeNo(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TQTypeNo(BSTR) override { return E_NOTIMPL; }

    // Indexed from 0, while the interface counts from 1: channels[0] is channel 1.
    std::vector<Fake<FakeChannel>> channels;
    bool monitoring = false;
    // Channels from this number on cannot be had (0: all can).
    LONG failChannelsFrom = 0;

private:
    Script& script_;
    std::string label_;

public:
    ParameterSet parameters;

private:
    LONG serial_;
    LONG daisyChain_;
};

// Amplifiers are reached by their 1-based place in the chain. Probing and its completion are
// separate, so a test decides what the chain looks like at the moment the program is told.
class FakePort : public FakeDispatch<IPort>,
                 public ConnectionPointContainer<FanOut::StopAtFirstFailure, IPortEvents> {
public:
    using Interfaces = InterfaceList<IPort, IDispatch, IConnectionPointContainer>;
    FakePort(Script& script, LONG number)
        : script_(script), label_("COM" + std::to_string(number)), number_(number) {}

    HRESULT get_Amplifier(LONG idx, IAmplifier** out) override {
        if (idx < 1 || idx > static_cast<LONG>(amplifiers.size())) {
            return E_INVALIDARG;
        }
        return HandOut(amplifiers[idx - 1], out);
    }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = static_cast<LONG>(amplifiers.size());
        return S_OK;
    }
    HRESULT get_Number(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    // Returns without firing anything, whatever the wait flag; the test calls FireProbeCompleted
    // when it wants the probe to end.
    HRESULT Probe(VARIANT_BOOL wait) override {
        return script_.Call(label_, "Probe", wait ? "true" : "false");
    }
    HRESULT SendChangedParameters() override {
        return script_.Call(label_, "SendChangedParameters");
    }
    HRESULT RecallWork() override { return E_NOTIMPL; }
    HRESULT PowerOn(LONG attempts) override {
        // The hook runs before the call is logged and before a scripted failure is returned, so
        // code in it sees a log without this PowerOn.
        if (whilePoweringOn) {
            whilePoweringOn();
        }
        return script_.Call(label_, "PowerOn", std::to_string(attempts));
    }
    HRESULT PowerOff() override { return E_NOTIMPL; }
    HRESULT get_Monitoring(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Monitoring(VARIANT_BOOL on) override {
        return script_.Call(label_, "Monitoring", on ? "on" : "off");
    }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call(label_, "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call(label_, "CopySetupFromSetupFile");
    }

    // Amplifiers numbered along the chain, serials serialBase + 1, + 2 ...
    void SetChain(int count, LONG serialBase, LONG channelsEach = 4) {
        // A second call replaces the chain instead of extending it.
        amplifiers.clear();
        for (int i = 1; i <= count; ++i) {
            // SetChain(3, 100) gives serials 101, 102 and 103 at daisy-chain numbers 1, 2 and 3,
            // with four channels each. No event is fired, so the program learns of the new chain
            // only when it asks.
            amplifiers.push_back(MakeFake<FakeAmplifier>(script_, serialBase + i, i, channelsEach));
        }
    }
    void FireProbeCompleted() {
        FireAt(connectionPoint<IPortEvents>(),
               [](IPortEvents* sink) { return sink->ProbeCompleted(); });
    }
    // Only tells the sinks. The amplifier stays in the list, and get_Amplifier still hands it out.
    void FireOffline(LONG ampNo) {
        FireAt(connectionPoint<IPortEvents>(),
               [ampNo](IPortEvents* sink) { return sink->OnAmplifierOffline(ampNo); });
    }
    std::size_t Sinks() { return connectionPoint<IPortEvents>().sinkCount(); }

    std::vector<Fake<FakeAmplifier>> amplifiers;
    // Runs inside PowerOn, on the caller's thread (the wake-up bursts and their pauses).
    std::function<void()> whilePoweringOn;

private:
    Script& script_;
    std::string label_;
    LONG number_;
};

// Display texts by keyword; a keyword without one translates to itself.
class FakeDictionary : public FakeDispatch<IDictionary> {
public:
    using Interfaces = InterfaceList<IDictionary, IDispatch>;
    // Always succeeds. The result is detached from the local variant, so the caller becomes its
    // owner and clears it.
    HRESULT Translate(BSTR token, VARIANT* value) override {
        const std::string keyword = Utf8FromBstr(token);
        const auto found = texts.find(keyword);
        Variant text(std::string_view(found != texts.end() ? found->second : keyword));
        return text.detach(value);
    }
    std::map<std::string, std::string> texts;
};

// The entry point for the program. Ports appear in it either because a test put them into the map
// or because the program called AddPort.
class FakeRoot : public FakeDispatch<ICondAmpRC> {
public:
    using Interfaces = InterfaceList<ICondAmpRC, IDispatch>;
    explicit FakeRoot(Script& script) : script_(script) {}

    // The request is logged even for a port that does not exist. A scripted failure and an unknown
    // number both answer E_INVALIDARG with a null pointer, so the caller cannot tell them apart.
    HRESULT get_Port(LONG number, IPort** out) override {
        const HRESULT hr = script_.Call("root", "Port", std::to_string(number));
        auto found = ports.find(number);
        if (FAILED(hr) || found == ports.end()) {
            *out = nullptr;
            return E_INVALIDARG;
        }
        return HandOut(found->second, out);
    }
    HRESULT get_NumberOfPorts(LONG*) override { return E_NOTIMPL; }
    HRESULT AddPort(LONG number) override {
        const HRESULT hr = script_.Call("root", "AddPort", std::to_string(number));
        if (FAILED(hr)) {
            return hr;
        }
        // A port that is already there is kept with its amplifiers, so a test can prepare one
        // before the program adds it. S_FALSE still passes SUCCEEDED(); only a comparison with
        // S_OK shows the difference.
        if (ports.count(number) != 0) {
            return S_FALSE;
        }
        // A port made here has no amplifiers until a test calls SetChain on it.
        ports[number] = MakeFake<FakePort>(script_, number);
        return S_OK;
    }
    HRESULT RemovePort(LONG) override { return E_NOTIMPL; }
    HRESULT get_Dictionary(IDictionary** out) override { return HandOut(dictionary, out); }
    HRESULT get_EnumPorts(IUnknown**) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override {
        return script_.Call("root", "SendChangedParameters");
    }
    HRESULT PowerOn(LONG) override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call("root", "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call("root", "CopySetupFromSetupFile");
    }
    HRESULT get_RecoveryFile(ISetupFile**) override { return E_NOTIMPL; }
    HRESULT ShowMessageLog() override { return script_.Call("root", "ShowMessageLog"); }
    HRESULT HookMessageLog(IMessageLog*) override { return E_NOTIMPL; }

    // Keyed by port number: the port under 3 is labelled "COM3" in the log.
    std::map<LONG, Fake<FakePort>> ports;
    Fake<FakeDictionary> dictionary; // none unless a test sets one

private:
    Script& script_;
};

// Registers the class of the root for the lifetime of the object: creations hand out root,
// or fail while it is null.
class FakeRootRegistration : public tq::test_support::FakeClassRegistration<FakeRoot> {
public:
    // The root is taken by value and moved on, so a test that wants to keep adjusting it passes a
    // copy of its own pointer.
    explicit FakeRootRegistration(Fake<FakeRoot> root)
        : FakeClassRegistration(CLSID_TQCondAmpRC, std::move(root)) {}
};

} // namespace tq::setup_program::testing
