/*
 * Builds the parameter tables once per process and answers lookups in them: descriptors by row,
 * display texts by value code, amplifier members by keyword. The lookups into the tables go
 * through Filled, which fills them on first use, so no caller has to call InitParameterTables
 * first. After the fill they are only read, so a lookup takes no lock of its own. RowFor and
 * AuxFilterRow pick a row number without touching the tables, and Descriptor turns that number
 * into the description. CodeTextOf brings a VARIANT into the text form in which codes are looked
 * up.
 */
#include "parameter_tables.h"

#include "com/bstr.h"
#include "com/com_error.h"

#include <array>
#include <map>
#include <mutex>

namespace tq::rv40data {

namespace {

// The maps compare with std::less<>, so a lookup by string view builds no temporary string. The
// rows sit in a fixed array, so a reference to one stays valid.
struct Tables {
    std::array<ParameterDescriptor, kDescriptorCount> rows;
    std::map<std::u16string, std::u16string, std::less<>> valueTexts;
    std::map<std::u16string, MemberEntry, std::less<>> members;
};

std::vector<Variant> Codes(std::initializer_list<const char16_t*> codes) {
    std::vector<Variant> range;
    range.reserve(codes.size());
    for (const char16_t* code : codes) {
        range.emplace_back(code);
    }
    return range;
}

// "A_O", then "A_S_1" to "A_S_<last>".
std::vector<Variant> SpecialFilters(int last) {
    // The off code comes first, then the numbered ones: last = 2 gives "A_O", "A_S_1", "A_S_2".
    std::vector<Variant> range = Codes({u"A_O"});
    for (int n = 1; n <= last; ++n) {
        std::u16string code = u"A_S_";
        // Appends exactly one digit, so last must not exceed 9; the table asks for 1 to 8.
        code += static_cast<char16_t>(u'0' + n);
        range.emplace_back(std::u16string_view(code));
    }
    return range;
}

// The row numbers written here must agree with DescriptorRow, since callers reach a row by that
// enum alone. The row helper indexes without a check, so a new row also needs a larger
// kDescriptorCount.
Tables* MakeTables() {
    auto* t = new Tables{};
    auto row = [&](std::size_t index, const char16_t* name, const char16_t* identifier,
                   bool amplifierWide, std::vector<Variant> range) {
        t->rows[index] = ParameterDescriptor{name, identifier, amplifierWide, std::move(range)};
    };
    // Row 0 serves a channel without an aux module. From row 1 on, the row is the module's number
    // plus 1, so "AUX3" is described by row 4.
    row(0, u"Aux Filter", u"A_F", false, {});
    row(1, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_A_F"}));
    row(2, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_A_F", u"A_B_F", u"A_C_F", u"A_D_F"}));
    row(3, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_X_F", u"A_Z_F"}));
    row(4, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_E_F", u"A_F_F", u"A_G_F", u"A_H_F"}));
    row(5, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_S_I_F", u"A_D_I_F"}));
    row(6, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_D_F_C_F"}));
    row(7, u"Aux Filter", u"A_F", false, Codes({u"A_O", u"A_F_F_C_F"}));
    // Fills rows 8 to 15, for "AUX7" to "AUX14": special = 1 gives row 8 with one special filter,
    // special = 8 gives row 15 with eight.
    for (int special = 1; special <= 8; ++special) {
        row(7 + static_cast<std::size_t>(special), u"Aux Filter", u"A_F", false,
            SpecialFilters(special));
    }
    row(16, u"Mode", u"MODE", false, Codes({u"MODE_DI", u"MODE_EN"}));
    row(17, u"Mode", u"MODE", false, {});
    row(18, u"Lumivo Current", u"LU_C", false, Codes({u"O", u"OF"}));
    row(19, u"Input Floating", u"I_F", false, Codes({u"O", u"OF"}));
    row(20, u"Lower Frequency Limit", u"L_F_L", false, Codes({u"F_0_1", u"F_1"}));
    row(21, u"Lower Frequency Limit", u"L_F_L", false, {});
    row(22, u"Gain", u"G", false,
        Codes({u"G_316M", u"G_1", u"G_3_16", u"G_10", u"G_31_6", u"G_100"}));
    row(23, u"Gain", u"G", false, Codes({u"G_1", u"G_10"}));
    // This range mixes two types, one boolean followed by the numbers 1 to 16, so a comparison
    // with it has to handle both.
    std::vector<Variant> mux;
    mux.emplace_back(false); // the multiplexer off
    for (std::int32_t channel = 1; channel <= 16; ++channel) {
        mux.emplace_back(channel);
    }
    row(24, u"Multiplex", u"MUX", true, std::move(mux));
    row(25, u"Tacho Output", u"T_O", true, Codes({u"O", u"OF"}));

    static constexpr std::pair<const char16_t*, const char16_t*> kTexts[] = {
        {u"O", u"Yes"},
        {u"OF", u"No"},
        {u"MODE_DI", u"Disabled"},
        {u"MODE_EN", u"Enabled"},
        {u"F_0_1", u"0.1 Hz"},
        {u"F_1", u"1 Hz"},
        {u"G_316M", u"-10 dB"},
        {u"G_1", u"0 dB"},
        {u"G_3_16", u"10 dB"},
        {u"G_10", u"20 dB"},
        {u"G_31_6", u"30 dB"},
        {u"G_100", u"40 dB"},
        {u"A_O", u"Off"},
        {u"A_A_F", u"A"},
        {u"A_B_F", u"B"},
        {u"A_C_F", u"C"},
        {u"A_D_F", u"D"},
        {u"A_E_F", u"E"},
        {u"A_F_F", u"F"},
        {u"A_G_F", u"G"},
        {u"A_H_F", u"H"},
        {u"A_S_I_F", u"Single Integration"},
        {u"A_D_I_F", u"Double Integration"},
        {u"A_X_F", u"X"},
        {u"A_Z_F", u"Z"},
        {u"A_D_F_C_F", u"Diffuse Field Correction"},
        {u"A_F_F_C_F", u"Free Field Correction"},
        {u"A_S_1", u"Special 1"},
        {u"A_S_2", u"Special 2"},
        {u"A_S_3", u"Special 3"},
        {u"A_S_4", u"Special 4"},
        {u"A_S_5", u"Special 5"},
        {u"A_S_6", u"Special 6"},
        {u"A_S_7", u"Special 7"},
        {u"A_S_8", u"Special 8"},
        // The sensitivity units that transducer identification reports; long and short
        // forms share one text.
        {u"C/M/S2", u"C/ms^-2"},
        {u"C/G", u"C/g"},
        {u"C/N", u"C/N"},
        {u"V/M/S2", u"V/ms^-2"},
        {u"V/G", u"V/g"},
        {u"V/PA", u"V/Pa"},
        {u"V/P", u"V/Pa"},
        {u"V/UNIT", u"V/Unit"},
        {u"V/U", u"V/Unit"},
        {u"V/V", u"V/V"},
        {u"C/PA", u"C/Pa"},
        {u"C/UNIT", u"C/Unit"},
        {u"C/U", u"C/Unit"},
        {u"", u""},
    };
    // Several codes may share a text, so a text does not lead back to one code. A code listed
    // twice would keep its first text, because emplace leaves an existing key alone.
    for (const auto& [code, text] : kTexts) {
        t->valueTexts.emplace(code, text);
    }

    // Each keyword must be spelled like the identifier in its rows above, or a parameter could not
    // be found by its own identifier.
    static constexpr std::pair<const char16_t*, MemberEntry> kMembers[] = {
        {u"A_F", {ParameterMember::AuxFilter, 16}},
        {u"LU_C", {ParameterMember::LumivoCurrent, 16}},
        {u"I_F", {ParameterMember::InputFloating, 16}},
        {u"L_F_L", {ParameterMember::LowerFrequencyLimit, 16}},
        {u"G", {ParameterMember::Gain, 16}},
        {u"MODE", {ParameterMember::Mode, 16}},
        {u"MUX", {ParameterMember::Mux, 1}},
        {u"T_O", {ParameterMember::Tacho, 1}},
    };
    for (const auto& [identifier, entry] : kMembers) {
        t->members.emplace(identifier, entry);
    }
    return t;
}

// Never freed: parameters of live objects point into it until the process ends.
Tables* g_tables = nullptr;
std::once_flag g_filled;

// Threads that arrive during the first fill wait in call_once until the tables are complete. If
// the fill throws, the flag stays unset and the next call tries again.
const Tables& Filled() {
    std::call_once(g_filled, [] { g_tables = MakeTables(); });
    return *g_tables;
}

} // namespace

void InitParameterTables() {
    Filled();
}

// A row of kDescriptorCount or more raises std::out_of_range instead of reading past the array.
const ParameterDescriptor& Descriptor(std::size_t row) {
    return Filled().rows.at(row);
}

// "G_10" gives "20 dB", while "G_2", which has no entry, comes back as "G_2".
std::u16string ValueTextOf(std::u16string_view code) {
    const auto& texts = Filled().valueTexts;
    auto found = texts.find(code);
    return found == texts.end() ? std::u16string(code) : found->second;
}

std::size_t ValueTextCount() {
    return Filled().valueTexts.size();
}

// The match is exact and case-sensitive: "G" is found, "g" is not.
std::optional<MemberEntry> FindParameterMember(std::u16string_view identifier) {
    const auto& members = Filled().members;
    auto found = members.find(identifier);
    if (found == members.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Only mode, lower frequency limit and gain differ between the models. AuxFilter ends at the row
// without a module, because its real row depends on the module text, which AuxFilterRow reads.
DescriptorRow RowFor(ParameterMember member, AmplifierModel model) {
    const bool a = model == AmplifierModel::A;
    switch (member) {
    case ParameterMember::Mode:
        return a ? DescriptorRow::ModeA : DescriptorRow::ModeB;
    case ParameterMember::LowerFrequencyLimit:
        return a ? DescriptorRow::LowerFrequencyLimitA : DescriptorRow::LowerFrequencyLimitB;
    case ParameterMember::Gain:
        return a ? DescriptorRow::GainA : DescriptorRow::GainB;
    case ParameterMember::LumivoCurrent:
        return DescriptorRow::LumivoCurrent;
    case ParameterMember::InputFloating:
        return DescriptorRow::InputFloating;
    case ParameterMember::Mux:
        return DescriptorRow::Multiplex;
    case ParameterMember::Tacho:
        return DescriptorRow::TachoOutput;
    case ParameterMember::AuxFilter:
        break;
    }
    return DescriptorRow::AuxFilterNone;
}

std::optional<DescriptorRow> AuxFilterRow(std::u16string_view auxModule) {
    if (auxModule == u"N_A_F_M") {
        return DescriptorRow::AuxFilterNone;
    }
    // The length check leaves one or two characters after the prefix, so the number below stays
    // under 100 and cannot overflow.
    constexpr std::u16string_view kPrefix = u"AUX";
    if (!auxModule.starts_with(kPrefix) || auxModule.size() < 4 || auxModule.size() > 5) {
        return std::nullopt;
    }
    std::size_t number = 0;
    for (char16_t c : auxModule.substr(kPrefix.size())) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::size_t>(c - u'0');
    }
    // "AUX0" to "AUX14", without leading zeros.
    if (number > 14 || (auxModule.size() == 5 && auxModule[3] == u'0')) {
        return std::nullopt;
    }
    // "AUX12" is read as 1, then 1 * 10 + 2 = 12, and gives row 1 + 12 = 13, the one with six
    // special filters.
    return static_cast<DescriptorRow>(static_cast<std::size_t>(DescriptorRow::AuxFilterAux0) +
                                      number);
}

std::u16string CodeTextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        return std::u16string(BstrView(value.bstrVal));
    }
    if (value.vt == (VT_BSTR | VT_BYREF)) {
        return value.pbstrVal == nullptr ? std::u16string()
                                         : std::u16string(BstrView(*value.pbstrVal));
    }
    // Null is handled ahead of the conversion, so it yields the empty text whatever
    // VariantChangeType would make of it.
    if (value.vt == VT_NULL) {
        return {};
    }
    // Owns the converted string, so the result is copied out before this variant is destroyed.
    Variant text;
    ThrowIfFailed(VariantChangeType(&text, &value, 0, VT_BSTR));
    return std::u16string(BstrView(text.bstrVal));
}

} // namespace tq::rv40data
