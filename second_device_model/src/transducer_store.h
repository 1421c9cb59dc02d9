#pragma once

// Where each identified transducer is mounted, kept in the current user's registry under
// "Software\T&Q\Hovlek\Transducers\<type>\<serial>", value "Position". Safe from any thread:
// identification reads it on the engine's worker, the position writer on a client thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::rv40data {

inline constexpr char kTransducerStoreKey[] = "Software\\T&Q\\Hovlek\\Transducers";

// The stored position of a transducer; none when the store, its type or its serial has no
// key. A "Position" that is missing or not a string under an existing serial raises
// ModelError.
std::optional<std::string> FindTransducerPosition(std::uint32_t type, std::string_view serial);

// Stores a position, creating the keys it needs; a failure of the store raises ModelError.
void StoreTransducerPosition(std::uint32_t type, std::string_view serial,
                             std::string_view position);

// A serial as one key name: a backslash would split the path and "." or ".." could climb
// it, so these (and "%" and control characters) are written as %XX.
std::string TransducerKeyName(std::string_view serial);

} // namespace tq::rv40data
