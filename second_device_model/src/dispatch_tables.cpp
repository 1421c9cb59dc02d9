/*
 * Describes to late-bound COM clients what each interface offers: a row gives a member's name, its
 * identifier, its kind, the thunk that calls the C++ method and a help string. A client asks for a
 * name, gets the identifier, and comes back with it and the kind of access; the row that matches
 * both leads to the thunk. The rows are built in private arrays, with two macros for the parts
 * that interfaces share, and the tables at the end make them available to the classes.
 */
#include "dispatch_tables.h"

namespace tq::rv40data {
namespace {

using tq::com::DispatchMember;
using tq::com::DispatchTable;
using tq::com::MakeThunk;
using tq::com::Optional;
using Kind = tq::com::MemberKind;

// A read of a property. A property that takes an argument, such as Port on the controller, is
// still a get.
constexpr Kind kGet = Kind::PropertyGet;
// A write of a property. It needs a row of its own beside the get row, with the same name and
// identifier, because IDispatch resolves a name to one identifier and tells read from write by the
// invoke flags. A property without such a row is read-only to late-bound clients.
constexpr Kind kPut = Kind::PropertyPut;
// A call. Methods may have a result too: ConnectPort, CreateSetupFile and TranslateID give theirs
// through the last pointer parameter, as a getter does.
constexpr Kind kMethod = Kind::Method;

// A derived interface's table repeats its base's members: Invoke looks in one table.
#define TQ_RV40_COLLECTION_MEMBERS(I)                                                              \
    {"Amplifier", I::DispIds::kAmplifier, kGet, MakeThunk<&I::get_Amplifier>(),                    \
     "property Amplifier"},                                                                        \
        {"NumberOfAmplifiers", I::DispIds::kNumberOfAmplifiers, kGet,                              \
         MakeThunk<&I::get_NumberOfAmplifiers>(), "property NumberOfAmplifiers"},                  \
    {                                                                                              \
        "EnumAmplifiers", I::DispIds::kEnumAmplifiers, kGet, MakeThunk<&I::get_EnumAmplifiers>(),  \
            "property EnumAmplifiers"                                                              \
    }

// The eleven rows that IAmplifier and IRv40Amplifier have in common; I::DispIds has to hold each
// name used here. VT_BOOL is given by hand for the flags because VARIANT_BOOL is a 16-bit integer
// to C++, and its type alone cannot be told from VT_I2. The last row ends without a comma, since
// the place of use adds it. A new common member goes here, or one of the two interfaces would lack
// it.
#define TQ_RV40_AMPLIFIER_MEMBERS(I)                                                               \
    {"Parameter",          I::DispIds::kParameter, kGet, MakeThunk<&I::get_Parameter>(),           \
     "property Parameter", Optional{"0"}},                                                         \
        {"IsVirtual", I::DispIds::kIsVirtual, kGet, MakeThunk<&I::get_IsVirtual, VT_BOOL>(),       \
         "property IsVirtual"},                                                                    \
        {"IsOnline", I::DispIds::kIsOnline, kGet, MakeThunk<&I::get_IsOnline, VT_BOOL>(),          \
         "property IsOnline"},                                                                     \
        {"Port", I::DispIds::kPort, kGet, MakeThunk<&I::get_Port>(), "property Port"},             \
        {"NumberInDaisyChain", I::DispIds::kNumberInDaisyChain, kGet,                              \
         MakeThunk<&I::get_NumberInDaisyChain>(), "property NumberInDaisyChain"},                  \
        {"Serial", I::DispIds::kSerial, kGet, MakeThunk<&I::get_Serial>(), "property Serial"},     \
        {"TypeNumber", I::DispIds::kTypeNumber, kGet, MakeThunk<&I::get_TypeNumber>(),             \
         "property TypeNumber"},                                                                   \
        {"SendChangedParameters", I::DispIds::kSendChangedParameters, kMethod,                     \
         MakeThunk<&I::SendChangedParameters>(), "method SendChangedParameters"},                  \
        {"RecallFactorySetup", I::DispIds::kRecallFactorySetup, kMethod,                           \
         MakeThunk<&I::RecallFactorySetup>(), "method RecallFactorySetup"},                        \
        {"CopySetupFromAmplifier", I::DispIds::kCopySetupFromAmplifier, kMethod,                   \
         MakeThunk<&I::CopySetupFromAmplifier>(), "method CopySetupFromAmplifier"},                \
    {                                                                                              \
        "CopySetupFromSetupFile", I::DispIds::kCopySetupFromSetupFile, kMethod,                    \
            MakeThunk<&I::CopySetupFromSetupFile>(), "method CopySetupFromSetupFile"               \
    }

// The three collection rows alone: one amplifier, the count and the enumerator. The port and the
// setup file start with the same three, so a client can walk through the amplifiers of each in the
// same way.
constexpr DispatchMember kCollectionMembers[] = {
    TQ_RV40_COLLECTION_MEMBERS(IAmplifierCollection),
};

// Twelve rows: the three of the collection and nine of the port. Probe names VT_BOOL for the same
// reason as the amplifier's flags. The last three members are also in the controller's table,
// whose methods call them on one port after the other.
constexpr DispatchMember kPortMembers[] = {
    TQ_RV40_COLLECTION_MEMBERS(IPort),
    {"Controller", IPort::DispIds::kController, kGet, MakeThunk<&IPort::get_Controller>(),
     "property Controller"},
    {"PortNumber", IPort::DispIds::kPortNumber, kGet, MakeThunk<&IPort::get_PortNumber>(),
     "property PortNumber"},
    {"Disconnect", IPort::DispIds::kDisconnect, kMethod, MakeThunk<&IPort::Disconnect>(),
     "method Disconnect"},
    {"Probe", IPort::DispIds::kProbe, kMethod, MakeThunk<&IPort::Probe, VT_BOOL>(), "method Probe",
     Optional{"0"}},
    {"PowerOn", IPort::DispIds::kPowerOn, kMethod, MakeThunk<&IPort::PowerOn>(), "method PowerOn",
     Optional{"16"}},
    {"PowerOff", IPort::DispIds::kPowerOff, kMethod, MakeThunk<&IPort::PowerOff>(),
     "method PowerOff"},
    {"SendChangedParameters", IPort::DispIds::kSendChangedParameters, kMethod,
     MakeThunk<&IPort::SendChangedParameters>(), "method SendChangedParameters"},
    {"CopySetupFromAmplifier", IPort::DispIds::kCopySetupFromAmplifier, kMethod,
     MakeThunk<&IPort::CopySetupFromAmplifier>(), "method CopySetupFromAmplifier"},
    {"CopySetupFromSetupFile", IPort::DispIds::kCopySetupFromSetupFile, kMethod,
     MakeThunk<&IPort::CopySetupFromSetupFile>(), "method CopySetupFromSetupFile"},
};

// Ten rows: the three of the collection and seven of the file. IsDirty has a get row alone, so
// late-bound clients can read it but not set it.
constexpr DispatchMember kSetupFileMembers[] = {
    TQ_RV40_COLLECTION_MEMBERS(ISetupFile),
    {"IsDirty", ISetupFile::DispIds::kIsDirty, kGet, MakeThunk<&ISetupFile::get_IsDirty, VT_BOOL>(),
     "property IsDirty"},
    {"InitNew", ISetupFile::DispIds::kInitNew, kMethod, MakeThunk<&ISetupFile::InitNew>(),
     "method InitNew"},
    {"AddAmplifier", ISetupFile::DispIds::kAddAmplifier, kMethod,
     MakeThunk<&ISetupFile::AddAmplifier>(), "method AddAmplifier"},
    {"AddPort", ISetupFile::DispIds::kAddPort, kMethod, MakeThunk<&ISetupFile::AddPort>(),
     "method AddPort"},
    {"Remove", ISetupFile::DispIds::kRemove, kMethod, MakeThunk<&ISetupFile::Remove>(),
     "method Remove"},
    {"Load", ISetupFile::DispIds::kLoad, kMethod, MakeThunk<&ISetupFile::Load>(), "method Load"},
    {"Save", ISetupFile::DispIds::kSave, kMethod, MakeThunk<&ISetupFile::Save>(), "method Save",
     Optional{""}},
};

// Ten rows, one for each IController method that TQController implements. The collection macro is
// not used, as this interface counts and enumerates ports, not amplifiers. A method added to the
// interface and the class but not here works for clients that call through the vtable and stays
// unknown to those that go by name.
constexpr DispatchMember kControllerMembers[] = {
    {"Port", IController::DispIds::kPort, kGet, MakeThunk<&IController::get_Port>(),
     "property Port"},
    {"NumberOfPorts", IController::DispIds::kNumberOfPorts, kGet,
     MakeThunk<&IController::get_NumberOfPorts>(), "property NumberOfPorts"},
    {"ConnectPort", IController::DispIds::kConnectPort, kMethod,
     MakeThunk<&IController::ConnectPort>(), "method ConnectPort"},
    {"EnumPorts", IController::DispIds::kEnumPorts, kGet, MakeThunk<&IController::get_EnumPorts>(),
     "property EnumPorts"},
    {"CreateSetupFile", IController::DispIds::kCreateSetupFile, kMethod,
     MakeThunk<&IController::CreateSetupFile>(), "method CreateSetupFile"},
    {"ShowMessageLog", IController::DispIds::kShowMessageLog, kMethod,
     MakeThunk<&IController::ShowMessageLog>(), "method ShowMessageLog"},
    {"SendChangedParameters", IController::DispIds::kSendChangedParameters, kMethod,
     MakeThunk<&IController::SendChangedParameters>(), "method SendChangedParameters"},
    {"CopySetupFromAmplifier", IController::DispIds::kCopySetupFromAmplifier, kMethod,
     MakeThunk<&IController::CopySetupFromAmplifier>(), "method CopySetupFromAmplifier"},
    {"CopySetupFromSetupFile", IController::DispIds::kCopySetupFromSetupFile, kMethod,
     MakeThunk<&IController::CopySetupFromSetupFile>(), "method CopySetupFromSetupFile"},
    {"TranslateID", IController::DispIds::kTranslateID, kMethod,
     MakeThunk<&IController::TranslateID>(), "method TranslateID"},
};

// The eleven shared rows and no more: a name such as Gain has no row here and is found through the
// IRv40Amplifier table alone.
constexpr DispatchMember kAmplifierMembers[] = {
    TQ_RV40_AMPLIFIER_MEMBERS(IAmplifier),
};

using Rv40 = IRv40Amplifier;
// Thirty-three rows: the eleven shared ones and 22 of its own. Position, TransducerSensitivity,
// TransducerSensitivityUnits and TransducerSerial can be written and so appear twice; the put rows
// of the last three stand at the end, away from their get rows, so a pair is held together by its
// name and identifier and not by its place. Leaving out the shared rows would hide members such as
// Port from clients of this interface, as no base table is searched.
constexpr DispatchMember kRv40AmplifierMembers[] = {
    TQ_RV40_AMPLIFIER_MEMBERS(IRv40Amplifier),
    {"AuxFilter", Rv40::DispIds::kAuxFilter, kGet, MakeThunk<&Rv40::get_AuxFilter>(),
     "property AuxFilter"},
    {"AuxFilterType", Rv40::DispIds::kAuxFilterType, kGet, MakeThunk<&Rv40::get_AuxFilterType>(),
     "property AuxFilterType"},
    {"LumivoCurrent", Rv40::DispIds::kLumivoCurrent, kGet, MakeThunk<&Rv40::get_LumivoCurrent>(),
     "property LumivoCurrent"},
    {"Mode", Rv40::DispIds::kMode, kGet, MakeThunk<&Rv40::get_Mode>(), "property Mode"},
    {"InputFloating", Rv40::DispIds::kInputFloating, kGet, MakeThunk<&Rv40::get_InputFloating>(),
     "property InputFloating"},
    {"LowerFrequencyLimit", Rv40::DispIds::kLowerFrequencyLimit, kGet,
     MakeThunk<&Rv40::get_LowerFrequencyLimit>(), "property LowerFrequencyLimit"},
    {"Gain", Rv40::DispIds::kGain, kGet, MakeThunk<&Rv40::get_Gain>(), "property Gain"},
    {"Mux", Rv40::DispIds::kMux, kGet, MakeThunk<&Rv40::get_Mux>(), "property Mux"},
    {"Tacho", Rv40::DispIds::kTacho, kGet, MakeThunk<&Rv40::get_Tacho>(), "property Tacho"},
    {"Position", Rv40::DispIds::kPosition, kGet, MakeThunk<&Rv40::get_Position>(),
     "property Position"},
    {"Position", Rv40::DispIds::kPosition, kPut, MakeThunk<&Rv40::put_Position>(),
     "property Position"},
    {"TransducerSerial", Rv40::DispIds::kTransducerSerial, kGet,
     MakeThunk<&Rv40::get_TransducerSerial>(), "property TransducerSerial"},
    {"TransducerType", Rv40::DispIds::kTransducerType, kGet, MakeThunk<&Rv40::get_TransducerType>(),
     "property TransducerType"},
    {"TransducerSensitivity", Rv40::DispIds::kTransducerSensitivity, kGet,
     MakeThunk<&Rv40::get_TransducerSensitivity>(), "property TransducerSensitivity"},
    {"TransducerSensitivityUnits", Rv40::DispIds::kTransducerSensitivityUnits, kGet,
     MakeThunk<&Rv40::get_TransducerSensitivityUnits>(), "property TransducerSensitivityUnits"},
    {"AuxModule", Rv40::DispIds::kAuxModule, kGet, MakeThunk<&Rv40::get_AuxModule>(),
     "property AuxModule"},
    {"Overload", Rv40::DispIds::kOverload, kGet, MakeThunk<&Rv40::get_Overload>(),
     "property Overload"},
    {"FastAccess", Rv40::DispIds::kFastAccess, kGet, MakeThunk<&Rv40::get_FastAccess>(),
     "property FastAccess"},
    {"QueryZUDA", Rv40::DispIds::kQueryZUDA, kMethod, MakeThunk<&Rv40::QueryZUDA>(),
     "method QueryZUDA", Optional{"-1"}},
    {"TransducerSensitivity", Rv40::DispIds::kTransducerSensitivity, kPut,
     MakeThunk<&Rv40::put_TransducerSensitivity>(), "property TransducerSensitivity"},
    {"TransducerSensitivityUnits", Rv40::DispIds::kTransducerSensitivityUnits, kPut,
     MakeThunk<&Rv40::put_TransducerSensitivityUnits>(), "property TransducerSensitivityUnits"},
    {"TransducerSerial", Rv40::DispIds::kTransducerSerial, kPut,
     MakeThunk<&Rv40::put_TransducerSerial>(), "property TransducerSerial"},
};

// Value has a get and a put row, which lead to get_Value and put_Value; the other properties are
// read-only. Range and RangeAsVariant give the same list, once as a SAFEARRAY and once as such an
// array inside a VARIANT.
constexpr DispatchMember kParameterMembers[] = {
    {"Value", IParameter::DispIds::kValue, kGet, MakeThunk<&IParameter::get_Value>(),
     "property Value"},
    {"Value", IParameter::DispIds::kValue, kPut, MakeThunk<&IParameter::put_Value>(),
     "property Value"},
    {"Name", IParameter::DispIds::kName, kGet, MakeThunk<&IParameter::get_Name>(), "property Name"},
    {"Identifier", IParameter::DispIds::kIdentifier, kGet, MakeThunk<&IParameter::get_Identifier>(),
     "property Identifier"},
    {"ValueText", IParameter::DispIds::kValueText, kGet, MakeThunk<&IParameter::get_ValueText>(),
     "property ValueText"},
    {"Amplifier", IParameter::DispIds::kAmplifier, kGet, MakeThunk<&IParameter::get_Amplifier>(),
     "property Amplifier"},
    {"Channel", IParameter::DispIds::kChannel, kGet, MakeThunk<&IParameter::get_Channel>(),
     "property Channel"},
    {"State", IParameter::DispIds::kState, kGet, MakeThunk<&IParameter::get_State>(),
     "property State"},
    {"Undo", IParameter::DispIds::kUndo, kMethod, MakeThunk<&IParameter::Undo>(), "method Undo"},
    {"Send", IParameter::DispIds::kSend, kMethod, MakeThunk<&IParameter::Send>(), "method Send"},
    {"Range", IParameter::DispIds::kRange, kGet, MakeThunk<&IParameter::get_Range>(),
     "property Range"},
    {"RangeAsVariant", IParameter::DispIds::kRangeAsVariant, kGet,
     MakeThunk<&IParameter::get_RangeAsVariant>(), "property RangeAsVariant"},
};

#undef TQ_RV40_COLLECTION_MEMBERS
#undef TQ_RV40_AMPLIFIER_MEMBERS

} // namespace

// A const at namespace scope is private to its source unless declared extern earlier; the
// declarations in dispatch_tables.h make these seven visible to the classes. Without that include
// the linker would not find them.
const DispatchTable kIAmplifierCollectionTable{
    "IAmplifierCollection", "IAmplifierCollection Interface", kCollectionMembers};
const DispatchTable kIPortTable{"IPort", "IPort Interface", kPortMembers};
const DispatchTable kISetupFileTable{"ISetupFile", "ISetupFile Interface", kSetupFileMembers};
// TQController names this table as a template argument of DispatchImpl, beside IController. The
// two have to agree, since the thunks call members of the interface they were made for.
const DispatchTable kIControllerTable{"IController", "IController Interface", kControllerMembers};
const DispatchTable kIAmplifierTable{"IAmplifier", "IAmplifier Interface", kAmplifierMembers};
// Stands by itself and holds no link to kIAmplifierTable: what both offer is kept equal by the
// shared macro alone.
const DispatchTable kIRv40AmplifierTable{"IRv40Amplifier", "IRv40Amplifier Interface",
                                         kRv40AmplifierMembers};
const DispatchTable kIParameterTable{"IParameter", "IParameter Interface", kParameterMembers};

} // namespace tq::rv40data
