#pragma once

#include "log_row.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tq::msglog {

// Longest cell a saved log holds, in characters; longer texts are cut.
inline constexpr std::size_t kMaxCellChars = 79;

// The first maxChars characters of UTF-8 text, never splitting a character.
std::string_view CutToChars(std::string_view text, std::size_t maxChars);

// A row's cells on one line, tab-separated, each cut to maxChars characters.
std::string RowLine(const LogRow& row, std::size_t maxChars);

// The saved form of the rows: one line per row, six tab-separated cells, CR LF, no heading.
std::string FormatLogFile(const std::vector<LogRow>& rows);

// Writes the rows to path, replacing it whole or not at all. Returns an empty text on
// success, otherwise the system's reason.
QString WriteLogFile(const QString& path, const std::vector<LogRow>& rows);

} // namespace tq::msglog
