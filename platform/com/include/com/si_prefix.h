#pragma once

// The factor of an SI prefix letter in a typed number ("2.5 m", "10 k"), for the object models'
// parameter texts and the programs' grid cells alike. Header-only, so that every layer reads
// the letters the same way without linking more.

namespace tq::com {

// Anything that is no prefix (a blank, a unit's letter) leaves the number as it stands.
constexpr double SiPrefixFactor(char16_t letter) {
    switch (letter) {
    case u'G':
        return 1e9;
    case u'M':
        return 1e6;
    case u'k':
        return 1e3;
    case u'm':
        return 1e-3;
    case u'u':
    case u'\u00b5': // micro sign
    case u'\u03bc': // Greek small letter mu, which many keyboards type for it
        return 1e-6;
    case u'n':
        return 1e-9;
    case u'p':
        return 1e-12;
    case u'f':
        return 1e-15;
    case u'a':
        return 1e-18;
    case u'z':
        return 1e-21;
    default:
        return 1.0;
    }
}

} // namespace tq::com
