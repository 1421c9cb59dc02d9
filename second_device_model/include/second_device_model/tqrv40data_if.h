#pragma once

// The interfaces of the second family's device object model (tqrv40data), with their
// identities, member identifiers and enumerations, and the identities of its class. Clients
// include this one header.
//
// Dual interfaces derive from IDispatch and answer by name through Invoke too; the event
// interface derives from IUnknown. Properties are get_X / put_X members, methods carry their
// name; members stand in the order of their slots. Each interface's DispIds holds the member
// identifiers by which late-bound clients call it (those of its base interface included).
// The names are those the first family's model uses for other interfaces, so they live in a
// namespace of their own and one client can include both headers.

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/result.h"
#include "com/safearray.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "interfaces/persist_xml.h"

namespace tq::rv40data {

struct IController;
struct IPort;
struct IAmplifier;
struct IParameter;
struct ISetupFile;

inline constexpr GUID LIBID_TQRv40DATALib = MakeGuid("C0A88AA3-BC19-4A4F-80BD-C503A809C4A2");
inline constexpr const char* kTypeLibraryVersion = "1.0";

// Change states of a parameter.
enum PARAMETER_STATE_T : LONG {
    PARAMETER_OK = 0,
    PARAMETER_CHANGED = 1,
    PARAMETER_SENDING = 2,
    PARAMETER_ERROR = 3,
    PARAMETER_INVALIDATED = 4,
    PARAMETER_OUT_OF_BOUNDS = 5,
};

// Overload of a channel: bit flags, both together read 3.
enum OVERLOAD_T : LONG {
    OVERLOAD_SIGNAL = 1,
    OVERLOAD_VOLTAGE = 2,
};

// What changed on an amplifier's channel.
enum AMPLIFIER_CHANGE_T : LONG {
    AMPLIFIER_POSITION = 1,
    AMPLIFIER_TRANSDUCER_SENSITIVITY = 2,
    AMPLIFIER_TRANSDUCER_SENSITIVITY_UNITS = 3,
    AMPLIFIER_TRANSDUCER_SERIAL = 4,
    AMPLIFIER_TRANSDUCER_TYPE = 5,
};

// The amplifiers of a port or of a setup file.
struct IAmplifierCollection : IDispatch {
    static constexpr IID iid = MakeGuid("EB8C9C69-DE6B-4E2C-A82B-408C7A192D9B");
    struct DispIds {
        static constexpr DISPID kAmplifier = 0;
        static constexpr DISPID kNumberOfAmplifiers = 0x60020001;
        static constexpr DISPID kEnumAmplifiers = DISPID_NEWENUM;
    };
    virtual HRESULT get_Amplifier(LONG idx, IAmplifier** amplifier) = 0;
    virtual HRESULT get_NumberOfAmplifiers(LONG* count) = 0;
    virtual HRESULT get_EnumAmplifiers(IUnknown** enumerator) = 0;

protected:
    ~IAmplifierCollection() = default;
};

// One serial port and the daisy chain of amplifiers on it.
struct IPort : IAmplifierCollection {
    static constexpr IID iid = MakeGuid("DC9CDA96-F047-466B-809A-2D8BEAE19D95");
    struct DispIds : IAmplifierCollection::DispIds {
        static constexpr DISPID kController = 0x60030000;
        static constexpr DISPID kPortNumber = 0x60030001;
        static constexpr DISPID kDisconnect = 0x60030002;
        static constexpr DISPID kProbe = 0x60030003;
        static constexpr DISPID kPowerOn = 0x60030004;
        static constexpr DISPID kPowerOff = 0x60030005;
        static constexpr DISPID kSendChangedParameters = 0x60030006;
        static constexpr DISPID kCopySetupFromAmplifier = 0x60030007;
        static constexpr DISPID kCopySetupFromSetupFile = 0x60030008;
    };
    virtual HRESULT get_Controller(IController** controller) = 0;
    virtual HRESULT get_PortNumber(LONG* number) = 0;
    virtual HRESULT Disconnect() = 0;
    // Through Invoke the argument may be left out (false).
    virtual HRESULT Probe(VARIANT_BOOL waitForCompletion) = 0;
    // Through Invoke the argument may be left out (16).
    virtual HRESULT PowerOn(SHORT MaxNumberOfAmplifiers) = 0;
    virtual HRESULT PowerOff() = 0;
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) = 0;

protected:
    ~IPort() = default;
};

// Amplifiers kept in a ".dat" setup file.
struct ISetupFile : IAmplifierCollection {
    static constexpr IID iid = MakeGuid("03B500E3-C5AA-412F-939A-C2DE54F5C773");
    struct DispIds : IAmplifierCollection::DispIds {
        static constexpr DISPID kIsDirty = 0x60030000;
        static constexpr DISPID kInitNew = 0x60030001;
        static constexpr DISPID kAddAmplifier = 0x60030002;
        static constexpr DISPID kAddPort = 0x60030003;
        static constexpr DISPID kRemove = 0x60030004;
        static constexpr DISPID kLoad = 0x60030005;
        static constexpr DISPID kSave = 0x60030006;
    };
    virtual HRESULT get_IsDirty(VARIANT_BOOL* dirty) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT AddAmplifier(IAmplifier* Amp) = 0;
    virtual HRESULT AddPort(IPort* Port) = 0;
    virtual HRESULT Remove(LONG Serial) = 0;
    virtual HRESULT Load(BSTR fileName) = 0;
    // Through Invoke the argument may be left out ("").
    virtual HRESULT Save(BSTR fileName) = 0;

protected:
    ~ISetupFile() = default;
};

// The root object: the connected ports by port number, the message log, the display texts.
struct IController : IDispatch {
    static constexpr IID iid = MakeGuid("BB10FFCB-583A-46EC-96A7-81999B3E07D9");
    struct DispIds {
        static constexpr DISPID kPort = 0;
        static constexpr DISPID kNumberOfPorts = 0x60020001;
        static constexpr DISPID kConnectPort = 0x60020002;
        static constexpr DISPID kEnumPorts = DISPID_NEWENUM;
        static constexpr DISPID kCreateSetupFile = 0x60020004;
        static constexpr DISPID kShowMessageLog = 0x60020005;
        static constexpr DISPID kSendChangedParameters = 0x60020006;
        static constexpr DISPID kCopySetupFromAmplifier = 0x60020007;
        static constexpr DISPID kCopySetupFromSetupFile = 0x60020008;
        static constexpr DISPID kTranslateID = 0x60020009;
    };
    // idx is a port number, not a position.
    virtual HRESULT get_Port(LONG idx, IPort** port) = 0;
    virtual HRESULT get_NumberOfPorts(LONG* count) = 0;
    virtual HRESULT ConnectPort(LONG PortNumber, IPort** port) = 0;
    // The ports in ascending port number.
    virtual HRESULT get_EnumPorts(IUnknown** enumerator) = 0;
    virtual HRESULT CreateSetupFile(ISetupFile** setupFile) = 0;
    virtual HRESULT ShowMessageLog() = 0;
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) = 0;
    // The display text of a value code; an unknown code is its own text.
    virtual HRESULT TranslateID(VARIANT ID, BSTR* Text) = 0;

protected:
    ~IController() = default;
};

// One amplifier, live on a port or kept in a setup file.
struct IAmplifier : IDispatch {
    static constexpr IID iid = MakeGuid("F1710494-341E-49C9-A826-3AEB82EF55C8");
    struct DispIds {
        static constexpr DISPID kParameter = 0x60020000;
        static constexpr DISPID kIsVirtual = 0x60020001;
        static constexpr DISPID kIsOnline = 0x60020002;
        static constexpr DISPID kPort = 0x60020003;
        static constexpr DISPID kNumberInDaisyChain = 0x60020004;
        static constexpr DISPID kSerial = 0x60020005;
        static constexpr DISPID kTypeNumber = 0x60020006;
        static constexpr DISPID kSendChangedParameters = 0x60020007;
        static constexpr DISPID kRecallFactorySetup = 0x60020008;
        static constexpr DISPID kCopySetupFromAmplifier = 0x60020009;
        static constexpr DISPID kCopySetupFromSetupFile = 0x6002000A;
    };
    // Through Invoke ch may be left out (0).
    virtual HRESULT get_Parameter(BSTR ID, LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_IsVirtual(VARIANT_BOOL* isVirtual) = 0;
    virtual HRESULT get_IsOnline(VARIANT_BOOL* online) = 0;
    virtual HRESULT get_Port(IPort** port) = 0;
    virtual HRESULT get_NumberInDaisyChain(LONG* number) = 0;
    virtual HRESULT get_Serial(LONG* serial) = 0;
    virtual HRESULT get_TypeNumber(BSTR* typeNumber) = 0;
    virtual HRESULT SendChangedParameters() = 0;
    virtual HRESULT RecallFactorySetup() = 0;
    virtual HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) = 0;
    virtual HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) = 0;

protected:
    ~IAmplifier() = default;
};

// The sixteen-channel amplifier; every ch is a channel number 1-16.
struct IRv40Amplifier : IAmplifier {
    static constexpr IID iid = MakeGuid("7D9B26AB-0C50-434A-B660-D81A6E2D49B4");
    struct DispIds : IAmplifier::DispIds {
        static constexpr DISPID kAuxFilter = 0x60030000;
        static constexpr DISPID kAuxFilterType = 0x60030001;
        static constexpr DISPID kLumivoCurrent = 0x60030002;
        static constexpr DISPID kMode = 0x60030003;
        static constexpr DISPID kInputFloating = 0x60030004;
        static constexpr DISPID kLowerFrequencyLimit = 0x60030005;
        static constexpr DISPID kGain = 0x60030006;
        static constexpr DISPID kMux = 0x60030007;
        static constexpr DISPID kTacho = 0x60030008;
        static constexpr DISPID kPosition = 0x60030009;
        static constexpr DISPID kTransducerSerial = 0x6003000B;
        static constexpr DISPID kTransducerType = 0x6003000C;
        static constexpr DISPID kTransducerSensitivity = 0x6003000D;
        static constexpr DISPID kTransducerSensitivityUnits = 0x6003000E;
        static constexpr DISPID kAuxModule = 0x6003000F;
        static constexpr DISPID kOverload = 0x60030010;
        static constexpr DISPID kFastAccess = 0x60030011;
        static constexpr DISPID kQueryZUDA = 0x60030012;
    };
    virtual HRESULT get_AuxFilter(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_AuxFilterType(LONG ch, BSTR* type) = 0;
    virtual HRESULT get_LumivoCurrent(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_Mode(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_InputFloating(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_LowerFrequencyLimit(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_Gain(LONG ch, IParameter** parameter) = 0;
    virtual HRESULT get_Mux(IParameter** parameter) = 0;
    virtual HRESULT get_Tacho(IParameter** parameter) = 0;
    virtual HRESULT get_Position(LONG ch, BSTR* position) = 0;
    virtual HRESULT put_Position(LONG ch, BSTR position) = 0;
    virtual HRESULT get_TransducerSerial(LONG ch, BSTR* serial) = 0;
    virtual HRESULT get_TransducerType(LONG ch, LONG* type) = 0;
    virtual HRESULT get_TransducerSensitivity(LONG ch, double* sensitivity) = 0;
    virtual HRESULT get_TransducerSensitivityUnits(LONG ch, BSTR* units) = 0;
    virtual HRESULT get_AuxModule(LONG ch, BSTR* module) = 0;
    virtual HRESULT get_Overload(LONG ch, OVERLOAD_T* overload) = 0;
    virtual HRESULT get_FastAccess(LONG* access) = 0;
    // Through Invoke ch may be left out (-1: every channel); the channels queried.
    virtual HRESULT QueryZUDA(LONG ch, LONG* no_ch) = 0;
    // The three writers stand after QueryZUDA, not beside their readers.
    virtual HRESULT put_TransducerSensitivity(LONG ch, double sensitivity) = 0;
    virtual HRESULT put_TransducerSensitivityUnits(LONG ch, BSTR units) = 0;
    virtual HRESULT put_TransducerSerial(LONG ch, BSTR serial) = 0;

protected:
    ~IRv40Amplifier() = default;
};

// One setting of an amplifier: value, allowed values, change state, sending.
struct IParameter : IDispatch {
    static constexpr IID iid = MakeGuid("D2AC9456-8AAE-4B3A-8EC8-DCDBC452A51A");
    struct DispIds {
        static constexpr DISPID kValue = 0;
        static constexpr DISPID kName = 0x60020002;
        static constexpr DISPID kIdentifier = 0x60020003;
        static constexpr DISPID kValueText = 0x60020004;
        static constexpr DISPID kAmplifier = 0x60020005;
        static constexpr DISPID kChannel = 0x60020006;
        static constexpr DISPID kState = 0x60020007;
        static constexpr DISPID kUndo = 0x60020008;
        static constexpr DISPID kSend = 0x60020009;
        static constexpr DISPID kRange = 0x6002000A;
        static constexpr DISPID kRangeAsVariant = 0x6002000B;
    };
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Identifier(BSTR* identifier) = 0;
    virtual HRESULT get_ValueText(BSTR* text) = 0;
    virtual HRESULT get_Amplifier(IAmplifier** amplifier) = 0;
    virtual HRESULT get_Channel(LONG* channel) = 0;
    virtual HRESULT get_State(PARAMETER_STATE_T* state) = 0;
    virtual HRESULT Undo() = 0;
    virtual HRESULT Send() = 0;
    // The values the parameter takes, lower bound 1; the caller owns the array.
    virtual HRESULT get_Range(SAFEARRAY** range) = 0;
    virtual HRESULT get_RangeAsVariant(VARIANT* range) = 0;

protected:
    ~IParameter() = default;
};

// The events of a controller and of everything below it; advise a sink on the controller's
// one connection point.
struct IControllerEvents : IUnknown {
    static constexpr IID iid = MakeGuid("F0455465-8B26-4DBD-BFFA-C5BCBBC7829D");
    virtual HRESULT OnParameterChanged(IParameter* par) = 0;
    virtual HRESULT OnAllParametersChanged(IAmplifier* Amp) = 0;
    virtual HRESULT OnOverload(IAmplifier* Amp, LONG ch, OVERLOAD_T ovl_type) = 0;
    virtual HRESULT OnAmplifierChanged(IAmplifier* Amp, LONG ch,
                                       AMPLIFIER_CHANGE_T change_type) = 0;
    virtual HRESULT OnPortHasConnected(IPort* Port) = 0;
    virtual HRESULT OnProbeCompleted(IPort* Port) = 0;
    virtual HRESULT OnAmplifierZUDACompleted(IAmplifier* Amp, LONG ch) = 0;
    virtual HRESULT OnAmplifierOff(IAmplifier* Amp) = 0;

protected:
    ~IControllerEvents() = default;
};

inline constexpr IID IID_IAmplifierCollection = IAmplifierCollection::iid;
inline constexpr IID IID_IPort = IPort::iid;
inline constexpr IID IID_ISetupFile = ISetupFile::iid;
inline constexpr IID IID_IController = IController::iid;
inline constexpr IID IID_IAmplifier = IAmplifier::iid;
inline constexpr IID IID_IRv40Amplifier = IRv40Amplifier::iid;
inline constexpr IID IID_IParameter = IParameter::iid;
inline constexpr IID IID_IControllerEvents = IControllerEvents::iid;

// The one creatable class: default interface IController, default source IControllerEvents.
inline constexpr CLSID CLSID_TQController = MakeGuid("38B2B7DA-6586-4C31-A1FC-4FD54EDC37C5");
inline constexpr const char* kControllerProgId = "TQRv40Data.TQController";

} // namespace tq::rv40data
