#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::device_model {

// The amplifiers answer in short or long forms; the model keeps short ones.
// The short form of a keyword at the amplifier (channel 0) or channel level.
std::optional<std::string> ShortKeyword(int channel, std::string_view keyword);
// The short form of value valueNumber (1 or 2) of a keyword given in its
// short form; nothing when the keyword has no names there or the text is
// none of them.
std::optional<std::string> ShortValue(int channel, std::string_view keyword, int valueNumber,
                                      std::string_view text);

} // namespace tq::device_model
