/*
 * Connects the names and numeric identifiers that late-bound clients use with the C++ methods of
 * the server's dual interfaces. A row joins a member name, its DISPID, the kind of access, a thunk
 * made from a method pointer and, in most cases, a help string. The tables at the end wrap these
 * private arrays with the interface's name and description, and a class takes one up through
 * tq::com::DispatchImpl, as CDictionary does with kIDictionaryTable. Clients may compile in or
 * store a DISPID, so changing a number breaks them even when the name stays.
 */
#include "dispatch_tables.h"

namespace tq::device_model {
namespace {

using tq::com::DispatchMember;
using tq::com::DispatchTable;
using tq::com::MakeThunk;
using tq::com::Optional;
using Kind = tq::com::MemberKind;

// A property that can be read and written takes two rows with the same name and DISPID, one kGet
// and one kPut; the kind tells them apart. Without a kPut row, an assignment by a late-bound
// client has no member to reach.
constexpr Kind kGet = Kind::PropertyGet;
constexpr Kind kPut = Kind::PropertyPut;
constexpr Kind kMethod = Kind::Method;

// DISPID 0 is DISPID_VALUE in COM, so Port is the default member and a client may leave out its
// name. For Each loops ask for DISPID_NEWENUM (-4), so EnumPorts must keep that number whatever
// its name. The numbers need not be consecutive: 11 follows 7.
constexpr DispatchMember kCondAmpRCMembers[] = {
    {"Port", 0, kGet, MakeThunk<&ICondAmpRC::get_Port>(), "property Port"},
    {"NumberOfPorts", 1, kGet, MakeThunk<&ICondAmpRC::get_NumberOfPorts>(),
     "property NumberOfPorts"},
    {"AddPort", 2, kMethod, MakeThunk<&ICondAmpRC::AddPort>(), "method AddPort"},
    {"RemovePort", 3, kMethod, MakeThunk<&ICondAmpRC::RemovePort>(), "method RemovePort"},
    {"Dictionary", 5, kGet, MakeThunk<&ICondAmpRC::get_Dictionary>(), "property Dictionary"},
    {"EnumPorts", DISPID_NEWENUM, kGet, MakeThunk<&ICondAmpRC::get_EnumPorts>(),
     "property EnumPorts"},
    {"SendChangedParameters", 6, kMethod, MakeThunk<&ICondAmpRC::SendChangedParameters>(),
     "method SendChangedParameters"},
    {"PowerOn", 7, kMethod, MakeThunk<&ICondAmpRC::PowerOn>(), "method PowerOn"},
    {"CopySetupFromAmplifier", 11, kMethod, MakeThunk<&ICondAmpRC::CopySetupFromAmplifier>(),
     "method CopySetupFromAmplifier"},
    {"CopySetupFromSetupFile", 12, kMethod, MakeThunk<&ICondAmpRC::CopySetupFromSetupFile>(),
     "method CopySetupFromSetupFile"},
    {"RecoveryFile", 13, kGet, MakeThunk<&ICondAmpRC::get_RecoveryFile>(), "property RecoveryFile"},
    {"ShowMessageLog", 14, kMethod, MakeThunk<&ICondAmpRC::ShowMessageLog>(),
     "method ShowMessageLog"},
    {"HookMessageLog", 15, kMethod, MakeThunk<&ICondAmpRC::HookMessageLog>()},
};

// VARIANT_BOOL is a plain short in C++, so a method pointer's type can't tell a Boolean from a
// VT_I2 number; the rows for Probe and Monitoring therefore name VT_BOOL. Monitoring needs it
// twice, for the value read and for the value written. Optional{"0"} gives Probe's argument a
// default, so a client may call Probe without one.
constexpr DispatchMember kPortMembers[] = {
    {"Amplifier", 0, kGet, MakeThunk<&IPort::get_Amplifier>(), "property Amplifier"},
    {"NumberOfAmplifiers", 1, kGet, MakeThunk<&IPort::get_NumberOfAmplifiers>(),
     "property NumberOfAmplifiers"},
    {"Number", 2, kGet, MakeThunk<&IPort::get_Number>(), "property Number"},
    {"Probe", 3, kMethod, MakeThunk<&IPort::Probe, VT_BOOL>(), "method Probe", Optional{"0"}},
    {"SendChangedParameters", 4, kMethod, MakeThunk<&IPort::SendChangedParameters>(),
     "method SendChangedParameters"},
    {"RecallWork", 5, kMethod, MakeThunk<&IPort::RecallWork>(), "method RecallWork"},
    {"PowerOn", 6, kMethod, MakeThunk<&IPort::PowerOn>(), "method PowerOn"},
    {"PowerOff", 7, kMethod, MakeThunk<&IPort::PowerOff>(), "method PowerOff"},
    {"Monitoring", 8, kGet, MakeThunk<&IPort::get_Monitoring, VT_BOOL>(), "property Monitoring"},
    {"Monitoring", 8, kPut, MakeThunk<&IPort::put_Monitoring, VT_BOOL>(), "property Monitoring"},
    {"EnumAmplifiers", DISPID_NEWENUM, kGet, MakeThunk<&IPort::get_EnumAmplifiers>(),
     "property EnumAmplifiers"},
    {"CopySetupFromAmplifier", 11, kMethod, MakeThunk<&IPort::CopySetupFromAmplifier>(),
     "method CopySetupFromAmplifier"},
    {"CopySetupFromSetupFile", 12, kMethod, MakeThunk<&IPort::CopySetupFromSetupFile>(),
     "method CopySetupFromSetupFile"},
};

// DISPIDs hold only within one interface: SendChangedParameters is 3 here but 4 on IPort and 6 on
// ICondAmpRC, and Monitoring is 7 here but 8 on IPort. A client must look a name up again for each
// interface. The types after RecallSetup's method go by argument position: VT_EMPTY leaves the
// first argument to its C++ type, so that VT_BOOL falls on the second.
constexpr DispatchMember kAmplifierMembers[] = {
    {"PolarisedSupply", 300, kGet, MakeThunk<&IAmplifier::get_PolarisedSupply>(),
     "property PolarisedSupply"},
    {"DisplayContrast", 301, kGet, MakeThunk<&IAmplifier::get_DisplayContrast>(),
     "property DisplayContrast"},
    {"DisplayBackLighting", 302, kGet, MakeThunk<&IAmplifier::get_DisplayBackLighting>(),
     "property DisplayBackLighting"},
    {"Type", 50, kGet, MakeThunk<&IAmplifier::get_Type>(), "property Type"},
    {"Channel", 0, kGet, MakeThunk<&IAmplifier::get_Channel>(), "property Channel"},
    {"Serial", 1002, kGet, MakeThunk<&IAmplifier::get_Serial>(), "property Serial"},
    {"NumberOfChannels", 2, kGet, MakeThunk<&IAmplifier::get_NumberOfChannels>(),
     "property NumberOfChannels"},
    {"SendChangedParameters", 3, kMethod, MakeThunk<&IAmplifier::SendChangedParameters>(),
     "method SendChangedParameters"},
    {"ApplyTranducerID", 4, kMethod, MakeThunk<&IAmplifier::ApplyTranducerID>(),
     "method ApplyTranducerID"},
    {"SwitchToZelkaPeakMeter", 5, kMethod, MakeThunk<&IAmplifier::SwitchToZelkaPeakMeter>(),
     "method SwitchToZelkaPeakMeter"},
    {"RecallWork", 6, kMethod, MakeThunk<&IAmplifier::RecallWork>(), "method RecallWork"},
    {"Monitoring", 7, kGet, MakeThunk<&IAmplifier::get_Monitoring, VT_BOOL>(),
     "property Monitoring"},
    {"Monitoring", 7, kPut, MakeThunk<&IAmplifier::put_Monitoring, VT_BOOL>(),
     "property Monitoring"},
    {"StoreSetup", 8, kMethod, MakeThunk<&IAmplifier::StoreSetup>(), "method StoreSetup"},
    {"RecallSetup", 9, kMethod, MakeThunk<&IAmplifier::RecallSetup, VT_EMPTY, VT_BOOL>(),
     "method RecallSetup"},
    {"RecallFactorySetup", 10, kMethod, MakeThunk<&IAmplifier::RecallFactorySetup, VT_BOOL>(),
     "method RecallDefaultSetup"},
    {"CopySetupFromAmplifier", 11, kMethod, MakeThunk<&IAmplifier::CopySetupFromAmplifier>(),
     "method CopySetupFromAmplifier"},
    {"CopySetupFromSetupFile", 12, kMethod, MakeThunk<&IAmplifier::CopySetupFromSetupFile>(),
     "method CopySetupFromSetupFile"},
    {"EnumChannels", DISPID_NEWENUM, kGet, MakeThunk<&IAmplifier::get_EnumChannels>(),
     "property EnumChannels"},
    {"Port", 1001, kGet, MakeThunk<&IAmplifier::get_Port>(), "property Port"},
    {"IsOnline", 1000, kGet, MakeThunk<&IAmplifier::get_IsOnline, VT_BOOL>(), "property IsOnline"},
    {"DaisyChainNumber", 1003, kGet, MakeThunk<&IAmplifier::get_DaisyChainNumber>(),
     "property DaisyChainNumber"},
    {"TQTypeNo", 1004, kGet, MakeThunk<&IAmplifier::get_TQTypeNo>(), "property TQTypeNo"},
    {"TQTypeNo", 1004, kPut, MakeThunk<&IAmplifier::put_TQTypeNo>(), "property TQTypeNo"},
};

// No row is a kPut and none has DISPID 0 or DISPID_NEWENUM, so a late-bound client can't assign to
// a channel's members, leave out a member's name or loop over a channel.
constexpr DispatchMember kChannelMembers[] = {
    {"OutputFloating", 400, kGet, MakeThunk<&IChannel::get_OutputFloating>(),
     "property OutputFloating"},
    {"OutputSensitivity", 401, kGet, MakeThunk<&IChannel::get_OutputSensitivity>(),
     "property OutputSensitivity"},
    {"LowerFrequencyLimit", 402, kGet, MakeThunk<&IChannel::get_LowerFrequencyLimit>(),
     "property LowerFrequencyLimit"},
    {"UpperFrequencyLimit", 403, kGet, MakeThunk<&IChannel::get_UpperFrequencyLimit>(),
     "property UpperFrequencyLimit"},
    {"Type", 50, kGet, MakeThunk<&IChannel::get_Type>(), "property Type"},
    {"Peak", 7, kGet, MakeThunk<&IChannel::get_Peak>(), "property Peak"},
    {"Overload", 8, kGet, MakeThunk<&IChannel::get_Overload>(), "property Overload"},
    {"Transducer", 9, kGet, MakeThunk<&IChannel::get_Transducer>(), "property Transducer"},
    {"AuxFilter", 10, kGet, MakeThunk<&IChannel::get_AuxFilter>(), "property AuxFilter"},
    {"TotalGain", 11, kGet, MakeThunk<&IChannel::get_TotalGain>(), "property TotalGain"},
    {"Number", 12, kGet, MakeThunk<&IChannel::get_Number>(), "property Number"},
    {"SendChangedParameters", 13, kMethod, MakeThunk<&IChannel::SendChangedParameters>(),
     "method SendChangedParameters"},
    {"Amplifier", 14, kGet, MakeThunk<&IChannel::get_Amplifier>(), "property Amplifier"},
};

// DISPID 50, which is Type in three other tables, belongs to TransducerMode here. Position is the
// one member that late-bound clients can assign to.
constexpr DispatchMember kTransducerMembers[] = {
    {"TransducerSensitivity", 500, kGet, MakeThunk<&ITransducer::get_TransducerSensitivity>(),
     "property TransducerSensitivity"},
    {"Supply", 502, kGet, MakeThunk<&ITransducer::get_Supply>(), "property Supply"},
    {"CableLength", 503, kGet, MakeThunk<&ITransducer::get_CableLength>(), "property CableLength"},
    {"InputFloating", 504, kGet, MakeThunk<&ITransducer::get_InputFloating>(),
     "property InputFloating"},
    {"LumivoVoltage", 505, kGet, MakeThunk<&ITransducer::get_LumivoVoltage>(),
     "property LumivoVoltage"},
    {"ApplicationCorrection", 506, kGet, MakeThunk<&ITransducer::get_ApplicationCorrection>(),
     "property ApplicationCorrection"},
    {"TransducerMode", 50, kGet, MakeThunk<&ITransducer::get_TransducerMode>(),
     "property TransducerMode"},
    {"Position", 10, kGet, MakeThunk<&ITransducer::get_Position>(), "property Position"},
    {"Position", 10, kPut, MakeThunk<&ITransducer::put_Position>(), "property Position"},
    {"SendChangedParameters", 1, kMethod, MakeThunk<&ITransducer::SendChangedParameters>(),
     "method SendChangedParameters"},
    {"ChargeInjectionCalibrate", 507, kGet, MakeThunk<&ITransducer::get_ChargeInjectionCalibrate>(),
     "property ChargeInjectionCalibrate"},
    {"ChargeInjectionFrequency", 508, kGet, MakeThunk<&ITransducer::get_ChargeInjectionFrequency>(),
     "property ChargeInjectionFrequency"},
    {"PerformMRTest", 2, kMethod, MakeThunk<&ITransducer::PerformMRTest>()},
    {"MRImpulseFrequency", 703, kGet, MakeThunk<&ITransducer::get_MRImpulseFrequency>(),
     "method MRImpulseFrequency"},
    {"MRDeviation", 701, kGet, MakeThunk<&ITransducer::get_MRDeviation>()},
    {"MRMeasured", 702, kGet, MakeThunk<&ITransducer::get_MRMeasured>()},
};

// The name AuxFilter occurs on two interfaces: as DISPID 10 on IChannel and as 600 here. They are
// separate members with their own thunks.
constexpr DispatchMember kAuxFilterMembers[] = {
    {"AuxFilter", 600, kGet, MakeThunk<&IAuxFilter::get_AuxFilter>(), "property AuxFilter"},
    {"Type", 50, kGet, MakeThunk<&IAuxFilter::get_Type>(), "property Type"},
    {"SendChangedParameters", 1, kMethod, MakeThunk<&IAuxFilter::SendChangedParameters>(),
     "method SendChangedParameters"},
};

// Nothing has DISPID 0, so a client must write Value by name; assigning to the parameter object
// itself finds no default member. Range and Range2 are 7 and 8, their AsVariant counterparts 12
// and 13, so a client chooses the form of a range by the member it asks for.
constexpr DispatchMember kParameterMembers[] = {
    {"Value", 1, kGet, MakeThunk<&IParameter::get_Value>(), "property Value"},
    {"Value", 1, kPut, MakeThunk<&IParameter::put_Value>(), "property Value"},
    {"State", 2, kGet, MakeThunk<&IParameter::get_State>(), "property State"},
    {"Undo", 3, kMethod, MakeThunk<&IParameter::Undo>(), "method Undo"},
    {"ID", 4, kGet, MakeThunk<&IParameter::get_ID>(), "property ID"},
    {"Send", 5, kMethod, MakeThunk<&IParameter::Send>(), "method Send (if changed)"},
    {"Value2", 6, kGet, MakeThunk<&IParameter::get_Value2>(), "property Value2"},
    {"Value2", 6, kPut, MakeThunk<&IParameter::put_Value2>(), "property Value2"},
    {"Range", 7, kGet, MakeThunk<&IParameter::get_Range>(), "property Range"},
    {"Range2", 8, kGet, MakeThunk<&IParameter::get_Range2>(), "property Range2"},
    {"ForceSend", 9, kMethod, MakeThunk<&IParameter::ForceSend>(), "method ForceSend"},
    {"Invalidate", 10, kMethod, MakeThunk<&IParameter::Invalidate>(), "method Invalidate"},
    {"Validate", 11, kMethod, MakeThunk<&IParameter::Validate>(), "method Validate"},
    {"RangeAsVariant", 12, kGet, MakeThunk<&IParameter::get_RangeAsVariant>(),
     "property RangeAsVariant"},
    {"Range2AsVariant", 13, kGet, MakeThunk<&IParameter::get_Range2AsVariant>(),
     "property Range2AsVariant"},
};

// Translate is all that late-bound clients reach of CDictionary: its Load, LoadFile and
// LoadFromXML are plain C++ methods without a row.
constexpr DispatchMember kDictionaryMembers[] = {
    {"Translate", 1, kMethod, MakeThunk<&IDictionary::Translate>(), "method Translate"},
};

// The numbers from 0x60020003 on have the form that MIDL gives to members without an explicit id,
// where the low part is the member's place in the interface, counted from 0. The first three rows
// take places 0 to 2, so IsDirty is 3 and Remove, the eleventh, is 0x6002000A. A member added in
// between must not shift the numbers after it.
constexpr DispatchMember kSetupFileMembers[] = {
    {"Amplifier", 0, kGet, MakeThunk<&ISetupFile::get_Amplifier>(), "property Amplifier"},
    {"NumberOfAmplifiers", 1, kGet, MakeThunk<&ISetupFile::get_NumberOfAmplifiers>(),
     "property NumberOfAmplifiers"},
    {"EnumAmplifiers", DISPID_NEWENUM, kGet, MakeThunk<&ISetupFile::get_EnumAmplifiers>(),
     "property EnumAmplifiers"},
    {"IsDirty", 0x60020003, kGet, MakeThunk<&ISetupFile::get_IsDirty, VT_BOOL>(),
     "property IsDirty"},
    {"InitNew", 0x60020004, kMethod, MakeThunk<&ISetupFile::InitNew>(), "method InitNew"},
    {"LoadFromURL", 0x60020005, kMethod, MakeThunk<&ISetupFile::LoadFromURL>(),
     "method LoadFromURL"},
    {"SaveToURL", 0x60020006, kMethod, MakeThunk<&ISetupFile::SaveToURL>(), "method SaveToURL"},
    {"AddAmplifier", 0x60020007, kMethod, MakeThunk<&ISetupFile::AddAmplifier>(),
     "method AddAmplifier"},
    {"AddPort", 0x60020008, kMethod, MakeThunk<&ISetupFile::AddPort>(), "method AddPort"},
    {"AddRC", 0x60020009, kMethod, MakeThunk<&ISetupFile::AddRC>(), "method AddRC"},
    {"Remove", 0x6002000A, kMethod, MakeThunk<&ISetupFile::Remove>(), "method Remove"},
};

} // namespace

// A const object at namespace scope has internal linkage unless it was declared extern before. The
// header holds that declaration, so it must stay included, and a new table needs a line there too,
// or other source files can't link to it.
const DispatchTable kICondAmpRCTable{"ICondAmpRC", "ICondAmpRC Interface", kCondAmpRCMembers};
const DispatchTable kIPortTable{"IPort", "IPort Interface", kPortMembers};
const DispatchTable kIAmplifierTable{"IAmplifier", "IAmplifier Interface", kAmplifierMembers};
const DispatchTable kIChannelTable{"IChannel", "IChannel Interface", kChannelMembers};
const DispatchTable kITransducerTable{"ITransducer", "ITransducer Interface", kTransducerMembers};
const DispatchTable kIAuxFilterTable{"IAuxFilter", "IAuxFilter Interface", kAuxFilterMembers};
const DispatchTable kIParameterTable{"IParameter", "IParameter Interface", kParameterMembers};
const DispatchTable kIDictionaryTable{"IDictionary", "IDictionary Interface", kDictionaryMembers};
const DispatchTable kISetupFileTable{"ISetupFile", "ISetupFile Interface", kSetupFileMembers};

} // namespace tq::device_model
