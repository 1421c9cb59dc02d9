// Every member of every dual interface answers by name with its member
// identifier and kind, as late-bound clients find them.

#include "dispatch_tables.h"

#include "com/bstr.h"
#include "com/ptr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::device_model {
namespace {

using Kind = tq::com::MemberKind;

// Compares the dispatch tables of nine interfaces with a hand-written list of the names,
// identifiers and kinds their members must have. Interfaces() returns that list, and the first two
// tests walk it, so an interface added there is covered by both without further code. The third
// test works on the IParameter table alone, for failing lookups and for type information. The
// expected numbers are spelled out here instead of being taken from the tables, so a renumbered
// member shows up as a failure.
struct Member {
    const char* name;
    DISPID dispid;
    Kind kind;
};

// The table is pointed to, not owned. A property that can be read and written takes two entries in
// members, because the length of this list is compared with the length of the table.
struct Interface {
    const tq::com::DispatchTable* table;
    const char* name;
    std::vector<Member> members;
};

// A read-write property has one G row and one P row under the same identifier, such as Monitoring
// with 8 in IPort.
constexpr Kind G = Kind::PropertyGet;
constexpr Kind P = Kind::PropertyPut;
constexpr Kind M = Kind::Method;

// Built on the first call and shared by the tests through the reference. Identifier 0 is the
// standard default member (DISPID_VALUE) and -4 the standard enumerator (DISPID_NEWENUM) that a
// For Each loop asks for, so these two values are fixed by Automation and not free to change.
const std::vector<Interface>& Interfaces() {
    static const std::vector<Interface> interfaces = {
        {&kICondAmpRCTable,
         "ICondAmpRC",
         {{"Port", 0, G},
          {"NumberOfPorts", 1, G},
          {"AddPort", 2, M},
          {"RemovePort", 3, M},
          {"Dictionary", 5, G},
          {"EnumPorts", -4, G},
          {"SendChangedParameters", 6, M},
          {"PowerOn", 7, M},
          {"CopySetupFromAmplifier", 11, M},
          {"CopySetupFromSetupFile", 12, M},
          {"RecoveryFile", 13, G},
          {"ShowMessageLog", 14, M},
          {"HookMessageLog", 15, M}}},
        {&kIPortTable,
         "IPort",
         {{"Amplifier", 0, G},
          {"NumberOfAmplifiers", 1, G},
          {"Number", 2, G},
          {"Probe", 3, M},
          {"SendChangedParameters", 4, M},
          {"RecallWork", 5, M},
          {"PowerOn", 6, M},
          {"PowerOff", 7, M},
          {"Monitoring", 8, G},
          {"Monitoring", 8, P},
          {"EnumAmplifiers", -4, G},
          {"CopySetupFromAmplifier", 11, M},
          {"CopySetupFromSetupFile", 12, M}}},
        {&kIAmplifierTable,
         "IAmplifier",
         {{"PolarisedSupply", 300, G},
          {"DisplayContrast", 301, G},
          {"DisplayBackLighting", 302, G},
          {"Type", 50, G},
          {"Channel", 0, G},
          {"Serial", 1002, G},
          {"NumberOfChannels", 2, G},
          {"SendChangedParameters", 3, M},
          {"ApplyTranducerID", 4, M},
          {"SwitchToZelkaPeakMeter", 5, M},
          {"RecallWork", 6, M},
          {"Monitoring", 7, G},
          {"Monitoring", 7, P},
          {"StoreSetup", 8, M},
          {"RecallSetup", 9, M},
          {"RecallFactorySetup", 10, M},
          {"CopySetupFromAmplifier", 11, M},
          {"CopySetupFromSetupFile", 12, M},
          {"EnumChannels", -4, G},
          {"Port", 1001, G},
          {"IsOnline", 1000, G},
          {"DaisyChainNumber", 1003, G},
          {"TQTypeNo", 1004, G},
          {"TQTypeNo", 1004, P}}},
        {&kIChannelTable,
         "IChannel",
         {{"OutputFloating", 400, G},
          {"OutputSensitivity", 401, G},
          {"LowerFrequencyLimit", 402, G},
          {"UpperFrequencyLimit", 403, G},
          {"Type", 50, G},
          {"Peak", 7, G},
          {"Overload", 8, G},
          {"Transducer", 9, G},
          {"AuxFilter", 10, G},
          {"TotalGain", 11, G},
          {"Number", 12, G},
          {"SendChangedParameters", 13, M},
          {"Amplifier", 14, G}}},
        {&kITransducerTable,
         "ITransducer",
         {{"TransducerSensitivity", 500, G},
          {"Supply", 502, G},
          {"CableLength", 503, G},
          {"InputFloating", 504, G},
          {"LumivoVoltage", 505, G},
          {"ApplicationCorrection", 506, G},
          {"TransducerMode", 50, G},
          {"Position", 10, G},
          {"Position", 10, P},
          {"SendChangedParameters", 1, M},
          {"ChargeInjectionCalibrate", 507, G},
          {"ChargeInjectionFrequency", 508, G},
          {"PerformMRTest", 2, M},
          {"MRImpulseFrequency", 703, G},
          {"MRDeviation", 701, G},
          {"MRMeasured", 702, G}}},
        {&kIAuxFilterTable,
         "IAuxFilter",
         {{"AuxFilter", 600, G}, {"Type", 50, G}, {"SendChangedParameters", 1, M}}},
        {&kIParameterTable,
         "IParameter",
         {{"Value", 1, G},
          {"Value", 1, P},
          {"State", 2, G},
          {"Undo", 3, M},
          {"ID", 4, G},
          {"Send", 5, M},
          {"Value2", 6, G},
          {"Value2", 6, P},
          {"Range", 7, G},
          {"Range2", 8, G},
          {"ForceSend", 9, M},
          {"Invalidate", 10, M},
          {"Validate", 11, M},
          {"RangeAsVariant", 12, G},
          {"Range2AsVariant", 13, G}}},
        {&kIDictionaryTable, "IDictionary", {{"Translate", 1, M}}},
        {&kISetupFileTable,
         "ISetupFile",
         {{"Amplifier", 0, G},
          {"NumberOfAmplifiers", 1, G},
          {"EnumAmplifiers", -4, G},
          {"IsDirty", 0x60020003, G},
          {"InitNew", 0x60020004, M},
          {"LoadFromURL", 0x60020005, M},
          {"SaveToURL", 0x60020006, M},
          {"AddAmplifier", 0x60020007, M},
          {"AddPort", 0x60020008, M},
          {"AddRC", 0x60020009, M},
          {"Remove", 0x6002000A, M}}},
    };
    // The list is a function-local static, so the reference stays valid after the call.
    return interfaces;
}

// The equal counts and the search for each listed row work together: as the rows of an interface
// differ from one another, a table that passes both holds no member that is missing from the list.
TEST(DispatchTables, EveryMemberAnswersByNameWithItsIdentifierAndKind) {
    for (const Interface& itf : Interfaces()) {
        SCOPED_TRACE(itf.name);
        EXPECT_STREQ(itf.table->name, itf.name);
        // Both sides are made std::string so that the text is compared and not the pointers; for
        // IPort the help must read "IPort Interface".
        EXPECT_EQ(std::string(itf.table->help), std::string(itf.name) + " Interface");
        EXPECT_EQ(itf.table->members.size(), itf.members.size());
        for (const Member& expected : itf.members) {
            SCOPED_TRACE(expected.name);
            // By name, in any case, as scripts write it.
            std::u16string lower = Utf16FromUtf8(expected.name);
            // Only A to Z are shifted, by 32, so "Value2" is looked up as "value2" with its digit
            // unchanged.
            for (char16_t& c : lower) {
                c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
            }
            LPOLESTR names[] = {lower.data()};
            // No row uses 12345, so a lookup that reports success without writing the identifier
            // fails the comparison below.
            DISPID id = 12345;
            // The lookup cannot tell a getter from a setter: both Monitoring rows of IPort resolve
            // to 8. The scan that follows checks the kind.
            ASSERT_EQ(tq::com::DispatchGetIDsOfNames(*itf.table, IID_NULL, names, 1, &id), S_OK);
            EXPECT_EQ(id, expected.dispid);
            bool found = false;
            for (const tq::com::DispatchMember& member : itf.table->members) {
                // This comparison is case-sensitive, so it also pins the spelling of the name,
                // which the lower-case lookup leaves open.
                found = found || (std::string_view(member.name) == expected.name &&
                                  member.dispid == expected.dispid && member.kind == expected.kind);
            }
            EXPECT_TRUE(found) << "no member of this kind";
        }
    }
}

TEST(DispatchTables, PassTheSelfCheck) {
    for (const Interface& itf : Interfaces()) {
        // The check returns its findings as a container, and the matcher prints what is in it when
        // it is not empty.
        EXPECT_THAT(tq::com::CheckDispatchTable(*itf.table), ::testing::IsEmpty()) << itf.name;
    }
}

TEST(DispatchTables, UnknownNamesAndTypeInformation) {
    std::u16string name = u"NoSuchMember";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(tq::com::DispatchGetIDsOfNames(kIParameterTable, IID_NULL, names, 1, &id),
              DISP_E_UNKNOWNNAME);
    ComPtr<ITypeInfo> info;
    // Index 0 is the one that yields type information below; 1 must be refused even though the out
    // pointer is good.
    EXPECT_EQ(tq::com::DispatchGetTypeInfo(kIParameterTable, 1, info.put()), DISP_E_BADINDEX);
    EXPECT_EQ(tq::com::DispatchGetTypeInfo(kIParameterTable, 0, nullptr), E_POINTER);
    // An ASSERT, because info is dereferenced next.
    ASSERT_EQ(tq::com::DispatchGetTypeInfo(kIParameterTable, 0, info.put()), S_OK);
    Bstr help;
    // 5 is the identifier of Send in the IParameter list above. Only the help text is asked for;
    // the name, help context and help file are passed as null.
    ASSERT_EQ(info->GetDocumentation(5, nullptr, help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(help.utf8(), "method Send (if changed)");
}

} // namespace
} // namespace tq::device_model
