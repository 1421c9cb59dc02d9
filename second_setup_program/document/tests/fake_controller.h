/*
 * Stands in for the device model with plain in-memory objects: the controller owns ports and setup
 * files, these own amplifiers, and an amplifier makes its parameters when they are first asked
 * for. Operations that would act on a device go through the shared script, which logs them and
 * decides their result; a written value is stored only if the script lets the call succeed. Most
 * operations do no more than that, so a test builds the chain with SetChain and fires the events
 * that a real device would cause. Pointers from child to parent are not counted, hence the Detach
 * calls.
 */
#pragma once

// A fake second object model for the program's tests, registered in the process's class table
// under the controller's class identifier: ports with chains of sixteen-channel amplifiers,
// parameters by identifier and channel, setup files, and the controller's events fired from a
// worker thread. Every call of the program is written to one log; a call named in the failing
// set ("COM3 PowerOn") answers E_FAIL.

#include "second_device_model/tqrv40data_if.h"

#include "test_support/com_fakes.h"
#include "test_support/fake_class_registration.h"

#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/object.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tq::second_setup_program::testing {

using namespace tq::rv40data;
using tq::com::ComObject;
using tq::com::ConnectionPointContainer;
using tq::com::FanOut;
using tq::com::InterfaceList;

// The log of calls and the calls that fail, shared by the fakes.
using namespace tq::test_support;
using Script = CallScript;

class FakeAmplifier;

// One parameter: its identifier, channel (0 for the amplifier-wide ones), state and value.
class FakeParameter : public FakeDispatch<IParameter> {
public:
    using Interfaces = InterfaceList<IParameter, IDispatch>;
    // The label names the parameter in the log, for example "amp 1001 G 5". The script is held by
    // reference and the amplifier by a plain pointer, so both must outlive the calls made on the
    // parameter.
    FakeParameter(Script& script, IRv40Amplifier* amplifier, std::string label, std::string id,
                  LONG channel)
        : script_(script), amplifier_(amplifier), label_(std::move(label)), id_(std::move(id)),
          channel_(channel) {}

    // The caller gets a copy of its own and has to clear it.
    HRESULT get_Value(VARIANT* value) override { return VariantCopy(value, &value_); }
    // The text form is made for the log only; value_ keeps the type the caller passed. A call the
    // script fails leaves the old value, and the state is not touched in either case, so a test
    // that needs PARAMETER_CHANGED sets it itself.
    HRESULT put_Value(VARIANT value) override {
        Variant text;
        VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR);
        const HRESULT hr = script_.Call(label_, "Value", Utf8FromBstr(text.bstrVal));
        if (SUCCEEDED(hr)) {
            value_ = value;
        }
        return hr;
    }
    // Name and identifier are the same text in the fake.
    HRESULT get_Name(BSTR* name) override {
        *name = SysAllocStringUtf8(id_);
        return S_OK;
    }
    HRESULT get_Identifier(BSTR* identifier) override {
        *identifier = SysAllocStringUtf8(id_);
        return S_OK;
    }
    // Converts at each call, so the text follows value_ even when a test has assigned it directly.
    // VARIANT_ALPHABOOL turns a boolean into a word and not into -1 or 0. A value that cannot be
    // converted gives an empty text, still with S_OK.
    HRESULT get_ValueText(BSTR* text) override {
        Variant converted;
        VariantChangeType(converted.put(), &value_, VARIANT_ALPHABOOL, VT_BSTR);
        *text = SysAllocStringUtf8(converted.vt == VT_BSTR ? Utf8FromBstr(converted.bstrVal) : "");
        return S_OK;
    }
    HRESULT get_Amplifier(IAmplifier** amplifier) override;
    HRESULT get_Channel(LONG* channel) override {
        *channel = channel_;
        return S_OK;
    }
    // The argument hides the member of the same name, hence this->.
    HRESULT get_State(PARAMETER_STATE_T* state) override {
        *state = this->state.load();
        return S_OK;
    }
    // Undo and Send are only logged: value and state stay as they were, and no event follows.
    HRESULT Undo() override { return script_.Call(label_, "Undo"); }
    HRESULT Send() override { return script_.Call(label_, "Send"); }
    // Success with a null array: the fake offers no list of permitted values.
    HRESULT get_Range(SAFEARRAY** range) override {
        *range = nullptr;
        return S_OK;
    }
    HRESULT get_RangeAsVariant(VARIANT*) override { return E_NOTIMPL; }

    // Atomic because a test sets it directly while another thread may be reading it through
    // get_State.
    std::atomic<PARAMETER_STATE_T> state{PARAMETER_OK};
    Variant value_;

private:
    Script& script_;
    IRv40Amplifier* amplifier_;
    std::string label_;
    std::string id_;
    LONG channel_;
};

// A sixteen-channel amplifier of a port (port set) or of a setup file (port null). Its
// FastAccess is a number of its own, as the model hands out.
class FakeAmplifier : public FakeDispatch<IRv40Amplifier> {
public:
    using Interfaces = InterfaceList<IRv40Amplifier, IAmplifier, IDispatch>;
    // The serial forms the label used in the log, "amp 1001". The FastAccess number is drawn per
    // object, so two amplifiers with the same serial still differ in it.
    FakeAmplifier(Script& script, IPort* port, LONG serial, LONG number)
        : script_(script), port_(port), label_("amp " + std::to_string(serial)), serial_(serial),
          number_(number), fastAccess_(NextFastAccess()) {}

    // The parameter of an identifier on a channel (0: amplifier-wide), made on first use.
    Fake<FakeParameter>& Parameter(const std::string& id, LONG ch) {
        // The lock covers lookup and creation, so two threads asking for the same parameter get
        // one object. The reference returned stays valid after unlocking, because a std::map does
        // not move its entries when others are added.
        std::lock_guard lock(mutex_);
        auto& parameter = parameters_[{id, ch}];
        if (!parameter) {
            parameter = MakeFake<FakeParameter>(
                script_, this, label_ + " " + id + (ch != 0 ? " " + std::to_string(ch) : ""), id,
                ch);
        }
        return parameter;
    }
    // Checks only the channel: 0 to 16 is accepted for every identifier, and an unknown one such
    // as "XYZ" gets a parameter too. Channel 17 gives a null pointer and E_INVALIDARG without
    // creating an entry.
    HRESULT HandOutParameter(const std::string& id, LONG ch, IParameter** out) {
        if (ch < 0 || ch > 16) {
            *out = nullptr;
            return E_INVALIDARG;
        }
        return HandOut(Parameter(id, ch).get(), out);
    }

    // IAmplifier
    HRESULT get_Parameter(BSTR ID, LONG ch, IParameter** parameter) override {
        return HandOutParameter(Utf8FromBstr(ID), ch, parameter);
    }
    HRESULT get_IsVirtual(VARIANT_BOOL* isVirtual) override {
        *isVirtual = VARIANT_FALSE;
        return S_OK;
    }
    // Reads the public flag, which a test may switch to let the amplifier appear offline.
    HRESULT get_IsOnline(VARIANT_BOOL* online) override {
        *online = this->online ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The pointer is null for a setup file's amplifier and after Detach.
    HRESULT get_Port(IPort** port) override { return HandOut(port_.load(), port); }
    HRESULT get_NumberInDaisyChain(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    HRESULT get_Serial(LONG* serial) override {
        *serial = serial_;
        return S_OK;
    }
    HRESULT get_TypeNumber(BSTR* typeNumber) override {
        *typeNumber = SysAllocStringUtf8("TQRv40");
        return S_OK;
    }
    HRESULT SendChangedParameters() override {
        return script_.Call(label_, "SendChangedParameters");
    }
    HRESULT RecallFactorySetup() override { return script_.Call(label_, "RecallFactorySetup"); }
    // The source is ignored: the copy is logged, but no parameter or text of this amplifier
    // changes. The same holds for the copy operations of the port and the controller.
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call(label_, "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call(label_, "CopySetupFromSetupFile");
    }

    // IRv40Amplifier
    HRESULT get_AuxFilter(LONG ch, IParameter** p) override {
        return HandOutParameter("A_F", ch, p);
    }
    // Answers the same text as get_AuxModule, so setting auxModule in a test changes both.
    HRESULT get_AuxFilterType(LONG ch, BSTR* type) override { return Text(ch, auxModule, type); }
    HRESULT get_LumivoCurrent(LONG ch, IParameter** p) override {
        return HandOutParameter("LU_C", ch, p);
    }
    HRESULT get_Mode(LONG ch, IParameter** p) override { return HandOutParameter("MODE", ch, p); }
    HRESULT get_InputFloating(LONG ch, IParameter** p) override {
        return HandOutParameter("I_F", ch, p);
    }
    HRESULT get_LowerFrequencyLimit(LONG ch, IParameter** p) override {
        return HandOutParameter("L_F_L", ch, p);
    }
    HRESULT get_Gain(LONG ch, IParameter** p) override { return HandOutParameter("G", ch, p); }
    // Mux and tacho exist once per amplifier and are therefore kept under channel 0.
    HRESULT get_Mux(IParameter** p) override { return HandOutParameter("MUX", 0, p); }
    HRESULT get_Tacho(IParameter** p) override { return HandOutParameter("T_O", 0, p); }
    HRESULT get_Position(LONG ch, BSTR* out) override { return Text(ch, position, out); }
    HRESULT put_Position(LONG ch, BSTR text) override {
        return Store(ch, position, text, "Position");
    }
    HRESULT get_TransducerSerial(LONG ch, BSTR* out) override {
        return Text(ch, transducerSerial, out);
    }
    HRESULT get_TransducerType(LONG ch, LONG* type) override {
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        *type = transducerType[Entry(ch)];
        return S_OK;
    }
    HRESULT get_TransducerSensitivity(LONG ch, double* sensitivity) override {
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        *sensitivity = this->sensitivity[Entry(ch)];
        return S_OK;
    }
    HRESULT get_TransducerSensitivityUnits(LONG ch, BSTR* out) override {
        return Text(ch, units, out);
    }
    HRESULT get_AuxModule(LONG ch, BSTR* out) override { return Text(ch, auxModule, out); }
    // Reports no overload on a valid channel, whatever FireOverload has sent before: the fake
    // delivers overloads through the event alone.
    HRESULT get_Overload(LONG ch, OVERLOAD_T* overload) override {
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        *overload = OVERLOAD_T{0};
        return S_OK;
    }
    HRESULT get_FastAccess(LONG* access) override {
        *access = fastAccess_;
        return S_OK;
    }
    // Starts nothing: it logs the request and answers zudaCount, or 0 if the script fails the
    // call. The completions that a caller then waits for must be fired by the test with
    // FireZUDACompleted.
    HRESULT QueryZUDA(LONG ch, LONG* no_ch) override {
        *no_ch = 0;
        const HRESULT hr = script_.Call(label_, "QueryZUDA", std::to_string(ch));
        if (SUCCEEDED(hr)) {
            *no_ch = zudaCount;
        }
        return hr;
    }
    // The log entry holds the channel but not the value, unlike the text properties, which log
    // both. A channel outside 1 to 16 is refused before the script is asked and so leaves no
    // entry.
    HRESULT put_TransducerSensitivity(LONG ch, double value) override {
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        const HRESULT hr = script_.Call(label_, "TransducerSensitivity", std::to_string(ch));
        if (SUCCEEDED(hr)) {
            sensitivity[Entry(ch)] = value;
        }
        return hr;
    }
    HRESULT put_TransducerSensitivityUnits(LONG ch, BSTR text) override {
        return Store(ch, units, text, "TransducerSensitivityUnits");
    }
    HRESULT put_TransducerSerial(LONG ch, BSTR text) override {
        return Store(ch, transducerSerial, text, "TransducerSerial");
    }

    LONG FastAccess() const { return fastAccess_; }
    // The amplifier leaves its port (a rescan replaced it, or it belongs to a file now).
    void Detach() { port_ = nullptr; }

    // What QueryZUDA answers: the channels whose identification it started.
    LONG zudaCount = 16;
    bool online = true;
    // These arrays are indexed by channel - 1. A test may fill them directly, which leaves no
    // trace in the log.
    std::array<std::string, 16> position{};
    std::array<std::string, 16> transducerSerial{};
    std::array<std::string, 16> units{};
    std::array<std::string, 16> auxModule{};
    std::array<LONG, 16> transducerType{};
    std::array<double, 16> sensitivity{};

private:
    // One counter serves all amplifiers of the process, starting at 1001, so no two share a
    // number. The value depends on how many were made before; a test should read it with
    // FastAccess() and not expect a fixed one.
    static LONG NextFastAccess() {
        static std::atomic<LONG> last{1000};
        return ++last;
    }
    static bool Valid(LONG ch) { return ch >= 1 && ch <= 16; }
    // Call it only after Valid: channel 1 gives 0 and 16 gives 15, but channel 0 would wrap to a
    // huge index.
    static std::size_t Entry(LONG ch) { return static_cast<std::size_t>(ch - 1); }
    // Common getter of the per-channel texts. The output is cleared first, so a refused channel
    // leaves the caller with null and not with an old pointer.
    HRESULT Text(LONG ch, const std::array<std::string, 16>& values, BSTR* out) {
        *out = nullptr;
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        *out = SysAllocStringUtf8(values[Entry(ch)]);
        return S_OK;
    }
    // Common setter of the per-channel texts: check the channel, log, then store. Writing "abc" to
    // channel 2 logs the argument "2 abc"; if the script fails the call, the old text stays and
    // the caller gets the script's result.
    HRESULT Store(LONG ch, std::array<std::string, 16>& values, BSTR text, const char* what) {
        if (!Valid(ch)) {
            return E_INVALIDARG;
        }
        const std::string value = Utf8FromBstr(text);
        const HRESULT hr = script_.Call(label_, what, std::to_string(ch) + " " + value);
        if (SUCCEEDED(hr)) {
            values[Entry(ch)] = value;
        }
        return hr;
    }

    Script& script_;
    // Not counted, since the port owns the amplifier and a counted pointer back would keep both
    // alive. Atomic, so that Detach may run while another thread is in get_Port.
    std::atomic<IPort*> port_;
    std::string label_;
    LONG serial_;
    LONG number_;
    const LONG fastAccess_;
    // Guards parameters_ only, not the public arrays above.
    std::mutex mutex_;
    // Keyed by identifier and channel, so "T_O" on channel 0 and "T_O" on channel 3 are two
    // separate parameters, each with its own state and value.
    std::map<std::pair<std::string, LONG>, Fake<FakeParameter>> parameters_;
};

// Hands the amplifier out through its base interface. The stored pointer is not counted, so this
// may be called only while the amplifier lives.
inline HRESULT FakeParameter::get_Amplifier(IAmplifier** amplifier) {
    return HandOut(static_cast<IAmplifier*>(amplifier_), amplifier);
}

// A port with its chain. A fresh one has no amplifiers until SetChain is called; in the log it
// appears as "COM3" for number 3.
class FakePort : public FakeDispatch<IPort> {
public:
    using Interfaces = InterfaceList<IPort, IAmplifierCollection, IDispatch>;
    FakePort(Script& script, LONG number)
        : script_(script), label_("COM" + std::to_string(number)), number_(number) {}
    // The program may still hold references to amplifiers when the port goes; clearing their back
    // pointers keeps get_Port from handing out a destroyed port.
    ~FakePort() {
        for (auto& amplifier : amplifiers) {
            amplifier->Detach();
        }
    }

    // Indices count from 1: index 1 is amplifiers[0], while 0 and anything above the size are
    // refused with a null output.
    HRESULT get_Amplifier(LONG idx, IAmplifier** out) override {
        *out = nullptr;
        if (idx < 1 || idx > static_cast<LONG>(amplifiers.size())) {
            return E_INVALIDARG;
        }
        return HandOut(static_cast<IAmplifier*>(amplifiers[idx - 1].get()), out);
    }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = static_cast<LONG>(amplifiers.size());
        return S_OK;
    }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_Controller(IController**) override { return E_NOTIMPL; }
    HRESULT get_PortNumber(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    HRESULT Disconnect() override { return script_.Call(label_, "Disconnect"); }
    // Only logged. The chain stays as it is and no event comes by itself; the test follows up with
    // FirePortHasConnected or FireProbeCompleted.
    HRESULT Probe(VARIANT_BOOL wait) override {
        return script_.Call(label_, "Probe", wait ? "true" : "false");
    }
    // The hook runs before the call is logged, so whatever it causes stands ahead of the PowerOn
    // entry. It also runs when the script is set to fail PowerOn.
    HRESULT PowerOn(SHORT count) override {
        if (whilePoweringOn) {
            whilePoweringOn();
        }
        return script_.Call(label_, "PowerOn", std::to_string(count));
    }
    HRESULT PowerOff() override { return script_.Call(label_, "PowerOff"); }
    HRESULT SendChangedParameters() override {
        return script_.Call(label_, "SendChangedParameters");
    }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call(label_, "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call(label_, "CopySetupFromSetupFile");
    }

    // A new chain: amplifiers numbered 1, 2, ... along it, serials serialBase + 1, + 2, ...;
    // the amplifiers of the chain before leave the port.
    void SetChain(int count, LONG serialBase) {
        // Detach has to come before clear: clear drops only the port's own references, and an
        // amplifier held elsewhere would otherwise go on naming this port.
        for (auto& amplifier : amplifiers) {
            amplifier->Detach();
        }
        amplifiers.clear();
        for (int i = 1; i <= count; ++i) {
            // SetChain(2, 1000) makes serial 1001 as number 1 and serial 1002 as number 2.
            amplifiers.push_back(MakeFake<FakeAmplifier>(script_, this, serialBase + i, i));
        }
    }
    // Counts from 1 along the chain. A number outside it throws std::out_of_range, and so does 0,
    // whose index wraps to a huge value.
    FakeAmplifier& Amp(std::size_t number) { return *amplifiers.at(number - 1); }

    std::vector<Fake<FakeAmplifier>> amplifiers;
    // Runs inside PowerOn, on the caller's thread (the wake-up bursts and their pauses).
    std::function<void()> whilePoweringOn;

private:
    Script& script_;
    std::string label_;
    LONG number_;
};

// A setup file's amplifiers (no port).
class FakeSetupFile : public FakeDispatch<ISetupFile> {
public:
    using Interfaces = InterfaceList<ISetupFile, IAmplifierCollection, IDispatch>;
    // All setup files log under the one name "file", so the log does not tell two of them apart.
    explicit FakeSetupFile(Script& script) : script_(script) {}

    HRESULT get_Amplifier(LONG idx, IAmplifier** out) override {
        *out = nullptr;
        if (idx < 1 || idx > static_cast<LONG>(amplifiers.size())) {
            return E_INVALIDARG;
        }
        return HandOut(static_cast<IAmplifier*>(amplifiers[idx - 1].get()), out);
    }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = static_cast<LONG>(amplifiers.size());
        return S_OK;
    }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_IsDirty(VARIANT_BOOL* dirty) override {
        *dirty = VARIANT_FALSE;
        return S_OK;
    }
    // From here to Save the operations are only logged. Load in particular brings in no
    // amplifiers; a test supplies the contents with AddSerial.
    HRESULT InitNew() override { return script_.Call("file", "InitNew"); }
    HRESULT AddAmplifier(IAmplifier*) override { return script_.Call("file", "AddAmplifier"); }
    HRESULT AddPort(IPort*) override { return script_.Call("file", "AddPort"); }
    HRESULT Remove(LONG serial) override {
        return script_.Call("file", "Remove", std::to_string(serial));
    }
    HRESULT Load(BSTR name) override { return script_.Call("file", "Load", Utf8FromBstr(name)); }
    HRESULT Save(BSTR name) override { return script_.Call("file", "Save", Utf8FromBstr(name)); }

    // Fills the file without a log entry, unlike AddAmplifier. The amplifier has no port, and its
    // number in the chain is 0.
    void AddSerial(LONG serial) {
        amplifiers.push_back(MakeFake<FakeAmplifier>(script_, nullptr, serial, 0));
    }

    std::vector<Fake<FakeAmplifier>> amplifiers;

private:
    Script& script_;
};

// The root of the fake model and the source of its events. It keeps what it hands out in public
// containers, so a test can reach the very objects the program works with.
class FakeController : public FakeDispatch<IController>,
                       public ConnectionPointContainer<FanOut::CallAll, IControllerEvents> {
public:
    using Interfaces = InterfaceList<IController, IDispatch, IConnectionPointContainer>;
    explicit FakeController(Script& script) : script_(script) {}

    // The index is the port's number, not its position: a single port COM3 is found under 3 and
    // not under 1. A missing port and a failure set in the script both answer E_INVALIDARG, and
    // either way the call is logged.
    HRESULT get_Port(LONG idx, IPort** port) override {
        *port = nullptr;
        const HRESULT hr = script_.Call("controller", "Port", std::to_string(idx));
        const auto found = ports.find(idx);
        if (FAILED(hr) || found == ports.end()) {
            return E_INVALIDARG;
        }
        return HandOut(static_cast<IPort*>(found->second.get()), port);
    }
    HRESULT get_NumberOfPorts(LONG* count) override {
        *count = static_cast<LONG>(ports.size());
        return S_OK;
    }
    // A second connection to the same number is logged and then fails with E_FAIL, leaving the
    // existing port untouched. A new port starts with an empty chain, and no event is fired for
    // it.
    HRESULT ConnectPort(LONG number, IPort** port) override {
        *port = nullptr;
        const HRESULT hr = script_.Call("controller", "ConnectPort", std::to_string(number));
        if (FAILED(hr)) {
            return hr;
        }
        if (ports.count(number) != 0) {
            return E_FAIL;
        }
        auto& made = ports[number];
        made = MakeFake<FakePort>(script_, number);
        return HandOut(static_cast<IPort*>(made.get()), port);
    }
    HRESULT get_EnumPorts(IUnknown**) override { return E_NOTIMPL; }
    // The file stays in setupFiles after the program has released it, so a test can fill it or
    // inspect it through setupFiles.back().
    HRESULT CreateSetupFile(ISetupFile** setupFile) override {
        *setupFile = nullptr;
        const HRESULT hr = script_.Call("controller", "CreateSetupFile");
        if (FAILED(hr)) {
            return hr;
        }
        setupFiles.push_back(MakeFake<FakeSetupFile>(script_));
        return HandOut(static_cast<ISetupFile*>(setupFiles.back().get()), setupFile);
    }
    HRESULT ShowMessageLog() override { return script_.Call("controller", "ShowMessageLog"); }
    HRESULT SendChangedParameters() override {
        return script_.Call("controller", "SendChangedParameters");
    }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        return script_.Call("controller", "CopySetupFromAmplifier");
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        return script_.Call("controller", "CopySetupFromSetupFile");
    }
    // The value is turned into text first and then looked up, so a number 3 and a string "3" find
    // the same entry. With texts["3"] = "ten" both give "ten"; without that entry both give "3".
    HRESULT TranslateID(VARIANT ID, BSTR* text) override {
        Variant converted;
        VariantChangeType(converted.put(), &ID, VARIANT_ALPHABOOL, VT_BSTR);
        const std::string code = converted.vt == VT_BSTR ? Utf8FromBstr(converted.bstrVal) : "";
        const auto found = texts.find(code);
        *text = SysAllocStringUtf8(found != texts.end() ? found->second : code);
        return S_OK;
    }

    // Throws std::out_of_range for a number that has not been connected.
    FakePort& Port(LONG number) { return *ports.at(number); }

    // The events, each fired on a worker thread.
    void FireParameterChanged(IParameter* par) {
        // The lambda carries the bare pointer to the worker thread, so the caller must keep the
        // object alive until the event has been handled. This applies to the other events as well.
        Fire([par](IControllerEvents* sink) { return sink->OnParameterChanged(par); });
    }
    void FireAllParametersChanged(IAmplifier* amp) {
        Fire([amp](IControllerEvents* sink) { return sink->OnAllParametersChanged(amp); });
    }
    void FireOverload(IAmplifier* amp, LONG ch, LONG bits) {
        Fire([amp, ch, bits](IControllerEvents* sink) {
            return sink->OnOverload(amp, ch, static_cast<OVERLOAD_T>(bits));
        });
    }
    // The change is a plain LONG, so a test can send numbers such as 0 and 6 as they are and see
    // how the program treats them.
    void FireAmplifierChanged(IAmplifier* amp, LONG ch, LONG change) {
        Fire([amp, ch, change](IControllerEvents* sink) {
            return sink->OnAmplifierChanged(amp, ch, static_cast<AMPLIFIER_CHANGE_T>(change));
        });
    }
    void FirePortHasConnected(IPort* port) {
        Fire([port](IControllerEvents* sink) { return sink->OnPortHasConnected(port); });
    }
    void FireProbeCompleted(IPort* port) {
        Fire([port](IControllerEvents* sink) { return sink->OnProbeCompleted(port); });
    }
    void FireZUDACompleted(IAmplifier* amp, LONG ch) {
        Fire(
            [amp, ch](IControllerEvents* sink) { return sink->OnAmplifierZUDACompleted(amp, ch); });
    }
    void FireAmplifierOff(IAmplifier* amp) {
        Fire([amp](IControllerEvents* sink) { return sink->OnAmplifierOff(amp); });
    }
    // The number of event sinks connected at the moment, by which a test can tell whether the
    // program has subscribed or let go.
    std::size_t Sinks() { return connectionPoint<IControllerEvents>().sinkCount(); }

    // Keyed by port number; an entry is made by ConnectPort and owns its port.
    std::map<LONG, Fake<FakePort>> ports;
    std::vector<Fake<FakeSetupFile>> setupFiles;
    // Display texts of value codes; a code without one is its own text.
    std::map<std::string, std::string> texts;
    // What the last event's fan-out returned.
    HRESULT lastFireResult = S_OK;

private:
    // Common path of the events: on a worker thread the connection point runs the call for its
    // connected sinks, and the combined result goes to lastFireResult, overwriting that of the
    // event before.
    template <class Call>
    void Fire(Call call) {
        FireOnWorker(
            [this, call] { lastFireResult = connectionPoint<IControllerEvents>().fire(call); });
    }

    Script& script_;
};

// Registers the controller's class for the lifetime of the object: creations hand out the
// controller, or fail while it is null.
class FakeControllerRegistration : public tq::test_support::FakeClassRegistration<FakeController> {
public:
    // Takes over the reference passed in and binds it to the controller's class identifier.
    explicit FakeControllerRegistration(Fake<FakeController> controller)
        : FakeClassRegistration(CLSID_TQController, std::move(controller)) {}
};

} // namespace tq::second_setup_program::testing
