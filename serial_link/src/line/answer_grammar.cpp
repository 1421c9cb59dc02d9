/*
 * Parses one answer line, such as "I_C_2:A 5;B 6\n", into records kept by the caller's
 * AnswerItems. ParseAnswerLine is a state machine over single characters: it splits the text into
 * channel headers, keywords and values, and ConvertValues passes the values of a finished keyword
 * to Convert and Store. The family decides through AnswerItems which headers and keywords exist
 * and how values convert. Records stored before a later error stay in items even though the line
 * is rejected.
 */
#include "line/answer_grammar.h"

#include <vector>

namespace tq::line {
namespace {

bool IsLetter(char c) {
    // Upper case is enough, because the parser passes each character through Upper first.
    return (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSign(char c) {
    return c == '+' || c == '-' || c == '.' || c == '/';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Conversion { Stored, NothingStored, BlockFull };

// Turns the values of one keyword into records: an empty value or "FAI" is an
// empty record; a value the family cannot convert is an empty record only when
// an earlier value of the keyword gave one.
Conversion ConvertValues(const std::vector<std::string>& values, AnswerItems& items) {
    bool stored = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        AnswerValue value;
        ValueVerdict verdict = ValueVerdict::Converted;
        if (!values[i].empty() && values[i] != "FAI") {
            verdict = items.Convert(i, values[i], &value);
        }
        if (verdict != ValueVerdict::Converted) {
            // Discards anything Convert may have written before it refused the value.
            value = AnswerValue();
        }
        // If the first value fails and the second converts, one record results; in the opposite
        // order there are two, the second of them empty.
        if (verdict == ValueVerdict::Converted || stored) {
            if (!items.Store(value)) {
                return Conversion::BlockFull;
            }
            stored = true;
        }
        // Tested after the store, so a stopping value that follows a stored one still leaves its
        // empty record.
        if (verdict == ValueVerdict::Stop) {
            break;
        }
    }
    return stored ? Conversion::Stored : Conversion::NothingStored;
}

} // namespace

LineResult ParseAnswerLine(std::string_view line, AnswerItems& items) {
    enum class State { BeforeKeyword, InKeyword, BeforeValue, InValue };
    State state = State::BeforeKeyword;
    std::string keyword;
    std::string value;
    std::vector<std::string> values;
    bool quoted = false;
    bool pendingBlank = false;
    bool itemRead = false;
    bool lastStored = false;

    items.ResetChannel();
    std::size_t i = 0;
    while (i < line.size()) {
        // Values are raised to upper case as well, quoted ones included, so "fai" reads as "FAI".
        const char c = Upper(line[i]);
        switch (state) {
        case State::BeforeKeyword:
            if (c == ':') {
                // A colon in front of a keyword goes back to no channel. After ";" alone the
                // selected channel stays, so in "I_C_2:A 5;B 6\n" both items belong to channel 2.
                items.ResetChannel();
            } else if (IsLetter(c) && c != '_') {
                keyword.assign(1, c);
                state = State::InKeyword;
            } else if (c == '\n' && itemRead) {
                // An item closed by ";" or ":" just before the line end.
                return lastStored ? LineResult::Accepted : LineResult::Rejected;
            } else {
                return LineResult::Rejected;
            }
            break;
        case State::InKeyword:
            if (IsLetter(c) || IsDigit(c)) {
                keyword += c;
            } else if (c == ':') {
                // A keyword followed directly by ":" is a channel header; an unknown one rejects
                // the whole line.
                if (!items.SelectChannel(keyword)) {
                    return LineResult::Rejected;
                }
                state = State::BeforeKeyword;
            } else if (c == ' ' || c == ';') {
                if (!items.BeginKeyword(keyword)) {
                    return LineResult::Rejected;
                }
                values.clear();
                value.clear();
                quoted = false;
                pendingBlank = false;
                if (c == ';') {
                    // Read again as the end of one empty value.
                    state = State::InValue;
                    // Leaves i where it is, so InValue sees the ";" and closes the item. This is
                    // the one way to an empty value: after a blank or a comma a value must have at
                    // least one character.
                    continue;
                }
                state = State::BeforeValue;
            } else {
                return LineResult::Rejected;
            }
            break;
        case State::BeforeValue:
            if ((IsLetter(c) && c != '_') || IsDigit(c) || c == '-' || c == '+') {
                value.assign(1, c);
                state = State::InValue;
            } else if (c == '"') {
                // Stays in BeforeValue, so the character after the quote must also be a valid
                // start; a blank there rejects the line.
                quoted = true;
            } else {
                return LineResult::Rejected;
            }
            break;
        case State::InValue:
            if (IsLetter(c) || IsDigit(c) || IsSign(c)) {
                // A blank is held back until another character follows, so runs shrink to one
                // blank and those before the closing quote vanish: "A  B " becomes "A B".
                if (quoted && pendingBlank) {
                    value += ' ';
                    pendingBlank = false;
                }
                value += c;
            } else if (quoted && c == '"') {
                quoted = false;
                pendingBlank = false;
            } else if (quoted && c == ' ') {
                pendingBlank = true;
            } else if (c == ',') {
                // A comma ends the value even inside quotes, and the next value starts unquoted.
                values.push_back(value);
                value.clear();
                quoted = false;
                pendingBlank = false;
                state = State::BeforeValue;
            } else if (c == '\n' || c == ':' || c == ';') {
                values.push_back(value);
                const Conversion conversion = ConvertValues(values, items);
                if (conversion == Conversion::BlockFull) {
                    return LineResult::BlockFull;
                }
                // Overwritten by each item, so the last one alone decides whether the line is
                // accepted.
                lastStored = conversion == Conversion::Stored;
                itemRead = true;
                // Whatever follows the first line end is ignored.
                if (c == '\n') {
                    return lastStored ? LineResult::Accepted : LineResult::Rejected;
                }
                state = State::BeforeKeyword;
            } else {
                return LineResult::Rejected;
            }
            break;
        }
        ++i;
    }
    // The text ended before its line end.
    return state == State::BeforeKeyword && itemRead && lastStored ? LineResult::Accepted
                                                                   : LineResult::Rejected;
}

} // namespace tq::line
