/*
 * Feeds deliberately faulty dispatch tables to CheckDispatchTable and compares the messages it
 * returns. Each small table breaks one rule about names, DISPIDs, member kinds, signatures or
 * defaults, and kFaulty pairs it with a piece of the expected message. The parameterized test
 * wraps each of them in a table called ISample, which is why that name appears in the expected
 * texts. The real tables of Sample and Kit must give no message at all.
 */
#include "kit.h"
#include "sample.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tq::com::CheckDispatchTable;
using tq::com::DispatchMember;
using tq::com::DispatchTable;
using tq::com::MakeThunk;
using tq::com::MemberKind;
using tq::com::Optional;

namespace {

constexpr MemberKind kGet = MemberKind::PropertyGet;
constexpr MemberKind kPut = MemberKind::PropertyPut;
constexpr MemberKind kPutRef = MemberKind::PropertyPutRef;
constexpr MemberKind kMethod = MemberKind::Method;

constexpr tq::com::Thunk kAdd = MakeThunk<&ISample::Add>();
// VARIANT_BOOL is only a typedef for a 16-bit integer, so the C++ signature cannot tell a flag
// from a number. The VT_BOOL given here supplies the difference.
constexpr tq::com::Thunk kProbe = MakeThunk<&ISample::Probe, VT_BOOL>();
constexpr tq::com::Thunk kGetCount = MakeThunk<&ISample::get_Count>();
constexpr tq::com::Thunk kGetEnabled = MakeThunk<&ISample::get_Enabled, VT_BOOL>();
constexpr tq::com::Thunk kPutEnabled = MakeThunk<&ISample::put_Enabled, VT_BOOL>();

// A get and a put may share a DISPID, but two members of the same kind may not, since a call by id
// and kind could not choose between them.
constexpr DispatchMember kDuplicateDispid[] = {
    {"Add", 3, kMethod, kAdd},
    {"Probe", 3, kMethod, kProbe},
};
// The names differ only in case. Lookup by name ignores case, so they count as the same name even
// though the DISPIDs differ.
constexpr DispatchMember kDuplicateName[] = {
    {"Count", 1, kGet, kGetCount},
    {"count", 2, kGet, kGetCount},
};
// The kinds may share DISPID 2, but a property's accessors must then also carry the same name.
constexpr DispatchMember kOneDispidTwoNames[] = {
    {"Enabled", 2, kGet, kGetEnabled},
    {"Active", 2, kPut, kPutEnabled},
};
// Name and DISPID agree here, so the mix of kinds is the only thing wrong. Clients may ask with
// the method and get flags together, which would fit both entries.
constexpr DispatchMember kMethodAndProperty[] = {
    {"Count", 1, kGet, kGetCount},
    {"Count", 1, kMethod, kAdd},
};
// A getter's signature under the put kind: its one parameter is the place for the result, so no
// argument is left to carry the value.
constexpr DispatchMember kPutWithoutValue[] = {
    {"Reset", 1, kPut, MakeThunk<&ISample::get_Count>()},
};
constexpr DispatchMember kGetWithoutResult[] = {
    {"Probe", 4, kGet, kProbe},
};
constexpr DispatchMember kPutWithResult[] = {
    {"Add", 3, kPut, kAdd},
};
// The same property reads as a VT_BOOL but is written as a 16-bit integer.
constexpr DispatchMember kValueTypesDiffer[] = {
    {"Enabled", 2, kGet, kGetEnabled},
    {"Enabled", 2, kPut, MakeThunk<&ISample::put_Enabled>()}, // VT_BOOL forgotten
};
// get_Name takes an index before its result, while put_Value takes only the value, so one side has
// an index and the other has none.
constexpr DispatchMember kIndicesDiffer[] = {
    {"Name", 6, kGet, MakeThunk<&ISample::get_Name>()},
    {"Name", 6, kPut, MakeThunk<&ISample::put_Value>()},
};
constexpr DispatchMember kPutRefOfANumber[] = {
    {"Enabled", 2, kPutRef, kPutEnabled},
};
// PowerOn takes a number. A default is written as text and has to convert to the argument's type,
// which "many" cannot.
constexpr DispatchMember kBadDefault[] = {
    {"PowerOn", 5, kMethod, MakeThunk<&ISample::PowerOn>(), nullptr, Optional("many")},
};
constexpr DispatchMember kTooManyDefaults[] = {
    {"Probe", 4, kMethod, kProbe, nullptr, Optional("0", "1")},
};
// Defaults belong to the last arguments, so a single one lands on argument 3. VT_BYREF marks that
// argument as an output, which has no incoming value to replace.
constexpr DispatchMember kDefaultForAnOutput[] = {
    {"Split", 2, kMethod, MakeThunk<&IKit::Split, VT_EMPTY, VT_EMPTY, VT_BYREF>(), nullptr,
     Optional("")},
};
constexpr DispatchMember kNoThunk[] = {
    {"Nothing", 1, kMethod, tq::com::Thunk{}},
};
constexpr DispatchMember kUnknownDispid[] = {
    {"Count", DISPID_UNKNOWN, kGet, kGetCount},
};
constexpr DispatchMember kNoName[] = {
    {"", 1, kGet, kGetCount},
};

struct Faulty {
    const char* name;
    // A view only: the tables have static storage, so the span stays good for the whole run.
    std::span<const DispatchMember> members;
    // A substring of the message. It leaves out the parts that do not matter to the case, such as
    // the member's full description.
    const char* fault;
};

// The first field becomes part of a test name, so it must be unique and made only of letters,
// digits and underscores.
const Faulty kFaulty[] = {
    {"DuplicateDispid", kDuplicateDispid,
     "ISample.Probe (method, DISPID 3): the same DISPID and kind as ISample.Add (method, DISPID "
     "3)"},
    {"DuplicateName", kDuplicateName, "the name is also on ISample.Count"},
    {"OneDispidOnTwoNames", kOneDispidTwoNames, "the DISPID is also ISample.Enabled"},
    {"MethodAndPropertyOnOneDispid", kMethodAndProperty, "a method and a property share"},
    {"PutWithoutValue", kPutWithoutValue, "a put without a value argument"},
    {"GetWithoutResult", kGetWithoutResult, "a property get without a result"},
    {"PutWithResult", kPutWithResult, "a put with a result"},
    {"GetAndPutValueTypesDiffer", kValueTypesDiffer, "its value type differs from the get's"},
    {"GetAndPutIndicesDiffer", kIndicesDiffer, "its index arguments differ from the get's"},
    {"PutRefOfANumber", kPutRefOfANumber, "the value of a put-ref is not an interface"},
    {"DefaultThatDoesNotConvert", kBadDefault, "the default \"many\" of argument 1 does not"},
    {"MoreDefaultsThanArguments", kTooManyDefaults, "2 defaults for 1 arguments"},
    {"DefaultForAnOutput", kDefaultForAnOutput, "a default for the [out] argument 3"},
    {"NoThunk", kNoThunk, "no thunk"},
    {"UnknownDispid", kUnknownDispid, "DISPID_UNKNOWN is not a member id"},
    {"NoName", kNoName, "member 0 has no name"},
};

// GoogleTest finds this through the namespace of Faulty, so it has to stay beside the type.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Faulty& faulty, std::ostream* out) {
    *out << faulty.name;
}

class DispatchCheck : public ::testing::TestWithParam<Faulty> {};

} // namespace

TEST(DispatchCheck, TheLayersOwnTablesAreSound) {
    EXPECT_THAT(CheckDispatchTable(kSampleTable), IsEmpty());
    EXPECT_THAT(CheckDispatchTable(kKitTable), IsEmpty());
    EXPECT_THAT(tq::com::CheckDispatchTables({&kSampleTable, &kKitTable}), IsEmpty());
}

TEST(DispatchCheck, AServersTablesAtOnce) {
    const DispatchTable faulty{"IFaulty", nullptr, kDuplicateDispid};
    // ElementsAre demands exactly these two messages in this order: nothing for the sound table,
    // one for IFaulty, one for the null entry. A fault in one table therefore does not stop the
    // check of the next.
    EXPECT_THAT(tq::com::CheckDispatchTables({&kSampleTable, &faulty, nullptr}),
                ElementsAre(HasSubstr("IFaulty.Probe"), "a null dispatch table"));
}

TEST_P(DispatchCheck, FindsTheFault) {
    const DispatchTable table{"ISample", "ISample Interface", GetParam().members};
    // Contains allows further messages, because one wrong signature can break more than one rule.
    EXPECT_THAT(CheckDispatchTable(table), Contains(HasSubstr(GetParam().fault)));
}

INSTANTIATE_TEST_SUITE_P(Tables, DispatchCheck, ::testing::ValuesIn(kFaulty),
                         [](const auto& info) { return std::string(info.param.name); });
