#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tq::link {

// Error numbers of ErrorReported (900 + the text's number).
enum EngineError : int {
    kTooManyAmplifiers = 901,
    kInitialisationError = 902,
    kTransmissionError = 903,
    kReceivedStringError = 904,
    kSetEventFailed = 905, // reserved, never raised
    kAssignAddressFailed = 906,
    kMemoryAllocationFailed = 907,
    kExceptionError = 908,
    kFileException = 909,
    kAmplifierOffline = 910,
    kTemplateDownloadFailed = 911,
    kParseStringFailed = 912,
};

// The reported text: the error's own text, ": " and the detail when the raising place has
// one, then "\n". An unknown number gives "Error description not found" as its text.
std::string ErrorText(int number, const std::optional<std::string>& detail);

// The 908 detail of a failed call: the result code in signed decimal and its text.
std::string ComErrorDetail(std::int32_t hr);
// The detail of 908 for an exception: its message and help context, or "No specification".
std::string ExceptionDetail(const std::exception& error);

} // namespace tq::link
