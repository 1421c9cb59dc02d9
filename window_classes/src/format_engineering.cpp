#include "window_classes/format_engineering.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq::window_classes {
namespace {

struct Prefix {
    double above;
    double divisor;
    char16_t letter;
};

// The first rule whose threshold the magnitude exceeds gives divisor and letter; the thresholds
// sit just under each power so that rounding to three decimals never shows "1000.000".
constexpr std::array<Prefix, 10> kPrefixes{{
    {9.99999e8, 1e9, u'G'},
    {999999.0, 1e6, u'M'},
    {999.999, 1e3, u'k'},
    {0.999999, 1.0, u' '},
    {0.000999999, 1e-3, u'm'},
    {9.99999e-7, 1e-6, u'\u00b5'},
    {9.99999e-10, 1e-9, u'n'},
    {9.99999e-13, 1e-12, u'p'},
    {9.99999e-16, 1e-15, u'f'},
    {9.99999e-19, 1e-18, u'a'},
}};

} // namespace

QString FormatEngineering(double value) {
    // Choosing the prefix on the signed value would print every negative number as a huge
    // count of zepto units.
    const double magnitude = std::fabs(value);
    double divisor = 1e-21;
    char16_t letter = u'z';
    for (const Prefix& prefix : kPrefixes) {
        if (magnitude > prefix.above) {
            divisor = prefix.divisor;
            letter = prefix.letter;
            break;
        }
    }
    const double scaled = value == 0.0 ? 0.0 : value / divisor; // no "-0.000"
    std::array<char, 400> digits{}; // the widest double in fixed form fits
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), scaled,
                                            std::chars_format::fixed, 3);
    QString text = error == std::errc{}
                       ? QString::fromLatin1(digits.data(), static_cast<int>(end - digits.data()))
                       : QStringLiteral("0.000");
    text += u' ';
    text += QChar(letter);
    return text;
}

} // namespace tq::window_classes
