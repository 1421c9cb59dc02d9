/*
 * Checks the text of FormatEngineering against a table of values: a number with three decimals, a
 * blank and a prefix letter. A value that needs no prefix has a second blank in the letter's
 * place, so its text ends in two.
 */
#include "window_classes/format_engineering.h"

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

// A null text marks a value whose digits are not compared in full.
struct EngineeringCase {
    const char* name;
    double value;
    const char16_t* text;
};

TEST(FormatEngineeringTest, PrefixAndThreeDecimals) {
    // The magnitude picks the prefix and the sign is kept. 999.9995 lies above the threshold of
    // 999.999, so it is divided by 1000 and rounds to 1.000 k.
    const EngineeringCase cases[] = {
        {"giga", 2.5e9, u"2.500 G"},
        {"mega", 1e6, u"1.000 M"},
        {"kilo", 1000.0, u"1.000 k"},
        {"the kilo threshold itself has no prefix", 999.999, u"999.999  "},
        {"just above the threshold", 999.9995, u"1.000 k"},
        {"no prefix: the letter is a blank", 1.0, u"1.000  "},
        {"ten", 10.0, u"10.000  "},
        {"milli", 0.5, u"500.000 m"},
        {"micro sign", 1e-6, u"1.000 \u00b5"},
        {"nano", 3.3e-9, u"3.300 n"},
        {"pico", 1e-12, u"1.000 p"},
        {"femto", 1e-15, u"1.000 f"},
        {"atto", 2e-18, u"2.000 a"},
        {"zero", 0.0, u"0.000 z"},
        {"negative zero", -0.0, u"0.000 z"},
        {"below atto", 5e-20, u"50.000 z"},
        {"negative milli keeps sign", -0.005, u"-5.000 m"},
        {"negative kilo", -2000.0, u"-2.000 k"},
        {"negative unit", -1.0, u"-1.000  "},
        {"huge", 1e300, nullptr},
    };
    for (const EngineeringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = FormatEngineering(c.value);
        // Giga is the largest prefix, so 1e300 prints as a number near 1e291. Its later digits
        // depend on the nearest double, so just the start and the prefix are checked.
        if (c.text == nullptr) {
            EXPECT_TRUE(text.endsWith(u" G")) << text.toStdString();
            EXPECT_TRUE(text.startsWith(u"1000000")) << text.toStdString();
        } else {
            EXPECT_EQ(text, QString::fromUtf16(c.text)) << text.toStdString();
        }
    }
}

} // namespace
} // namespace tq::window_classes
