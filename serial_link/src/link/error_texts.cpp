/*
 * Builds the texts that describe errors. ErrorText maps a number to a fixed text and appends an
 * optional detail, which the two detail functions can prepare from a COM result or an exception.
 */
#include "link/error_texts.h"

#include "com/result.h"

#include <array>

namespace tq::link {

namespace {

// The position is the number minus 901, so 903 gives "Transmission Error". Inserting an entry in
// the middle would renumber those after it.
constexpr std::array<std::string_view, 12> kTexts = {
    "Too many amplifiers on one port",
    "Error during initialisation of amplifiers",
    "Transmission Error",
    "Error in received string",
    "Receive_Thread::SetEvent() failed",
    "Assign address failed",
    "Memory allocation failed",
    "Exception Error",
    "FileException",
    "Conditioning Amplifier gone Offline",
    "Download of TEDS Templates failed",
    "Parse String failed",
};

} // namespace

std::string ErrorText(int number, const std::optional<std::string>& detail) {
    std::string text;
    if (number >= 901 && number < 901 + static_cast<int>(kTexts.size())) {
        text = kTexts[static_cast<std::size_t>(number - 901)];
    } else {
        text = "Error description not found";
    }
    if (detail) {
        text += ": ";
        text += *detail;
    }
    // Added even when the detail already ends in a line end, as both detail functions' results do.
    text += '\n';
    return text;
}

std::string ComErrorDetail(std::int32_t hr) {
    // The result is printed as signed decimal: E_INVALIDARG appears as -2147024809.
    return std::to_string(hr) + "\n" + ResultText(hr) + "\n";
}

std::string ExceptionDetail(const std::exception& error) {
    const std::string message = error.what();
    return message.empty() ? std::string("No specification\n") : message + "\nHelpId: 0\n";
}

} // namespace tq::link
