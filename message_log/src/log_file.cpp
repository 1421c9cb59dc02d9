/*
 * Turns log rows into tab-separated text and saves it. WriteLogFile takes the bytes from
 * FormatLogFile, which builds them row by row with RowLine; that flattens a cell to one line first
 * and cuts it afterwards.
 */
#include "log_file.h"

#include <QSaveFile>

namespace tq::msglog {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx: of 0xC3 0xA9, one
// character, only 0xA9 matches.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string_view CutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i]))
            continue;
        // Reached only at a character's first byte, so the cut falls between whole characters and
        // a text of exactly maxChars characters is returned uncut.
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::string RowLine(const LogRow& row, std::size_t maxChars) {
    std::string line;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0)
            line += '\t';
        // The view points into the temporary string from SingleLineText, which lives until the end
        // of this statement; += copies the characters before that.
        line += CutToChars(SingleLineText(row.cells[column]), maxChars);
    }
    return line;
}

std::string FormatLogFile(const std::vector<LogRow>& rows) {
    std::string file;
    for (const LogRow& row : rows)
        file += RowLine(row, kMaxCellChars) + "\r\n";
    return file;
}

QString WriteLogFile(const QString& path, const std::vector<LogRow>& rows) {
    // Written beside and renamed over, so a failure never leaves a half-written log.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const std::string bytes = FormatLogFile(rows);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace tq::msglog
