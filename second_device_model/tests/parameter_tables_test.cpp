// The descriptor rows, the display texts and the member table, filled once per process.

#include "parameter_tables.h"

#include "com/bstr.h"
#include "com/com_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tq::rv40data {
namespace {

// A range as texts: codes as they are, the multiplexer's values as "false" and numbers.
std::vector<std::string> Texts(const std::vector<Variant>& range) {
    std::vector<std::string> texts;
    for (const Variant& value : range) {
        if (value.vt == VT_BSTR) {
            texts.push_back(Utf8FromBstr(value.bstrVal));
        } else if (value.vt == VT_BOOL) {
            texts.push_back(value.boolVal != 0 ? "true" : "false");
        } else if (value.vt == VT_I4) {
            // The mark keeps the number 1, "#1", apart from a string "1", so a range stored with
            // the wrong type fails the comparison.
            texts.push_back("#" + std::to_string(value.lVal));
        } else {
            // No expected range contains this text, so a value of another type shows up as a
            // mismatch.
            texts.push_back("?");
        }
    }
    return texts;
}

// One expected descriptor, written out by hand; row is its index in the table under test.
struct Row {
    std::size_t row;
    const char* name;
    const char* identifier;
    bool amplifierWide;
    // Compared as a whole, so order and duplicates count. Empty means the descriptor lists no
    // values.
    std::vector<std::string> range;
};

// Rows 0 to 15 share name and identifier and differ only in their range. From row 8 on, each adds
// one code: row r ends with A_S_(r-7), so row 12 ends with A_S_5. A change to the tables has to be
// repeated here.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {0, "Aux Filter", "A_F", false, {}},
        {1, "Aux Filter", "A_F", false, {"A_O", "A_A_F"}},
        {2, "Aux Filter", "A_F", false, {"A_O", "A_A_F", "A_B_F", "A_C_F", "A_D_F"}},
        {3, "Aux Filter", "A_F", false, {"A_O", "A_X_F", "A_Z_F"}},
        {4, "Aux Filter", "A_F", false, {"A_O", "A_E_F", "A_F_F", "A_G_F", "A_H_F"}},
        {5, "Aux Filter", "A_F", false, {"A_O", "A_S_I_F", "A_D_I_F"}},
        {6, "Aux Filter", "A_F", false, {"A_O", "A_D_F_C_F"}},
        {7, "Aux Filter", "A_F", false, {"A_O", "A_F_F_C_F"}},
        {8, "Aux Filter", "A_F", false, {"A_O", "A_S_1"}},
        {9, "Aux Filter", "A_F", false, {"A_O", "A_S_1", "A_S_2"}},
        {10, "Aux Filter", "A_F", false, {"A_O", "A_S_1", "A_S_2", "A_S_3"}},
        {11, "Aux Filter", "A_F", false, {"A_O", "A_S_1", "A_S_2", "A_S_3", "A_S_4"}},
        {12, "Aux Filter", "A_F", false, {"A_O", "A_S_1", "A_S_2", "A_S_3", "A_S_4", "A_S_5"}},
        {13,
         "Aux Filter",
         "A_F",
         false,
         {"A_O", "A_S_1", "A_S_2", "A_S_3", "A_S_4", "A_S_5", "A_S_6"}},
        {14,
         "Aux Filter",
         "A_F",
         false,
         {"A_O", "A_S_1", "A_S_2", "A_S_3", "A_S_4", "A_S_5", "A_S_6", "A_S_7"}},
        {15,
         "Aux Filter",
         "A_F",
         false,
         {"A_O", "A_S_1", "A_S_2", "A_S_3", "A_S_4", "A_S_5", "A_S_6", "A_S_7", "A_S_8"}},
        {16, "Mode", "MODE", false, {"MODE_DI", "MODE_EN"}},
        {17, "Mode", "MODE", false, {}},
        {18, "Lumivo Current", "LU_C", false, {"O", "OF"}},
        {19, "Input Floating", "I_F", false, {"O", "OF"}},
        {20, "Lower Frequency Limit", "L_F_L", false, {"F_0_1", "F_1"}},
        {21, "Lower Frequency Limit", "L_F_L", false, {}},
        {22, "Gain", "G", false, {"G_316M", "G_1", "G_3_16", "G_10", "G_31_6", "G_100"}},
        {23, "Gain", "G", false, {"G_1", "G_10"}},
        {24,
         "Multiplex",
         "MUX",
         true,
         {"false", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "#10", "#11", "#12", "#13",
          "#14", "#15", "#16"}},
        {25, "Tacho Output", "T_O", true, {"O", "OF"}},
    };
    return rows;
}

TEST(Rv40ParameterTables, EveryRowAsListedAlsoAfterASecondFilling) {
    // Stops the test on a different count, since a row added to the table but not listed here
    // would otherwise go unchecked.
    ASSERT_EQ(Rows().size(), kDescriptorCount);
    // The second pass shows that filling again adds nothing: a filling that appended would turn
    // the range of row 23 into G_1, G_10, G_1, G_10.
    for (int filling = 0; filling < 2; ++filling) {
        InitParameterTables();
        for (const Row& expected : Rows()) {
            SCOPED_TRACE(expected.row);
            const ParameterDescriptor& row = Descriptor(expected.row);
            EXPECT_EQ(Utf8FromUtf16(row.name), expected.name);
            EXPECT_EQ(Utf8FromUtf16(row.identifier), expected.identifier);
            EXPECT_EQ(row.amplifierWide, expected.amplifierWide);
            EXPECT_EQ(Texts(row.range), expected.range);
        }
    }
}

// Ties the enumerators to their rows by content, so a shifted enumeration is noticed even when the
// table itself is right.
TEST(Rv40ParameterTables, RowsByUse) {
    EXPECT_TRUE(Descriptor(DescriptorRow::AuxFilterNone).range.empty());
    EXPECT_TRUE(Descriptor(DescriptorRow::ModeB).range.empty());
    EXPECT_TRUE(Descriptor(DescriptorRow::LowerFrequencyLimitB).range.empty());
    // The value false and the numbers 1 to 16 make 17.
    EXPECT_EQ(Descriptor(DescriptorRow::Multiplex).range.size(), 17u);
    EXPECT_EQ(Texts(Descriptor(DescriptorRow::GainA).range),
              (std::vector<std::string>{"G_316M", "G_1", "G_3_16", "G_10", "G_31_6", "G_100"}));
    EXPECT_EQ(Texts(Descriptor(DescriptorRow::GainB).range),
              (std::vector<std::string>{"G_1", "G_10"}));
    // Rows count from 0, so the count itself is the first index past the end; it must throw rather
    // than read beyond the table.
    EXPECT_THROW(Descriptor(kDescriptorCount), std::out_of_range);
}

TEST(Rv40ParameterTables, RowsByModelAndAuxModule) {
    using M = ParameterMember;
    using R = DescriptorRow;
    // Member, row for model A, row for model B. The first three differ between the models, the
    // others share one row. AuxFilter is absent because its row depends on the mounted module,
    // checked below.
    const std::tuple<M, R, R> rows[] = {
        {M::Mode, R::ModeA, R::ModeB},
        {M::LowerFrequencyLimit, R::LowerFrequencyLimitA, R::LowerFrequencyLimitB},
        {M::Gain, R::GainA, R::GainB},
        {M::LumivoCurrent, R::LumivoCurrent, R::LumivoCurrent},
        {M::InputFloating, R::InputFloating, R::InputFloating},
        {M::Mux, R::Multiplex, R::Multiplex},
        {M::Tacho, R::TachoOutput, R::TachoOutput},
    };
    for (const auto& [member, a, b] : rows) {
        EXPECT_EQ(RowFor(member, AmplifierModel::A), a);
        EXPECT_EQ(RowFor(member, AmplifierModel::B), b);
    }
    // A module AUXn belongs to row n + 1: AUX0 gives 1 and AUX14 gives 15. AUX15 would give 16,
    // which is already a Mode row, so it must find nothing. A leading zero, lower case, a missing
    // number and trailing characters are refused too.
    const std::pair<const char16_t*, std::optional<std::size_t>> modules[] = {
        {u"N_A_F_M", 0}, {u"AUX0", 1},   {u"AUX1", 2},   {u"AUX9", 10},
        {u"AUX14", 15},  {u"AUX15", {}}, {u"AUX01", {}}, {u"AUX", {}},
        {u"aux1", {}},   {u"", {}},      {u"AUX1X", {}}, {u"NO_AUX_FILTER_MOUNTED", {}},
    };
    for (const auto& [module, row] : modules) {
        SCOPED_TRACE(Utf8FromUtf16(module));
        const auto found = AuxFilterRow(module);
        // Must stop here on a difference, because found is dereferenced below.
        ASSERT_EQ(found.has_value(), row.has_value());
        if (row) {
            EXPECT_EQ(static_cast<std::size_t>(*found), *row);
        }
    }
}

TEST(Rv40ParameterTables, DisplayTexts) {
    // The cases below are only a sample; the count notices an entry added or lost elsewhere.
    EXPECT_EQ(ValueTextCount(), 49u);
    // Two codes may share a text, as V/PA and V/P do. A code without an entry comes back
    // unchanged, and case matters: g_3_16 stays as it is while G_3_16 becomes "10 dB".
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"A_O", u"Off"},
        {u"V/PA", u"V/Pa"},
        {u"V/P", u"V/Pa"},
        {u"V/U", u"V/Unit"},
        {u"C/U", u"C/Unit"},
        {u"C/M/S2", u"C/ms^-2"},
        {u"G_3_16", u"10 dB"},
        {u"G_316M", u"-10 dB"},
        {u"MODE_EN", u"Enabled"},
        {u"A_S_8", u"Special 8"},
        {u"", u""},
        {u"XYZ", u"XYZ"},
        {u"g_3_16", u"g_3_16"},
        {u"A_S_9", u"A_S_9"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(ValueTextOf(code), text) << Utf8FromUtf16(code);
    }
}

TEST(Rv40ParameterTables, MembersByIdentifier) {
    // The last number is how many parameters the member has: 16 for those set per channel, 1 for
    // MUX and T_O, whose descriptor rows are amplifier-wide.
    const std::tuple<const char16_t*, ParameterMember, std::size_t> members[] = {
        {u"A_F", ParameterMember::AuxFilter, 16},
        {u"LU_C", ParameterMember::LumivoCurrent, 16},
        {u"I_F", ParameterMember::InputFloating, 16},
        {u"L_F_L", ParameterMember::LowerFrequencyLimit, 16},
        {u"G", ParameterMember::Gain, 16},
        {u"MODE", ParameterMember::Mode, 16},
        {u"MUX", ParameterMember::Mux, 1},
        {u"T_O", ParameterMember::Tacho, 1},
    };
    for (const auto& [identifier, member, count] : members) {
        auto found = FindParameterMember(identifier);
        // Ends the test when nothing is found, since the next lines read through found.
        ASSERT_TRUE(found) << Utf8FromUtf16(identifier);
        EXPECT_EQ(found->member, member);
        EXPECT_EQ(found->count, count);
    }
    EXPECT_FALSE(FindParameterMember(u"T_S"));
    // Identifiers match by exact case: G is known, g is not.
    EXPECT_FALSE(FindParameterMember(u"g"));
}

TEST(Rv40ParameterTables, CodeTextsOfValues) {
    Bstr byReference("G_10");
    // VT_BYREF needs the address of a BSTR variable, so the pointer is copied into one. The string
    // still belongs to byReference and must outlive reference.
    BSTR text = byReference.get();
    // A plain VARIANT that is not cleared, as it only refers to the string and owns nothing.
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BSTR | VT_BYREF;
    reference.pbstrVal = &text;
    Variant null;
    null.vt = VT_NULL;
    EXPECT_EQ(CodeTextOf(Variant("G_1")), u"G_1");
    EXPECT_EQ(CodeTextOf(reference), u"G_10");
    // Null and empty variants count as no code and give an empty text instead of an error.
    EXPECT_EQ(CodeTextOf(null), u"");
    EXPECT_EQ(CodeTextOf(Variant()), u"");
    EXPECT_EQ(CodeTextOf(Variant(std::int32_t{5})), u"5");
    EXPECT_EQ(CodeTextOf(Variant(0.5)), u"0.5");
    // An object has no text form, so even a null object pointer throws, unlike VT_NULL above.
    Variant object(static_cast<IUnknown*>(nullptr));
    EXPECT_THROW(CodeTextOf(object), ComError);
}

TEST(Rv40ParameterTables, FilledOnceFromManyThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<const ParameterDescriptor*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, i] {
            InitParameterTables();
            // The address is kept rather than the content: a table built anew for one thread could
            // hold equal rows at another place.
            seen[i] = &Descriptor(DescriptorRow::Multiplex);
            EXPECT_EQ(ValueTextOf(u"O"), u"Yes");
        });
    }
    // Joining makes the writes to seen visible here and ends the use of the captured locals.
    for (std::thread& t : threads) {
        t.join();
    }
    for (const ParameterDescriptor* row : seen) {
        EXPECT_EQ(row, seen.front());
    }
}

} // namespace
} // namespace tq::rv40data
