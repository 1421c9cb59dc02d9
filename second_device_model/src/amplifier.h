#pragma once

#include "amplifier_sink.h"
#include "dispatch_tables.h"
#include "parameter.h"
#include "parameter_owner.h"

#include "second_serial_link/rv40_records.h"

#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40data {

class AmplifierRv40;

// The server's own hold on an amplifier (a port's chain, a lookup in flight): it keeps the
// object in memory without counting as a client's reference, so it never keeps the owner
// alive and is never handed back at detach.
class AmplifierRef {
public:
    AmplifierRef() = default;
    explicit AmplifierRef(AmplifierRv40* amplifier);
    AmplifierRef(const AmplifierRef& other);
    AmplifierRef(AmplifierRef&& other) noexcept;
    AmplifierRef& operator=(AmplifierRef other) noexcept;
    ~AmplifierRef();

    AmplifierRv40* operator->() const noexcept { return amplifier_; }
    AmplifierRv40& operator*() const noexcept { return *amplifier_; }
    AmplifierRv40* get() const noexcept { return amplifier_; }
    explicit operator bool() const noexcept { return amplifier_ != nullptr; }

private:
    AmplifierRv40* amplifier_ = nullptr;
};

// One sixteen-channel amplifier. Its references are its own; while it is attached to its
// owner each of them is also one on the owner's counted object (the controller), so a client
// holding an amplifier keeps the whole model alive. Detached, it hands those back and lives
// by its own count (and the server's holds).
//
// Threads: client calls and the engine's worker reach it at once. One lock covers its fields
// (owner, online flag, transducer data, overload flags); each parameter has its own. No lock
// is held while a client sink, the owner or the engine is called.
class AmplifierRv40 final : public tq::com::DispatchImpl<IRv40Amplifier, kIRv40AmplifierTable>,
                            public ISupportErrorInfo,
                            public IPersistXML,
                            public ParameterOwner {
public:
    using Interfaces = tq::com::InterfaceList<IRv40Amplifier, IAmplifier, IDispatch,
                                              ISupportErrorInfo, IPersistXML>;
    static constexpr int kChannels = tq::rv40::kMaxChannels;

    // An amplifier found by a probe, attached to sink (whose references are counted on
    // countedOwner), number in daisy chain number. An unknown type text raises ModelError.
    static AmplifierRef FromProbe(AmplifierSink& sink, IUnknown* countedOwner, LONG number,
                                  const tq::rv40::tAmplifierInfo& info,
                                  const tq::rv40::tConfiguration& configuration);

    // An amplifier of a setup file (number 0, offline, no port) with the serial, model, aux
    // modules and values of source, taken without events; raises what fails.
    static AmplifierRef ForFile(AmplifierSink& sink, IUnknown* countedOwner,
                                IRv40Amplifier& source);
    // An amplifier of a setup file read from an "amplifier" element: the element is checked
    // whole before any value is taken, and a fault raises ModelError with its reason.
    static AmplifierRef FromXml(AmplifierSink& sink, IUnknown* countedOwner,
                                const tq::xml::XmlElement& element);

    AmplifierRv40(const AmplifierRv40&) = delete;
    AmplifierRv40& operator=(const AmplifierRv40&) = delete;

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IAmplifier
    HRESULT get_Parameter(BSTR ID, LONG ch, IParameter** parameter) override;
    HRESULT get_IsVirtual(VARIANT_BOOL* isVirtual) override;
    HRESULT get_IsOnline(VARIANT_BOOL* online) override;
    HRESULT get_Port(IPort** port) override;
    HRESULT get_NumberInDaisyChain(LONG* number) override;
    HRESULT get_Serial(LONG* serial) override;
    HRESULT get_TypeNumber(BSTR* typeNumber) override;
    HRESULT SendChangedParameters() override;
    HRESULT RecallFactorySetup() override;
    HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) override;

    // IRv40Amplifier
    HRESULT get_AuxFilter(LONG ch, IParameter** parameter) override;
    HRESULT get_AuxFilterType(LONG ch, BSTR* type) override;
    HRESULT get_LumivoCurrent(LONG ch, IParameter** parameter) override;
    HRESULT get_Mode(LONG ch, IParameter** parameter) override;
    HRESULT get_InputFloating(LONG ch, IParameter** parameter) override;
    HRESULT get_LowerFrequencyLimit(LONG ch, IParameter** parameter) override;
    HRESULT get_Gain(LONG ch, IParameter** parameter) override;
    HRESULT get_Mux(IParameter** parameter) override;
    HRESULT get_Tacho(IParameter** parameter) override;
    HRESULT get_Position(LONG ch, BSTR* position) override;
    HRESULT put_Position(LONG ch, BSTR position) override;
    HRESULT get_TransducerSerial(LONG ch, BSTR* serial) override;
    HRESULT get_TransducerType(LONG ch, LONG* type) override;
    HRESULT get_TransducerSensitivity(LONG ch, double* sensitivity) override;
    HRESULT get_TransducerSensitivityUnits(LONG ch, BSTR* units) override;
    HRESULT get_AuxModule(LONG ch, BSTR* module) override;
    HRESULT get_Overload(LONG ch, OVERLOAD_T* overload) override;
    HRESULT get_FastAccess(LONG* access) override;
    HRESULT QueryZUDA(LONG ch, LONG* no_ch) override;
    HRESULT put_TransducerSensitivity(LONG ch, double sensitivity) override;
    HRESULT put_TransducerSensitivityUnits(LONG ch, BSTR units) override;
    HRESULT put_TransducerSerial(LONG ch, BSTR serial) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML: the "amplifier" element of a setup file
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;

    // ParameterOwner
    bool IsOnline() override;
    HRESULT SendCommand(LONG channel, BSTR keyword, const VARIANT& value) override;
    void ParameterChanged(IParameter* parameter) override;
    HRESULT GetAmplifier(IAmplifier** amplifier) override;

    // The engine's reports for this amplifier, on the worker thread; each raises ModelError
    // or ComError for what fails.
    void CommandCompleted(LONG channel, std::u16string_view keyword, bool accepted);
    // The answer records of one query (left to the caller to free).
    void QueryCompleted(const tq::rv40::tQueryAnswer* answers, LONG count);
    // A query of an identification step failed: the channels it was for end their
    // identification (so a client counting them is never left waiting).
    void IdentificationFailed(LONG channel, std::u16string_view keyword);
    void OverloadChanged(LONG voltageMask, LONG signalMask);
    // Off the chain (error 910): offline, OnAmplifierOff, then detached.
    void SetOffline(ULONG* owed);
    // The owner lets go: online cleared, the owner severed and the references on it handed
    // back; with no reference left the amplifier goes with the last hold. With owed, the
    // references are added there for the caller to release on the owner's counted object
    // when it no longer needs the owner (a callback of the engine: the last of them may end
    // the whole model).
    void Detach(ULONG* owed = nullptr);

    LONG Number();

    // The server's holds (AmplifierRef).
    void Hold() noexcept;
    void Unhold() noexcept;

private:
    using ParameterObject = tq::com::EmbeddedObject<Parameter>;
    using Row = std::array<std::unique_ptr<ParameterObject>, kChannels>;

    struct Transducer {
        std::u16string position;
        std::uint32_t type = 0;
        std::u16string serial;
        double sensitivity = 0.0;
        std::u16string units;
    };

    // The owner while attached, with a reference on its counted object for the call.
    struct OwnerCall {
        AmplifierSink* sink = nullptr;
        ComPtr<IUnknown> counted;
        explicit operator bool() const noexcept { return sink != nullptr; }
    };

    AmplifierRv40(AmplifierSink& sink, IUnknown* countedOwner, LONG number, LONG serial, int model,
                  std::array<std::u16string, kChannels> auxModules);
    ~AmplifierRv40();

    void BuildParameters();
    std::unique_ptr<ParameterObject> MakeParameter(std::size_t row, LONG channel);
    OwnerCall Owner();
    // The parameter of a member at entry (0-15), null where the channel has none.
    Parameter* ParameterAt(ParameterMember member, std::size_t entry);
    Row& RowOf(ParameterMember member);
    HRESULT HandOutParameter(Parameter* parameter, IParameter** out);
    HRESULT ChannelParameter(LONG ch, Row& row, IParameter** out);
    void SendChannelParameters(Row& row);
    // Sends a command through the owner; offline, or the engine's refusal, raises.
    void Command(LONG channel, std::u16string_view keyword, const VARIANT& value);
    void Query(LONG channel, std::u16string_view keyword);
    void Log(LONG channel, std::string_view text);
    void FireZudaCompleted(LONG channel);
    void FireChanged(LONG channel, AMPLIFIER_CHANGE_T change);
    bool ValueIs(Row& row, std::size_t entry, std::u16string_view code);
    void ClearTransducer(std::size_t entry, bool position);
    template <class F>
    HRESULT Write(const char* method, LONG ch, F&& change);
    void ApplyParameterAnswer(std::u16string_view keyword, LONG channel, const VARIANT& value,
                              bool readBack, std::vector<Parameter*>& changed);
    void DeleteIfUnused(std::unique_lock<std::mutex>& lock);
    void ReadXml(const tq::xml::XmlElement& element);
    // The per-channel parameters of an element of a setup file's channel; none for another.
    Row* ChannelRow(std::string_view tag);
    void WriteXml(tq::xml::XmlElement& parent);

    const LONG serial_;
    const int model_; // 0 TQRv40 (A), 1 TQRv40B
    const LONG fastAccess_;
    const std::array<std::u16string, kChannels> auxModules_;

    Row auxFilter_;
    Row lumivoCurrent_;
    Row inputFloating_;
    Row lowerFrequencyLimit_;
    Row gain_;
    Row mode_;
    std::unique_ptr<ParameterObject> mux_;
    std::unique_ptr<ParameterObject> tacho_;

    std::mutex mutex_; // everything below
    AmplifierSink* sink_;
    IUnknown* countedOwner_;
    LONG number_;
    bool online_;
    ULONG references_ = 0; // the clients' (each one also on the owner while attached)
    ULONG unmirrored_ = 0; // of those, taken in an engine callback: not on the owner
    ULONG holds_ = 0;      // the server's
    std::array<Transducer, kChannels> transducers_;
    std::array<bool, kChannels> voltageOverload_{};
    std::array<bool, kChannels> signalOverload_{};
};

// Marks the calling thread as inside one of the engine's callbacks to a port. There the
// port and its controller stay until the callback returns (closing the port waits for it),
// so an amplifier calls its owner without a reference of its own: taking one could revive a
// controller whose last reference a client has just let go.
class EngineCallbackScope {
public:
    EngineCallbackScope() noexcept;
    ~EngineCallbackScope();
    EngineCallbackScope(const EngineCallbackScope&) = delete;
    EngineCallbackScope& operator=(const EngineCallbackScope&) = delete;
};

// A client's channel number, 1-16; another raises ModelError "Invalid channel".
void CheckChannel(LONG ch);

// A model from an amplifier's type text: 0 for "TQRv40" and "TQRv40A", 1 for "TQRv40B";
// another text raises ModelError.
int ModelOfType(std::u16string_view type);

} // namespace tq::rv40data
