/*
 * Checks the conversion of variants from one type to another against a table of sources, target
 * types, flags and expected results. The table runs once as parameterised tests and once more
 * inside a locale with a decimal comma, both through CheckRow, which also repeats the conversion
 * through the Ex function. Separate tests cover what the table cannot show: conversion in place
 * and the reference counts of interface pointers.
 */
#include "com/com.h"
#include "counting_unknown.h"
#include "test_support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {

// One conversion and its outcome. The name also becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct Row {
    std::string name;
    Variant source;
    VARTYPE vt;
    USHORT flags;
    HRESULT hr;
    Variant expected; // checked only when hr succeeds
};

// Lets GoogleTest print a failing parameter by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

// Sets the tag by hand, because a default Variant is VT_EMPTY, which converts differently: empty
// becomes 0, while null is a type mismatch.
Variant Null() {
    Variant v;
    v.vt = VT_NULL;
    return v;
}

Variant Error(SCODE code) {
    Variant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

// Built by hand so that the tag is exactly VT_UI1.
Variant UI1(BYTE value) {
    Variant v;
    v.vt = VT_UI1;
    v.bVal = value;
    return v;
}

Variant R4(float value) {
    Variant v;
    v.vt = VT_R4;
    v.fltVal = value;
    return v;
}

// References point into storage that outlives the table.
LONG g_long = 1234;
// The surrounding blanks make the reference row cover trimming as well.
Variant g_text("  -17 ");

// A VT_BYREF variant only borrows its target, so clearing the variant does not free g_long.
Variant RefLong() {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = &g_long;
    return v;
}

// Converting this takes two steps: follow the pointer to g_text, then parse its text to get -17.
Variant RefVariant() {
    Variant v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = &g_text;
    return v;
}

// The variant owns the array and destroys it when cleared. It has no elements, since the row tests
// only the type.
Variant EmptyArray() {
    Variant v;
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    return v;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a fresh table on each call, since the parameterised suite and the locale test both ask
// for one. Plain integer literals make VT_I4 sources and S makes VT_I2, so the C++ type of a
// literal matters in both the source and the expected column. Rows that fail put {} in the last
// column.
std::vector<Row> Rows() {
    using S = std::int16_t;
    // Fractions round half to even: 2.5 gives 2 and 3.5 gives 4. The range check follows rounding,
    // so 32767.4 fits VT_I2 as 32767 while 32767.5 becomes 32768 and overflows. Doubles print with
    // at most 15 significant digits, which turns 0.1 + 0.2 into "0.3". True is -1 as a number and
    // as text, unless VARIANT_ALPHABOOL asks for "True". Unreadable text is a type mismatch, but a
    // readable number that is too large is an overflow.
    return {
        // numbers to text
        {"I4ToText", 42, VT_BSTR, 0, S_OK, "42"},
        {"NegativeI2ToText", S{-7}, VT_BSTR, 0, S_OK, "-7"},
        {"I4MinToText", std::numeric_limits<LONG>::min(), VT_BSTR, 0, S_OK, "-2147483648"},
        {"UI1ToText", UI1(200), VT_BSTR, 0, S_OK, "200"},
        {"R8HalfToText", 0.5, VT_BSTR, 0, S_OK, "0.5"},
        {"R8HundredToText", 100.0, VT_BSTR, 0, S_OK, "100"},
        {"R8TinyToText", 1e-12, VT_BSTR, 0, S_OK, "1E-12"},
        {"R8NegativeToText", -2.5, VT_BSTR, 0, S_OK, "-2.5"},
        {"R8FractionToText", 1234567.891, VT_BSTR, 0, S_OK, "1234567.891"},
        {"R8FifteenDigits", 1.0 / 3.0, VT_BSTR, 0, S_OK, "0.333333333333333"},
        {"R8SumRounds", 0.1 + 0.2, VT_BSTR, 0, S_OK, "0.3"},
        {"R8SmallFixed", 0.0001, VT_BSTR, 0, S_OK, "0.0001"},
        {"R8SmallExponent", 0.00001, VT_BSTR, 0, S_OK, "1E-05"},
        {"R8LargeExponent", 1.5e20, VT_BSTR, 0, S_OK, "1.5E+20"},
        {"R8LargeFixed", 123456789012345.0, VT_BSTR, 0, S_OK, "123456789012345"},
        {"R8ZeroToText", 0.0, VT_BSTR, 0, S_OK, "0"},
        {"R4ToText", R4(0.1f), VT_BSTR, 0, S_OK, "0.1"},
        {"BoolTrueToText", true, VT_BSTR, 0, S_OK, "-1"},
        {"BoolFalseToText", false, VT_BSTR, 0, S_OK, "0"},
        {"AlphaBoolTrue", true, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "True"},
        {"AlphaBoolFalse", false, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "False"},
        {"EmptyToText", Variant(), VT_BSTR, 0, S_OK, ""},
        // text to numbers
        {"TextToI4", " 42 ", VT_I4, 0, S_OK, 42},
        {"TextPlusToI4", "+17", VT_I4, 0, S_OK, 17},
        {"TextMinusToI2", "\t-5", VT_I2, 0, S_OK, S{-5}},
        {"TextFractionRoundsToI4", "1.5", VT_I4, 0, S_OK, 2},
        {"TextHalfToEvenI4", "2.5", VT_I4, 0, S_OK, 2},
        {"TextToR8", "3.25", VT_R8, 0, S_OK, 3.25},
        {"TextExponentToR8", "1E-12", VT_R8, 0, S_OK, 1e-12},
        {"TextLeadingPointToR8", " -.5 ", VT_R8, 0, S_OK, -0.5},
        {"TextToR4", "0.25", VT_R4, 0, S_OK, R4(0.25f)},
        {"TextUnderflowToR8", "1e-400", VT_R8, 0, S_OK, 0.0},
        {"TextCommaIsNoPoint", "3,25", VT_R8, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextWordToI4", "abc", VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextEmptyToI4", "", VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextBlankToR8", "   ", VT_R8, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextTwoNumbers", "1 2", VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextTwoSigns", "--1", VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextInfinity", "inf", VT_R8, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextNaN", "nan", VT_R8, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextNonAscii", "1²", VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextOverflowI2", "40000", VT_I2, 0, DISP_E_OVERFLOW, {}},
        {"TextOverflowI4", "2147483648", VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"TextOverflowR8", "1e400", VT_R8, 0, DISP_E_OVERFLOW, {}},
        // text to booleans
        {"TextTrueToBool", "True", VT_BOOL, 0, S_OK, true},
        {"TextUpperTrueToBool", " TRUE ", VT_BOOL, 0, S_OK, true},
        {"TextFalseToBool", "false", VT_BOOL, 0, S_OK, false},
        {"TextZeroToBool", "0", VT_BOOL, 0, S_OK, false},
        {"TextNumberToBool", "-2", VT_BOOL, 0, S_OK, true},
        {"TextFractionToBool", "0.5", VT_BOOL, 0, S_OK, true},
        {"TextWordToBool", "yes", VT_BOOL, 0, DISP_E_TYPEMISMATCH, {}},
        // doubles to integers: half to even
        {"R8HalfToEven2", 2.5, VT_I4, 0, S_OK, 2},
        {"R8HalfToEven4", 3.5, VT_I4, 0, S_OK, 4},
        {"R8NegativeHalfToEven", -2.5, VT_I4, 0, S_OK, -2},
        {"R8NegativeHalfUp", -3.5, VT_I2, 0, S_OK, S{-4}},
        {"R8BelowHalf", 2.4999, VT_I4, 0, S_OK, 2},
        {"R8AboveHalf", 2.5001, VT_I4, 0, S_OK, 3},
        {"R8EdgeOfI2", 32767.4, VT_I2, 0, S_OK, S{32767}},
        {"R8RoundsOutOfI2", 32767.5, VT_I2, 0, DISP_E_OVERFLOW, {}},
        {"R8OverflowI4", 1e10, VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"R8NaNToI4", kNaN, VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"R8OverflowR4", 1e300, VT_R4, 0, DISP_E_OVERFLOW, {}},
        // integers and booleans
        {"I4ToI2", -5, VT_I2, 0, S_OK, S{-5}},
        {"I4OverflowI2", 70000, VT_I2, 0, DISP_E_OVERFLOW, {}},
        {"I4NegativeToUI1", -1, VT_UI1, 0, DISP_E_OVERFLOW, {}},
        {"I4ToUI1", 255, VT_UI1, 0, S_OK, UI1(255)},
        {"I2ToI4", S{-300}, VT_I4, 0, S_OK, -300},
        {"I4ToR8", 7, VT_R8, 0, S_OK, 7.0},
        {"BoolToI4", true, VT_I4, 0, S_OK, -1},
        {"BoolToR8", true, VT_R8, 0, S_OK, -1.0},
        {"I4ToBool", 5, VT_BOOL, 0, S_OK, true},
        {"ZeroToBool", 0, VT_BOOL, 0, S_OK, false},
        {"R8ToBool", 0.25, VT_BOOL, 0, S_OK, true},
        // empty and null
        {"EmptyToI4", Variant(), VT_I4, 0, S_OK, 0},
        {"EmptyToR8", Variant(), VT_R8, 0, S_OK, 0.0},
        {"EmptyToBool", Variant(), VT_BOOL, 0, S_OK, false},
        {"EmptyToNull", Variant(), VT_NULL, 0, S_OK, Null()},
        {"TextToEmpty", "x", VT_EMPTY, 0, S_OK, Variant()},
        {"NullToNull", Null(), VT_NULL, 0, S_OK, Null()},
        {"NullToI4", Null(), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"NullToText", Null(), VT_BSTR, 0, DISP_E_TYPEMISMATCH, {}},
        {"NullToBool", Null(), VT_BOOL, 0, DISP_E_TYPEMISMATCH, {}},
        {"NullToEmpty", Null(), VT_EMPTY, 0, DISP_E_TYPEMISMATCH, {}},
        // references are read through
        {"RefI4ToText", RefLong(), VT_BSTR, 0, S_OK, "1234"},
        {"RefVariantToI4", RefVariant(), VT_I4, 0, S_OK, -17},
        // pairs without a conversion
        {"ErrorToI4", Error(DISP_E_PARAMNOTFOUND), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"I4ToError", 1, VT_ERROR, 0, DISP_E_TYPEMISMATCH, {}},
        {"I4ToUnknown", 1, VT_UNKNOWN, 0, DISP_E_TYPEMISMATCH, {}},
        {"TextToDispatch", "x", VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, {}},
        {"ArrayToI4", EmptyArray(), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"I4ToArray", 1, VT_ARRAY | VT_VARIANT, 0, DISP_E_TYPEMISMATCH, {}},
        {"I4ToDate", 1, VT_DATE, 0, DISP_E_TYPEMISMATCH, {}},
        {"I4ToVariant", 1, VT_VARIANT, 0, DISP_E_BADVARTYPE, {}},
        {"I4ToByRef", 1, VT_BYREF | VT_I4, 0, DISP_E_BADVARTYPE, {}},
    };
}

// Compares the union member that the type tag selects.
void ExpectSameValue(const VARIANT& actual, const VARIANT& expected) {
    // Stops here on different tags, since the switch would otherwise read a member that one side
    // never set.
    ASSERT_EQ(actual.vt, expected.vt);
    switch (actual.vt) {
    // Compares characters rather than pointers, because the two sides own separate strings. A null
    // and an empty text count as equal.
    case VT_BSTR:
        EXPECT_EQ(Utf8FromBstr(actual.bstrVal), Utf8FromBstr(expected.bstrVal));
        break;
    // Exact comparison is intended; a NaN expectation could never pass, so kNaN appears only as a
    // source that fails.
    case VT_R8:
        EXPECT_EQ(actual.dblVal, expected.dblVal);
        break;
    case VT_R4:
        EXPECT_EQ(actual.fltVal, expected.fltVal);
        break;
    // A VARIANT_BOOL occupies the same 16 bits as iVal, so true compares as -1.
    case VT_I2:
    case VT_BOOL:
        EXPECT_EQ(actual.iVal, expected.iVal);
        break;
    case VT_UI1:
        EXPECT_EQ(actual.bVal, expected.bVal);
        break;
    // These types carry no value, so equal tags are enough.
    case VT_EMPTY:
    case VT_NULL:
        break;
    // Among the successful table rows only VT_I4 arrives here. A new target type with a wider or
    // pointer value needs its own case.
    default:
        EXPECT_EQ(actual.lVal, expected.lVal);
        break;
    }
}

// Runs one row through both conversion functions. The destination starts as VT_I4 -99, a value no
// row expects, so an untouched destination can be told from a converted one.
void CheckRow(const Row& row) {
    Variant out(-99); // a failed conversion leaves the destination alone
    const HRESULT hr = VariantChangeType(&out, &row.source, row.flags, row.vt);
    // A wrong result code ends this row, as later checks would compare a value that was never
    // produced.
    ASSERT_EQ(hr, row.hr) << "got " << ResultText(hr);
    if (SUCCEEDED(hr)) {
        ExpectSameValue(out, row.expected);
    } else {
        EXPECT_EQ(out.vt, VT_I4);
        EXPECT_EQ(out.lVal, -99);
    }
    // The Ex form ignores its locale: a German one gives the same result.
    Variant ex;
    // Writes to a fresh variant, so the first conversion cannot hide a missing result.
    EXPECT_EQ(VariantChangeTypeEx(&ex, &row.source, 0x0407, row.flags, row.vt), row.hr);
    if (SUCCEEDED(hr)) {
        ExpectSameValue(ex, row.expected);
    }
}

class ChangeType : public testing::TestWithParam<Row> {};

TEST_P(ChangeType, GivesTheExpectedResult) {
    CheckRow(GetParam());
}

// The lambda names each test after its row, so a failure or a filter shows the row name instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Table, ChangeType, testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

// The same table with the process in a locale whose decimal separator is a
// comma: nothing may change. One test for the whole table, so that the locale
// is built once.
class ChangeTypeCommaLocale : public testing::Test {
protected:
    void SetUp() override {
        // enter() returns a reason when the locale cannot be used. The test is then skipped,
        // because running in the default locale would prove nothing.
        if (auto why = locale_.enter()) {
            GTEST_SKIP() << *why;
        }
        // Checks the C locale and the C++ global locale separately, since number conversions can
        // depend on either one.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    }
    // GoogleTest calls this after a skipped SetUp too, so leave() also runs when enter() gave a
    // reason.
    void TearDown() override { locale_.leave(); }

private:
    tq::test_support::CommaLocale locale_;
};

TEST_F(ChangeTypeCommaLocale, WholeTableGivesTheSameResults) {
    for (const Row& row : Rows()) {
        // Adds the row name to failures inside CheckRow. A fatal failure there returns only from
        // CheckRow, so the loop goes on with the next row.
        SCOPED_TRACE(row.name);
        CheckRow(row);
    }
}

TEST(ChangeTypeInPlace, ReplacesTheSourceAndFreesItsText) {
    Variant v("  12 ");
    // Without a destination the variant is converted in place: "  12 " becomes the number 12, and
    // the next step gives "12" without the blanks.
    ASSERT_EQ(v.changeType(VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 12);
    ASSERT_EQ(v.changeType(VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(v.bstrVal), "12");

    Variant bad("x");
    EXPECT_EQ(bad.changeType(VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR) << "a failed conversion keeps the value";
    EXPECT_EQ(Utf8FromBstr(bad.bstrVal), "x");

    Variant copy;
    // With a destination the source is only read. By now v holds the text "12", so this parses
    // text again.
    ASSERT_EQ(v.changeType(VT_R8, &copy), S_OK);
    EXPECT_EQ(copy.dblVal, 12.0);
    EXPECT_EQ(v.vt, VT_BSTR) << "the source stays as it is";
}

TEST(ChangeTypeInterfaces, GoThroughQueryInterface) {
    // The count starts at 1 for the stack object itself and has to return to 1 once the variants
    // are gone.
    CountingUnknown dispatchable(true);
    {
        // The cast selects the interface constructor; the variant then holds a second reference.
        Variant unknown(static_cast<IUnknown*>(&dispatchable));
        Variant out;
        ASSERT_EQ(VariantChangeType(&out, &unknown, 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(out.vt, VT_DISPATCH);
        // Compared as void pointers because the static types differ; this test object answers both
        // interface ids with the same address.
        EXPECT_EQ(static_cast<void*>(out.pdispVal), static_cast<void*>(&dispatchable));
        // One for the object, one for unknown and one for the result of QueryInterface.
        EXPECT_EQ(dispatchable.refs, 3);
        // The destination drops its dispatch reference and gains an unknown one, so the count
        // stays at 3.
        ASSERT_EQ(unknown.changeType(VT_UNKNOWN, &out), S_OK);
        EXPECT_EQ(out.vt, VT_UNKNOWN);
        EXPECT_EQ(dispatchable.refs, 3);
    }
    EXPECT_EQ(dispatchable.refs, 1);

    CountingUnknown plain(false);
    {
        Variant unknown(static_cast<IUnknown*>(&plain));
        Variant out;
        // The error from QueryInterface is passed on unchanged, and the destination stays empty.
        EXPECT_EQ(VariantChangeType(&out, &unknown, 0, VT_DISPATCH), E_NOINTERFACE);
        EXPECT_EQ(out.vt, VT_EMPTY);
        EXPECT_EQ(VariantChangeType(&out, &unknown, 0, VT_I4), DISP_E_TYPEMISMATCH);
        // A null pointer has no object to query, yet converts successfully to a null dispatch
        // pointer.
        Variant none(static_cast<IUnknown*>(nullptr));
        ASSERT_EQ(VariantChangeType(&out, &none, 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(out.vt, VT_DISPATCH);
        EXPECT_EQ(out.pdispVal, nullptr);
    }
    EXPECT_EQ(plain.refs, 1);
}

} // namespace
