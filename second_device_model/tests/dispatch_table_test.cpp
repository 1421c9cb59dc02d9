// Every member of every dual interface answers by name with its member identifier and kind,
// as late-bound clients find them, and Invoke fills in the optional arguments left out.

#include "dispatch_tables.h"
#include "recording_objects.h"
#include "test_objects.h"
#include "test_support/dispatch_walk.h"

#include "com/bstr.h"
#include "com/object.h"
#include "com/ptr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::rv40data {
namespace {

using Kind = tq::com::MemberKind;

using Member = tq::test_support::ExpectedMember;

// One row of expectations: the table under test, the name shown when a check on it fails, and its
// members in slot order. The table is held by address, so the tests look at the one the interfaces
// use and not at a copy.
struct Interface {
    const tq::com::DispatchTable* table;
    const char* name;
    // Order counts here, and a property that can be read and written takes two rows with the same
    // identifier, one for each kind.
    std::vector<Member> members;
};

constexpr Kind G = Kind::PropertyGet;
constexpr Kind P = Kind::PropertyPut;
constexpr Kind M = Kind::Method;

// The members IPort and ISetupFile share with IAmplifierCollection, kept once and joined in front
// of their own. Identifier 0 is DISPID_VALUE, the default member a client reaches without naming
// it. The enumerator has DISPID_NEWENUM, -4, in place of a number from the 0x6002 row, because For
// Each asks for that identifier.
const std::vector<Member> kCollection = {
    {"Amplifier", 0, G}, {"NumberOfAmplifiers", 0x60020001, G}, {"EnumAmplifiers", -4, G}};

// The low part of each identifier is the member's place in the interface: Parameter is at place 0,
// and CopySetupFromSetupFile at place 10 ends in 0x000A. IRv40Amplifier begins with these same
// rows, so a change here alters the expectation for both interfaces.
const std::vector<Member> kAmplifier = {{"Parameter", 0x60020000, G},
                                        {"IsVirtual", 0x60020001, G},
                                        {"IsOnline", 0x60020002, G},
                                        {"Port", 0x60020003, G},
                                        {"NumberInDaisyChain", 0x60020004, G},
                                        {"Serial", 0x60020005, G},
                                        {"TypeNumber", 0x60020006, G},
                                        {"SendChangedParameters", 0x60020007, M},
                                        {"RecallFactorySetup", 0x60020008, M},
                                        {"CopySetupFromAmplifier", 0x60020009, M},
                                        {"CopySetupFromSetupFile", 0x6002000A, M}};

// Puts an interface's own members behind the inherited ones, as a derived interface's slots follow
// those of its base.
std::vector<Member> Joined(std::vector<Member> base, const std::vector<Member>& own) {
    // The base came in by value, so the insert grows a copy and the shared lists stay as they are
    // for the next caller.
    base.insert(base.end(), own.begin(), own.end());
    return base;
}

// The list is built on the first call and lives until the program ends, so the tests can hold
// references into it.
const std::vector<Interface>& Interfaces() {
    // An interface's own members after an inherited part count from 0x60030000. A put row takes a
    // slot but repeats the identifier of its get, which leaves a gap in the numbers: Position is
    // read in own slot 9 and written in slot 10, both as 0x60030009, so TransducerSerial in slot
    // 11 is 0x6003000B and 0x6003000A does not occur. EnumPorts leaves the same kind of gap at
    // 0x60020003, since it answers as -4.
    static const std::vector<Interface> interfaces = {
        {&kIAmplifierCollectionTable, "IAmplifierCollection", kCollection},
        {&kIPortTable, "IPort",
         Joined(kCollection, {{"Controller", 0x60030000, G},
                              {"PortNumber", 0x60030001, G},
                              {"Disconnect", 0x60030002, M},
                              {"Probe", 0x60030003, M},
                              {"PowerOn", 0x60030004, M},
                              {"PowerOff", 0x60030005, M},
                              {"SendChangedParameters", 0x60030006, M},
                              {"CopySetupFromAmplifier", 0x60030007, M},
                              {"CopySetupFromSetupFile", 0x60030008, M}})},
        {&kISetupFileTable, "ISetupFile",
         Joined(kCollection, {{"IsDirty", 0x60030000, G},
                              {"InitNew", 0x60030001, M},
                              {"AddAmplifier", 0x60030002, M},
                              {"AddPort", 0x60030003, M},
                              {"Remove", 0x60030004, M},
                              {"Load", 0x60030005, M},
                              {"Save", 0x60030006, M}})},
        {&kIControllerTable,
         "IController",
         {{"Port", 0, G},
          {"NumberOfPorts", 0x60020001, G},
          {"ConnectPort", 0x60020002, M},
          {"EnumPorts", -4, G},
          {"CreateSetupFile", 0x60020004, M},
          {"ShowMessageLog", 0x60020005, M},
          {"SendChangedParameters", 0x60020006, M},
          {"CopySetupFromAmplifier", 0x60020007, M},
          {"CopySetupFromSetupFile", 0x60020008, M},
          {"TranslateID", 0x60020009, M}}},
        {&kIAmplifierTable, "IAmplifier", kAmplifier},
        {&kIRv40AmplifierTable, "IRv40Amplifier",
         Joined(kAmplifier, {{"AuxFilter", 0x60030000, G},
                             {"AuxFilterType", 0x60030001, G},
                             {"LumivoCurrent", 0x60030002, G},
                             {"Mode", 0x60030003, G},
                             {"InputFloating", 0x60030004, G},
                             {"LowerFrequencyLimit", 0x60030005, G},
                             {"Gain", 0x60030006, G},
                             {"Mux", 0x60030007, G},
                             {"Tacho", 0x60030008, G},
                             {"Position", 0x60030009, G},
                             {"Position", 0x60030009, P},
                             {"TransducerSerial", 0x6003000B, G},
                             {"TransducerType", 0x6003000C, G},
                             {"TransducerSensitivity", 0x6003000D, G},
                             {"TransducerSensitivityUnits", 0x6003000E, G},
                             {"AuxModule", 0x6003000F, G},
                             {"Overload", 0x60030010, G},
                             {"FastAccess", 0x60030011, G},
                             {"QueryZUDA", 0x60030012, M},
                             {"TransducerSensitivity", 0x6003000D, P},
                             {"TransducerSensitivityUnits", 0x6003000E, P},
                             {"TransducerSerial", 0x6003000B, P}})},
        {&kIParameterTable,
         "IParameter",
         {{"Value", 0, G},
          {"Value", 0, P},
          {"Name", 0x60020002, G},
          {"Identifier", 0x60020003, G},
          {"ValueText", 0x60020004, G},
          {"Amplifier", 0x60020005, G},
          {"Channel", 0x60020006, G},
          {"State", 0x60020007, G},
          {"Undo", 0x60020008, M},
          {"Send", 0x60020009, M},
          {"Range", 0x6002000A, G},
          {"RangeAsVariant", 0x6002000B, G}}},
    };
    return interfaces;
}

// The expected rows are literals and not read from the tables, so a member that is moved, renamed
// or renumbered in a table no longer agrees with its row. Clients may have stored these numbers,
// so a row should change only together with the published interface.
TEST(Rv40DispatchTables, EveryMemberAnswersByNameWithItsIdentifierAndKindInSlotOrder) {
    for (const Interface& itf : Interfaces()) {
        tq::test_support::ExpectMembersInSlotOrder(*itf.table, itf.name, itf.members);
    }
}

TEST(Rv40DispatchTables, PassTheSelfCheck) {
    // The check needs no expected members, only the table itself; it passes when the list of
    // complaints that comes back is empty.
    for (const Interface& itf : Interfaces()) {
        // An EXPECT lets the loop go on, so one run names each table that fails.
        EXPECT_THAT(tq::com::CheckDispatchTable(*itf.table), ::testing::IsEmpty()) << itf.name;
    }
}

// C++ code uses the constants of the header while late-bound clients use the numbers in the
// tables. Samples of the constants are compared here with the same literals as in the lists above,
// which ties the two together.
TEST(Rv40DispatchTables, TheHeaderNamesTheSameIdentifiers) {
    EXPECT_EQ(IRv40Amplifier::DispIds::kParameter, 0x60020000);
    EXPECT_EQ(IRv40Amplifier::DispIds::kQueryZUDA, 0x60030012);
    EXPECT_EQ(IPort::DispIds::kAmplifier, 0);
    // The list above expects -4 for EnumPorts; here the constant is held to the system's own name
    // for that number.
    EXPECT_EQ(IController::DispIds::kEnumPorts, DISPID_NEWENUM);
    // Identifiers of libraries, classes and interfaces are compared as text. They are what
    // registrations and built clients refer to, so a changed digit would leave those clients
    // without the object they ask for.
    EXPECT_EQ(GuidToString(LIBID_TQRv40DATALib), "{C0A88AA3-BC19-4A4F-80BD-C503A809C4A2}");
    EXPECT_EQ(GuidToString(CLSID_TQController), "{38B2B7DA-6586-4C31-A1FC-4FD54EDC37C5}");
    EXPECT_EQ(GuidToString(IID_IControllerEvents), "{F0455465-8B26-4DBD-BFFA-C5BCBBC7829D}");
    EXPECT_STREQ(kControllerProgId, "TQRv40Data.TQController");
    EXPECT_EQ(IID_IPersistXML, MakeGuid("7F366CD5-E559-44C6-9F8C-8134FDFE0383"));
}

// An amplifier and a setup file that record the arguments Invoke passes them.
class RecordingAmplifier : public tq::com::DispatchImpl<IRv40Amplifier, kIRv40AmplifierTable> {
public:
    using Interfaces = tq::com::InterfaceList<IRv40Amplifier, IDispatch>;

    // Notes which parameter and channel Invoke passed. It succeeds with no object, which is enough
    // here because the test looks at the arguments and not at the result.
    HRESULT get_Parameter(BSTR ID, LONG ch, IParameter** parameter) override {
        // The caller owns the BSTR and may free it after the call, so the text is copied into a
        // string.
        parameterCalls.emplace_back(Utf8FromBstr(ID), ch);
        *parameter = nullptr;
        return S_OK;
    }
    // The channel noted here shows the default that Invoke put in. The count of 16 is a fixed
    // answer that the test looks for in the result variant.
    HRESULT QueryZUDA(LONG ch, LONG* count) override {
        zudaChannels.push_back(ch);
        *count = 16;
        return S_OK;
    }
    // The members from here on are needed only to make the class concrete. Each fails with
    // E_NOTIMPL, so a call that reaches the wrong member cannot pass for a success.
    HRESULT get_IsVirtual(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_IsOnline(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Port(IPort**) override { return E_NOTIMPL; }
    HRESULT get_NumberInDaisyChain(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Serial(LONG*) override { return E_NOTIMPL; }
    HRESULT get_TypeNumber(BSTR*) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT RecallFactorySetup() override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override { return E_NOTIMPL; }
    HRESULT get_AuxFilter(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_AuxFilterType(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LumivoCurrent(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_Mode(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_InputFloating(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_LowerFrequencyLimit(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_Gain(LONG, IParameter**) override { return E_NOTIMPL; }
    HRESULT get_Mux(IParameter**) override { return E_NOTIMPL; }
    HRESULT get_Tacho(IParameter**) override { return E_NOTIMPL; }
    HRESULT get_Position(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Position(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT get_TransducerSerial(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TransducerType(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT get_TransducerSensitivity(LONG, double*) override { return E_NOTIMPL; }
    HRESULT get_TransducerSensitivityUnits(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_AuxModule(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Overload(LONG, OVERLOAD_T*) override { return E_NOTIMPL; }
    HRESULT get_FastAccess(LONG*) override { return E_NOTIMPL; }
    HRESULT put_TransducerSensitivity(LONG, double) override { return E_NOTIMPL; }
    HRESULT put_TransducerSensitivityUnits(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT put_TransducerSerial(LONG, BSTR) override { return E_NOTIMPL; }

    // One entry for each call that got as far as the member, in call order; it stays empty when
    // Invoke refuses the arguments first.
    std::vector<std::pair<std::string, LONG>> parameterCalls;
    std::vector<LONG> zudaChannels;
};

// Only Save does anything, since it is the member whose optional argument the test leaves out.
class RecordingSetupFile : public tq::com::DispatchImpl<ISetupFile, kISetupFileTable> {
public:
    using Interfaces = tq::com::InterfaceList<ISetupFile, IDispatch>;

    HRESULT Save(BSTR fileName) override {
        saves.push_back(Utf8FromBstr(fileName));
        return S_OK;
    }
    HRESULT get_Amplifier(LONG, IAmplifier**) override { return E_NOTIMPL; }
    HRESULT get_NumberOfAmplifiers(LONG*) override { return E_NOTIMPL; }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_IsDirty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew() override { return E_NOTIMPL; }
    HRESULT AddAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT AddPort(IPort*) override { return E_NOTIMPL; }
    HRESULT Remove(LONG) override { return E_NOTIMPL; }
    HRESULT Load(BSTR) override { return E_NOTIMPL; }

    std::vector<std::string> saves;
};

// Invoke by name with the arguments given (first argument first); the result in *result.
HRESULT Call(IDispatch* object, const char* name, WORD flags, std::vector<Variant> args,
             VARIANT* result = nullptr, UINT* argErr = nullptr) {
    // GetIDsOfNames takes pointers to writable text, so the name needs a buffer of its own that
    // lasts through the call.
    std::u16string wide = Utf16FromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    // A name the object does not know ends the call here with the lookup's error; *argErr is then
    // left as the caller set it.
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) {
        return hr;
    }
    // DISPPARAMS wants the last argument first. The arguments {"G", 5} become {5, "G"}, so index 0
    // is the channel and index 1 the identifier.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    // No named arguments are passed. That suits methods and property reads; a property put would
    // need its value named DISPID_PROPERTYPUT.
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // Zeroed, so that clearing it below is well defined also when Invoke writes nothing into it.
    EXCEPINFO info{};
    UINT err = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, &info, &err);
    // Strings that Invoke leaves in the exception record belong to the caller, so they are given
    // back here whatever the result was.
    tq::com::ClearExcepInfo(&info);
    if (argErr != nullptr) {
        *argErr = err;
    }
    return hr;
}

// In this namespace testing means tq::rv40data::testing, which is why the matchers of gmock are
// written with a leading :: below.
class Owner final : public testing::CountingOwner {};

TEST(Rv40DispatchInvoke, OptionalArgumentsLeftOutTakeTheirDefaults) {
    // Declared before the embedded objects, which hold its address, so it is destroyed after them.
    Owner owner;
    tq::com::EmbeddedObject<testing::RecordingPort> port(&owner, nullptr, 3);
    tq::com::EmbeddedObject<RecordingAmplifier> amplifier(&owner);
    tq::com::EmbeddedObject<RecordingSetupFile> file(&owner);

    // The first call leaves the argument out and the second gives it. The pair recorded,
    // VARIANT_FALSE then VARIANT_TRUE, shows both the default and that a given value replaces it.
    ASSERT_EQ(Call(&port, "Probe", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(Call(&port, "Probe", DISPATCH_METHOD, {Variant(true)}), S_OK);
    EXPECT_THAT(port.probes, ::testing::ElementsAre(VARIANT_FALSE, VARIANT_TRUE));
    ASSERT_EQ(Call(&port, "PowerOn", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(Call(&port, "PowerOn", DISPATCH_METHOD, {Variant(std::int32_t{4})}), S_OK);
    // 16 comes from the table's default for the call without arguments, 4 from the client.
    EXPECT_THAT(port.powerOns, ::testing::ElementsAre(16, 4));

    Variant result;
    ASSERT_EQ(Call(&amplifier, "Parameter", DISPATCH_PROPERTYGET, {Variant("G")}, &result), S_OK);
    ASSERT_EQ(Call(&amplifier, "Parameter", DISPATCH_PROPERTYGET,
                   {Variant("MODE"), Variant(std::int32_t{5})}, result.put()),
              S_OK);
    using Call_ = std::pair<std::string, LONG>;
    // The channel left out arrives as 0, and the identifier, which has no default in this test, is
    // given both times.
    EXPECT_THAT(amplifier.parameterCalls, ::testing::ElementsAre(Call_{"G", 0}, Call_{"MODE", 5}));
    ASSERT_EQ(Call(&amplifier, "QueryZUDA", DISPATCH_METHOD, {}, result.put()), S_OK);
    // The LONG that the member wrote through its out pointer comes back as the return value, in a
    // variant of type VT_I4.
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 16);
    ASSERT_EQ(Call(&amplifier, "QueryZUDA", DISPATCH_METHOD, {Variant(std::int32_t{7})}), S_OK);
    // For this member the channel left out is -1 and not the 0 that Parameter takes, so the
    // default belongs to each member and is not a general rule.
    EXPECT_THAT(amplifier.zudaChannels, ::testing::ElementsAre(-1, 7));

    ASSERT_EQ(Call(&file, "Save", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(Call(&file, "Save", DISPATCH_METHOD, {Variant("chain.dat")}), S_OK);
    EXPECT_THAT(file.saves, ::testing::ElementsAre("", "chain.dat"));
    // The count is back at 1: no call left a reference on the embedded objects' owner.
    EXPECT_EQ(owner.references, 1u);
}

TEST(Rv40DispatchInvoke, AnArgumentOfTheWrongTypeIsRefusedBeforeTheMemberRuns) {
    Owner owner;
    tq::com::EmbeddedObject<testing::RecordingPort> port(&owner, nullptr, 3);
    tq::com::EmbeddedObject<RecordingAmplifier> amplifier(&owner);
    // A value that no call here would give, so the 0 expected below must have been written by
    // Call.
    UINT argErr = 99;
    EXPECT_EQ(Call(&port, "PowerOn", DISPATCH_METHOD, {Variant("many")}, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // The refusal came from converting the arguments, before the member could record anything.
    EXPECT_TRUE(port.powerOns.empty());
    // The channel is the second argument: its index counts from the last one.
    Variant result;
    // Reversed, the arguments are {"channel one", "G"}. The text that is no number is the last
    // argument given and so has index 0, while the identifier would be index 1.
    EXPECT_EQ(Call(&amplifier, "Parameter", DISPATCH_PROPERTYGET,
                   {Variant("G"), Variant("channel one")}, result.put(), &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_TRUE(amplifier.parameterCalls.empty());
    // A text that holds a number is converted, as automation clients expect.
    EXPECT_EQ(Call(&port, "PowerOn", DISPATCH_METHOD, {Variant("5")}), S_OK);
    // A single entry: the refused "many" left none, and "5" arrived as the number 5.
    EXPECT_THAT(port.powerOns, ::testing::ElementsAre(5));
}

} // namespace
} // namespace tq::rv40data
