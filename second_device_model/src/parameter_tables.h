#pragma once

// The static descriptions of the amplifiers' settable parameters: one descriptor per kind
// (name, keyword, amplifier-wide or per channel, the values it takes), the display texts of
// the value codes, and which member of an amplifier holds the parameters of a keyword. Filled
// once per process, from any thread; read only afterwards.

#include "com/variant.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40data {

struct ParameterDescriptor {
    const char16_t* name;
    const char16_t* identifier;
    bool amplifierWide; // channel 0: the multiplexer and the tacho output
    // The values the parameter accepts, in this order (empty: it cannot be changed).
    std::vector<Variant> range;
};

// The rows of the table, by what each one is used for.
enum class DescriptorRow : std::size_t {
    AuxFilterNone = 0, // a channel without aux module ("N_A_F_M")
    AuxFilterAux0 = 1, // "AUX0" to "AUX14": rows 1 to 15
    ModeA = 16,
    ModeB = 17,
    LumivoCurrent = 18,
    InputFloating = 19,
    LowerFrequencyLimitA = 20,
    LowerFrequencyLimitB = 21,
    GainA = 22,
    GainB = 23,
    Multiplex = 24,
    TachoOutput = 25,
};
inline constexpr std::size_t kDescriptorCount = 26;

// The amplifier's members that hold parameters, by keyword.
enum class ParameterMember {
    AuxFilter,
    LumivoCurrent,
    InputFloating,
    LowerFrequencyLimit,
    Gain,
    Mode,
    Mux,
    Tacho,
};

struct MemberEntry {
    ParameterMember member;
    std::size_t count; // 16 per-channel parameters, or the one amplifier-wide
};

// The two amplifier models: "TQRv40" or "TQRv40A", and "TQRv40B".
enum class AmplifierModel { A = 0, B = 1 };

// The row that describes a parameter of member on an amplifier of model; for the aux filter,
// use AuxFilterRow.
DescriptorRow RowFor(ParameterMember member, AmplifierModel model);
// The aux filter's row of a channel with aux module auxModule ("N_A_F_M": none, "AUX0" to
// "AUX14"); none for another text, whose channel has no aux filter parameter.
std::optional<DescriptorRow> AuxFilterRow(std::u16string_view auxModule);

// Fills the ranges and both maps; later calls do nothing.
void InitParameterTables();

// Row row of the table (0 to kDescriptorCount - 1); the tables are filled first.
const ParameterDescriptor& Descriptor(std::size_t row);
inline const ParameterDescriptor& Descriptor(DescriptorRow row) {
    return Descriptor(static_cast<std::size_t>(row));
}

// The display text of a value code; a code not in the table is its own text.
std::u16string ValueTextOf(std::u16string_view code);
// The number of codes with a display text.
std::size_t ValueTextCount();

// The member of the amplifier that holds the parameters of identifier; none for another.
std::optional<MemberEntry> FindParameterMember(std::u16string_view identifier);

// A value as a code: a text as it is (also by reference), null as the empty text, anything
// else converted in the C locale; a failed conversion raises its code (ComError).
std::u16string CodeTextOf(const VARIANT& value);

} // namespace tq::rv40data
