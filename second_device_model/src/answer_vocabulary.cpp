/*
 * Translates long keywords and named values into short codes through two separate maps, each built
 * on first use and only read afterwards. A text without an entry passes through unchanged, so a
 * short code stays as it is. The availability test goes through the same value translation, and so
 * compares against a single code.
 */
#include "answer_vocabulary.h"

#include "line/shared_names.h"

#include "com/bstr.h"

#include <array>
#include <map>
#include <string>

namespace tq::rv40data {
namespace {

// Widens char by char without decoding, which is right only for ASCII names.
std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// The transparent std::less<> lets find take a string view without building a string for the
// lookup.
const std::map<std::u16string, std::u16string, std::less<>>& KeywordForms() {
    static const std::map<std::u16string, std::u16string, std::less<>> forms = {
        {u"AUX_FILTER", u"A_F"},
        {u"LUMIVO_CURRENT", u"LU_C"},
        {u"ENABLE", u"EN"},
        {u"GAIN", u"G"},
        {u"INPUT_FLOATING", u"I_F"},
        {u"LOWER_FREQUENCY_LIMIT", u"L_F_L"},
        {u"TRANSDUCER_IDENTIFY", u"T_I"},
        {u"TRANSDUCER_SENSITIVITY", u"T_S"},
        {u"TRANSDUCER_SERIAL_NUMBER", u"T_S_N"},
        {u"TACHO_OUTPUT", u"T_O"},
        {u"RECALL_WORK", u"R_W"},
        {u"RECALL_SETUP", u"R_S_U"},
    };
    return forms;
}

std::map<std::u16string, std::u16string, std::less<>> BuildValueForms() {
    std::map<std::u16string, std::u16string, std::less<>> forms = {
        {u"YES", u"Y"},
        {u"NO", u"N"},
        {u"ON", u"O"},
        {u"OFF", u"OF"},
        {u"GAIN_316M", u"G_316M"},
        {u"GAIN_1", u"G_1"},
        {u"GAIN_3_16", u"G_3_16"},
        {u"GAIN_10", u"G_10"},
        {u"GAIN_31_6", u"G_31_6"},
        {u"GAIN_100", u"G_100"},
        {u"FREQUENCY_0_1HZ", u"F_0_1"},
        {u"FREQUENCY_1HZ", u"F_1"},
        {u"NO_AUX_FILTER_MOUNTED", u"N_A_F_M"},
        {u"NOT_AVAILABLE", u"N_A"},
    };
    const auto shortAux = tq::line::AuxFilterTypeShortForms();
    const auto longAux = tq::line::AuxFilterTypeLongForms();
    // Long and short names pair up by index, and the shorter list sets the end. emplace keeps an
    // existing entry, so the fixed forms above win over a duplicate.
    for (std::size_t i = 0; i < shortAux.size() && i < longAux.size(); ++i) {
        forms.emplace(Wide(longAux[i]), Wide(shortAux[i]));
    }
    // The unit names: the short forms first, then the same units in the long forms.
    const auto units = tq::line::UnitNames();
    // With eight names, half is 4 and the name at index 5 maps to the one at index 1. Units
    // spelled alike in both halves need no entry.
    const std::size_t half = units.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        if (units[half + i] != units[i]) {
            forms.emplace(Wide(units[half + i]), Wide(units[i]));
        }
    }
    return forms;
}

const std::map<std::u16string, std::u16string, std::less<>>& ValueForms() {
    static const auto forms = BuildValueForms();
    return forms;
}

} // namespace

std::u16string ShortKeyword(std::u16string_view keyword) {
    const auto found = KeywordForms().find(keyword);
    return found == KeywordForms().end() ? std::u16string(keyword) : found->second;
}

Variant ShortValue(const VARIANT& value) {
    // A variant that refers to another one is unwrapped by one level, so the lookup and the
    // returned value both use the inner one.
    const VARIANT& direct = (value.vt == (VT_BYREF | VT_VARIANT)) ? *value.pvarVal : value;
    if (direct.vt == VT_BSTR) {
        const auto found = ValueForms().find(BstrView(direct.bstrVal));
        if (found != ValueForms().end()) {
            return Variant(std::u16string_view(found->second));
        }
    }
    return Variant(direct);
}

bool IsNotAvailable(const VARIANT& value) {
    const Variant code = ShortValue(value);
    // The type is tested first because bstrVal is only meaningful for VT_BSTR; a number is
    // therefore never "not available".
    return code.vt == VT_BSTR && BstrView(code.bstrVal) == u"N_A";
}

} // namespace tq::rv40data
