/*
 * Declares the contract between the object model and its clients: abstract interfaces, their
 * identities and the names for creating objects, with no implementation. A client creates the
 * root, adds a port and probes it, then walks from port to amplifier to channel to transducer or
 * auxiliary filter. Every path ends at an IParameter, where a value is changed first and sent
 * afterwards, either alone or together with all changes below a higher object. Clients call
 * through the virtual tables, so the order of members is as binding as their signatures and GUIDs.
 */
#pragma once

// The interfaces of the first family's device object model (TQZelkaD), with
// their identities and those of its classes. Clients include this one header.
//
// Dual interfaces derive from IDispatch and answer by name through Invoke
// too; the event interfaces and the persistence interfaces derive from
// IUnknown. Properties are get_X / put_X members, methods carry their name.

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/result.h"
#include "com/safearray.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "interfaces/persist_xml.h"
#include "message_log/message_log_if.h"

// Declared ahead because the interfaces refer to each other in both directions: a port hands out
// amplifiers, and an amplifier hands back its port.
struct IPort;
struct IAmplifier;
struct IChannel;
struct ITransducer;
struct IAuxFilter;
struct IParameter;
struct IDictionary;
struct ISetupFile;

// Being inline, the constants in this header can be included in many source files and still have
// one definition.
inline constexpr GUID LIBID_TQZELKADLib = MakeGuid("674878A8-34FD-44DF-916A-513E2238F435");

// Change states of a parameter.
enum PARAMETER_STATE_T : LONG {
    // The numbers are part of the contract: get_State returns them as a plain LONG, and clients
    // compare with them or index tables by them. A value that is put and sent normally goes from
    // CHANGED through SENDING to OK, or to ERROR if the amplifier refuses it.
    PARAMETER_OK = 0,
    PARAMETER_CHANGED = 1,
    PARAMETER_SENDING = 2,
    PARAMETER_ERROR = 3,
    PARAMETER_INVALIDATED = 4,
    PARAMETER_OUT_OF_BOUNDS = 5,
};

// The root object: the ports in use, the dictionary and the message log.
struct ICondAmpRC : IDispatch {
    // Each interface carries its identity as a member, so templates can find it from the type
    // alone. The IID constants near the end of the header are copies of these.
    static constexpr IID iid = MakeGuid("01C864A1-76DB-4B10-9781-4DE5CE798F3F");
    // The index is the port number given to AddPort, not a position: after AddPort(7) the port is
    // fetched with 7, even if it is the only one.
    virtual HRESULT get_Port(LONG idx, IPort** port) = 0;
    virtual HRESULT get_NumberOfPorts(LONG* count) = 0;
    virtual HRESULT AddPort(LONG portNumber) = 0;
    virtual HRESULT RemovePort(LONG portNumber) = 0;
    virtual HRESULT get_Dictionary(IDictionary** dictionary) = 0;
    // The enumerator comes as a bare IUnknown, so the caller queries it for the enumeration
    // interface it wants.
    virtual HRESULT get_EnumPorts(IUnknown** enumerator) = 0;
    virtual HRESULT SendChangedParameters() = 0;
    // Wakes the amplifiers. On a single port the same call goes directly before Probe, so that the
    // chain can answer.
    virtual HRESULT PowerOn(LONG numberOfAttempts) = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) = 0;
    virtual HRESULT get_RecoveryFile(ISetupFile** setupFile) = 0;
    virtual HRESULT ShowMessageLog() = 0;
    // The root calls the log from then on, so a log that does not count its references must live
    // until the root has let go of it.
    virtual HRESULT HookMessageLog(IMessageLog* msglog) = 0;

protected:
    // Protected and not virtual: a client cannot delete an object through an interface pointer and
    // has to call Release. The other interfaces do the same.
    ~ICondAmpRC() = default;
};

// One serial port and the daisy chain of amplifiers on it.
struct IPort : IDispatch {
    static constexpr IID iid = MakeGuid("560E2883-CF4E-4507-95CF-356E5049D89C");
    // The index is the place in the daisy chain, starting at 1. As with each interface pointer
    // returned here, the caller receives a reference and must release it.
    virtual HRESULT get_Amplifier(LONG idx, IAmplifier** amplifier) = 0;
    // Meaningful after a probe, which is what finds the amplifiers; valid indexes then run from 1
    // to this count.
    virtual HRESULT get_NumberOfAmplifiers(LONG* count) = 0;
    virtual HRESULT get_Number(LONG* number) = 0;
    // Through Invoke the argument may be left out (false).
    virtual HRESULT Probe(VARIANT_BOOL waitForCompletion) = 0;
    // Sends the changes of the whole chain. The same method on an amplifier, channel, transducer
    // or filter narrows this to the changes below that object.
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT RecallWork() = 0;
    virtual HRESULT PowerOn(LONG numberOfAttempts) = 0;
    virtual HRESULT PowerOff() = 0;
    virtual HRESULT get_Monitoring(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Monitoring(VARIANT_BOOL on) = 0;
    virtual HRESULT get_EnumAmplifiers(IUnknown** enumerator) = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) = 0;

protected:
    ~IPort() = default;
};

// One amplifier, live on a port or stored in a setup file.
struct IAmplifier : IDispatch {
    static constexpr IID iid = MakeGuid("BAE6F05B-6E5E-4FFD-8794-3E8C370BD66B");
    // Settings are handed out as parameter objects, not as values. The caller reads Value from the
    // parameter and can also ask for its state and its allowed range.
    virtual HRESULT get_PolarisedSupply(IParameter** parameter) = 0;
    virtual HRESULT get_DisplayContrast(IParameter** parameter) = 0;
    virtual HRESULT get_DisplayBackLighting(IParameter** parameter) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    // Channels are numbered from 1 up to NumberOfChannels.
    virtual HRESULT get_Channel(LONG idx, IChannel** channel) = 0;
    virtual HRESULT get_Serial(LONG* serial) = 0;
    virtual HRESULT get_NumberOfChannels(LONG* count) = 0;
    virtual HRESULT SendChangedParameters() = 0;
    // The spelling is part of the contract, because clients that go through IDispatch find the
    // method by this very name.
    virtual HRESULT ApplyTranducerID() = 0;
    virtual HRESULT SwitchToZelkaPeakMeter() = 0;
    virtual HRESULT RecallWork() = 0;
    virtual HRESULT get_Monitoring(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Monitoring(VARIANT_BOOL on) = 0;
    virtual HRESULT StoreSetup(LONG setup) = 0;
    virtual HRESULT RecallSetup(LONG setup, VARIANT_BOOL includingTrans) = 0;
    virtual HRESULT RecallFactorySetup(VARIANT_BOOL includingTrans) = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) = 0;
    virtual HRESULT get_EnumChannels(IUnknown** enumerator) = 0;
    virtual HRESULT get_Port(IPort** port) = 0;
    // True is VARIANT_TRUE, which is -1, so test against VARIANT_FALSE and never against 1.
    virtual HRESULT get_IsOnline(VARIANT_BOOL* online) = 0;
    // The number to pass to the port's get_Amplifier to reach this amplifier again.
    virtual HRESULT get_DaisyChainNumber(LONG* number) = 0;
    virtual HRESULT get_TQTypeNo(BSTR* typeNo) = 0;
    virtual HRESULT put_TQTypeNo(BSTR typeNo) = 0;

protected:
    ~IAmplifier() = default;
};

// One channel of an amplifier. What can be set comes as a parameter object, what is measured or
// fixed as a plain value, and the transducer and the filter as objects of their own.
struct IChannel : IDispatch {
    static constexpr IID iid = MakeGuid("E94C284E-1E0A-4D91-AEB7-EEB18FC0C890");
    virtual HRESULT get_OutputFloating(IParameter** parameter) = 0;
    virtual HRESULT get_OutputSensitivity(IParameter** parameter) = 0;
    virtual HRESULT get_LowerFrequencyLimit(IParameter** parameter) = 0;
    virtual HRESULT get_UpperFrequencyLimit(IParameter** parameter) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    // Can be read at any moment; a client that wants to follow the level connects an
    // IChannelEvents sink instead of polling.
    virtual HRESULT get_Peak(LONG* peak) = 0;
    virtual HRESULT get_Overload(LONG* overload) = 0;
    virtual HRESULT get_Transducer(ITransducer** transducer) = 0;
    virtual HRESULT get_AuxFilter(IAuxFilter** auxFilter) = 0;
    virtual HRESULT get_TotalGain(double* gain) = 0;
    virtual HRESULT get_Number(LONG* number) = 0;
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT get_Amplifier(IAmplifier** amplifier) = 0;

protected:
    ~IChannel() = default;
};

// The transducer settings of one channel, reached through IChannel::get_Transducer.
struct ITransducer : IDispatch {
    static constexpr IID iid = MakeGuid("42FE0F72-337C-4819-A255-378E56AE8DD7");
    virtual HRESULT get_TransducerSensitivity(IParameter** parameter) = 0;
    virtual HRESULT get_Supply(IParameter** parameter) = 0;
    virtual HRESULT get_CableLength(IParameter** parameter) = 0;
    virtual HRESULT get_InputFloating(IParameter** parameter) = 0;
    virtual HRESULT get_LumivoVoltage(IParameter** parameter) = 0;
    virtual HRESULT get_ApplicationCorrection(IParameter** parameter) = 0;
    virtual HRESULT get_TransducerMode(BSTR* mode) = 0;
    virtual HRESULT get_Position(BSTR* position) = 0;
    // The position is a plain text and not a parameter, so it has no change state, range or undo
    // of its own. Owners report its change with identifier 10.
    virtual HRESULT put_Position(BSTR position) = 0;
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT get_ChargeInjectionCalibrate(IParameter** parameter) = 0;
    virtual HRESULT get_ChargeInjectionFrequency(IParameter** parameter) = 0;
    // Returns no result itself. The outcome is read with get_MRDeviation and get_MRMeasured, whose
    // changes are announced through IParameterOwnerEvents.
    virtual HRESULT PerformMRTest() = 0;
    virtual HRESULT get_MRImpulseFrequency(IParameter** parameter) = 0;
    virtual HRESULT get_MRDeviation(double* deviation) = 0;
    virtual HRESULT get_MRMeasured(double* measured) = 0;

protected:
    ~ITransducer() = default;
};

struct IAuxFilter : IDispatch {
    static constexpr IID iid = MakeGuid("D3311010-A35B-41E7-9EEA-CCC7B32ED74F");
    // The name occurs on two levels: AuxFilter of a channel gives this object, and AuxFilter of
    // this object gives the setting. Look at Type first, as a channel without a filter reports "NO
    // AUX MOUNTED".
    virtual HRESULT get_AuxFilter(IParameter** parameter) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT SendChangedParameters() = 0;

protected:
    ~IAuxFilter() = default;
};

// One setting of an amplifier: value, allowed values, change state, sending.
struct IParameter : IDispatch {
    static constexpr IID iid = MakeGuid("CCDF77A2-BE57-4080-82DC-507A79FCD279");
    virtual HRESULT get_Value(VARIANT* value) = 0;
    // Changes the value in the model only. It reaches the amplifier with Send or with
    // SendChangedParameters on an object above, so several changes can be gathered and sent
    // together.
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_State(LONG* state) = 0;
    virtual HRESULT Undo() = 0;
    virtual HRESULT get_ID(BSTR* keyword) = 0;
    virtual HRESULT Send() = 0;
    // A second value that belongs to the first. For the transducer sensitivity it is the text
    // shown behind the number.
    virtual HRESULT get_Value2(VARIANT* value) = 0;
    virtual HRESULT put_Value2(VARIANT value) = 0;
    // Lower bound 0: an interval (minimum, maximum); lower bound 1: a list;
    // null: nothing known. The caller owns the array.
    virtual HRESULT get_Range(SAFEARRAY** range) = 0;
    virtual HRESULT get_Range2(SAFEARRAY** range) = 0;
    virtual HRESULT ForceSend() = 0;
    virtual HRESULT Invalidate() = 0;
    virtual HRESULT Validate() = 0;
    virtual HRESULT get_RangeAsVariant(VARIANT* range) = 0;
    virtual HRESULT get_Range2AsVariant(VARIANT* range) = 0;

protected:
    ~IParameter() = default;
};

// Display texts and numbers of the amplifiers' tokens.
struct IDictionary : IDispatch {
    static constexpr IID iid = MakeGuid("518DD137-17BB-4F80-BAFB-698D9194A303");
    // A token not in the dictionary translates to itself.
    virtual HRESULT Translate(BSTR token, VARIANT* value) = 0;

protected:
    ~IDictionary() = default;
};

// Stored amplifier setups, kept by serial number.
struct ISetupFile : IDispatch {
    static constexpr IID iid = MakeGuid("87C20E5F-077B-40F3-BEC9-200E43A95AFD");
    // Looked up by serial number, unlike the port's amplifiers, which go by their place in the
    // chain. A client that does not know the serial numbers uses the enumerator.
    virtual HRESULT get_Amplifier(LONG serial, IAmplifier** amplifier) = 0;
    virtual HRESULT get_NumberOfAmplifiers(LONG* count) = 0;
    virtual HRESULT get_EnumAmplifiers(IUnknown** enumerator) = 0;
    virtual HRESULT get_IsDirty(VARIANT_BOOL* dirty) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT LoadFromURL(BSTR url) = 0;
    virtual HRESULT SaveToURL(BSTR url) = 0;
    // This method and the next two differ in reach: one amplifier, the amplifiers of one port, or
    // those of every port of a root.
    virtual HRESULT AddAmplifier(IAmplifier* amplifier) = 0;
    virtual HRESULT AddPort(IPort* port) = 0;
    virtual HRESULT AddRC(ICondAmpRC* root) = 0;
    // The argument is again a serial number, so removing one amplifier does not shift the keys of
    // the others.
    virtual HRESULT Remove(LONG serial) = 0;

protected:
    ~ISetupFile() = default;
};

// A one-amplifier document at a URL.
struct IPersistURL : IUnknown {
    // Derives from IUnknown, so it cannot be reached by name through Invoke; a client has to query
    // for it.
    static constexpr IID iid = MakeGuid("628452EE-421E-4470-AC0C-F4179E4DCBB9");
    virtual HRESULT Load(BSTR url) = 0;
    virtual HRESULT Save(BSTR url) = 0;

protected:
    ~IPersistURL() = default;
};

// Events. They are fired on the thread that caused them, often a port's
// worker thread: a sink that owns windows posts them on to its own thread.
struct IPortEvents : IUnknown {
    static constexpr IID iid = MakeGuid("C18FBEAC-36AA-491D-9548-A9D529F58AFA");
    // Reports that the chain has been found. A Probe that waits returns later, when the settings
    // have been read back as well, so a sink should not take the settings as complete here.
    virtual HRESULT ProbeCompleted() = 0;
    // Carries the number of the amplifier in the chain, not its serial number.
    virtual HRESULT OnAmplifierOffline(LONG ampNo) = 0;

protected:
    ~IPortEvents() = default;
};

// Fired for one channel. The events carry the new level but no channel number, so a client that
// watches several channels needs a sink for each to tell them apart.
struct IChannelEvents : IUnknown {
    static constexpr IID iid = MakeGuid("E0357DAC-9D13-4B27-8D70-2F961686C716");
    virtual HRESULT PeakLevelChanged(LONG lvl) = 0;
    virtual HRESULT Overload(LONG ovl) = 0;

protected:
    ~IChannelEvents() = default;
};

// dispid: the member identifier of the owner's property that holds the
// changed parameter (701 and 702: the resonance results; 10: the position;
// 700: a transducer setup was copied).
struct IParameterOwnerEvents : IUnknown {
    static constexpr IID iid = MakeGuid("F14C7AD6-86CB-4084-82EC-CA65C3A15B76");
    virtual HRESULT ParameterChanged(LONG dispid) = 0;
    // Names no member, so a client has to read all parameters of the owner again.
    virtual HRESULT AllParametersChanged() = 0;

protected:
    ~IParameterOwnerEvents() = default;
};

// The same identities under the customary IID names. They are initialised from the interfaces, so
// a GUID is changed in one place only.
inline constexpr IID IID_ICondAmpRC = ICondAmpRC::iid;
inline constexpr IID IID_IPort = IPort::iid;
inline constexpr IID IID_IAmplifier = IAmplifier::iid;
inline constexpr IID IID_IChannel = IChannel::iid;
inline constexpr IID IID_ITransducer = ITransducer::iid;
inline constexpr IID IID_IAuxFilter = IAuxFilter::iid;
inline constexpr IID IID_IParameter = IParameter::iid;
inline constexpr IID IID_IDictionary = IDictionary::iid;
inline constexpr IID IID_ISetupFile = ISetupFile::iid;
inline constexpr IID IID_IPersistURL = IPersistURL::iid;
inline constexpr IID IID_IPortEvents = IPortEvents::iid;
inline constexpr IID IID_IChannelEvents = IChannelEvents::iid;
inline constexpr IID IID_IParameterOwnerEvents = IParameterOwnerEvents::iid;

// Of these classes, the root and the setup file also have program identifiers below. Clients get
// ports, amplifiers and channels from the objects above them.
inline constexpr CLSID CLSID_TQCondAmpRC = MakeGuid("BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E");
inline constexpr CLSID CLSID_SetupFile = MakeGuid("3B036F44-60ED-42DA-BFBC-869A05535849");
inline constexpr CLSID CLSID_Port = MakeGuid("0CED68BC-1E00-483F-9B98-E3AD8431A990");
inline constexpr CLSID CLSID_Amplifier = MakeGuid("1A88ED8C-D98C-40A4-ABDA-E6DCFB060CDA");
inline constexpr CLSID CLSID_Channel = MakeGuid("03CCA6C2-6CB1-4EC4-A9E1-FE7352652CA0");
inline constexpr CLSID CLSID_AuxFilter = MakeGuid("A2B1460D-A0DB-4A1A-A344-E3749F12E951");
inline constexpr CLSID CLSID_Transducer = MakeGuid("3D735C33-F401-4C55-B1A1-2FCCCEAD2240");

// The name ending in ".1" is tied to that version of the class; the one without a number leads to
// whichever version is registered as current, and is the better choice for scripts.
inline constexpr const char* kCondAmpRCProgId = "TQZelkaD.TQCondAmpRC.1";
inline constexpr const char* kCondAmpRCVersionIndependentProgId = "TQZelkaD.TQCondAmpRC";
inline constexpr const char* kSetupFileProgId = "TQZelkaD.SetupFile.1";
inline constexpr const char* kSetupFileVersionIndependentProgId = "TQZelkaD.SetupFile";
