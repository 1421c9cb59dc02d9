/*
 * Checks answer text in two independent ways, without using the simulator's own vocabulary tables.
 * ParseAnswer walks an upper-cased copy of the line through a four-state machine and collects
 * items, each tagged with the channel header in force. ReadsAsConfiguration instead steps a
 * position through the fixed field order of the configuration answer. Neither keeps anything
 * between calls.
 */
#include "answer_grammar.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tq::sim::testing {
namespace {

// Upper case only. ParseAnswer folds its input first; ReadsAsConfiguration does not, so lower-case
// names fail there.
bool Letter(char c) {
    return (c >= 'A' && c <= 'Z') || c == '_';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
// The point and slash count as signs so that values such as 1E-12 and C/M/S2 stay in one piece.
bool Sign(char c) {
    return c == '+' || c == '-' || c == '.' || c == '/';
}
// The whole alphabet of an answer. Anything else, such as the & in ":S_B 3&", rejects the line in
// whatever state it turns up.
bool Known(char c) {
    return Letter(c) || Digit(c) || Sign(c) ||
           std::string_view(",:;\" \n").find(c) != std::string_view::npos;
}

// Returns the channel number, -1 for an all-channel header, or 0 when the word is no header of
// this family. I_C_5 gives 5 with sixteen channels and 0 with four.
int HeaderChannel(const std::string& keyword, Headers headers) {
    const bool sixteen = headers == Headers::SixteenChannels;
    if (sixteen && (keyword == "A_I_C" || keyword == "A_A_C" ||
                    keyword == "ALL_INTERNAL_CHANNELS" || keyword == "ALL_AUXILIARY_CHANNELS"))
        return -1;
    for (int c = 1; c <= (sixteen ? 16 : 4); ++c)
        if (keyword == "I_C_" + std::to_string(c) ||
            keyword == "INTERNAL_CHANNEL_" + std::to_string(c))
            return c;
    return 0;
}

} // namespace

// For ":S_B 0\n" the colon selects channel 0, S_B is gathered in state 1, the blank opens the
// item, 0 starts a value in state 2 and the line end stores it from state 3. A lone line end also
// gives an empty list but leaves why untouched.
std::vector<GrammarItem> ParseAnswer(std::string_view input, std::string* why, Headers headers) {
    auto reject = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return std::vector<GrammarItem>{};
    };
    // toupper needs a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    std::string line(input);
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        return reject("not one line with its line end");
    std::vector<GrammarItem> items;
    int state = 0;
    int channel = 0;
    std::string word;
    bool quoted = false;
    // A blank inside quotes is held back until another character follows. Runs of blanks thus
    // shrink to one and trailing blanks vanish.
    bool pending = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (!Known(c))
            return reject(std::string("character '") + c + "'");
        switch (state) {
        case 0:
            if (c == ':') {
                channel = 0;
            } else if (Letter(c) && c != '_') {
                word.assign(1, c);
                state = 1;
            } else if (c != '\n') {
                return reject("no keyword at " + std::to_string(i));
            }
            break;
        case 1:
            if (Letter(c) || Digit(c)) {
                word += c;
            } else if (c == ':') {
                // The header stays in force for the items that follow, until another header or a
                // bare colon replaces it.
                channel = HeaderChannel(word, headers);
                if (channel == 0)
                    return reject("header " + word);
                state = 0;
            } else if (c == ' ' || c == ';') {
                // A keyword closed by a semicolon gets one empty value, so each finished item has
                // at least one.
                items.push_back({channel, word, {}});
                if (c == ';') {
                    items.back().values.emplace_back();
                    state = 0;
                } else {
                    state = 2;
                }
            } else {
                return reject("keyword " + word + " ends with '" + std::string(1, c) + "'");
            }
            break;
        case 2:
            // A value needs a first character, so "" and two commas in a row are rejected here.
            if (c == '"' && !quoted) {
                quoted = true;
            } else if ((Letter(c) && c != '_') || Digit(c) || c == '-' || c == '+') {
                word.assign(1, c);
                pending = false;
                state = 3;
            } else {
                return reject("bad value start at " + std::to_string(i));
            }
            break;
        case 3:
            if (Letter(c) || Digit(c) || Sign(c)) {
                if (pending)
                    word += ' ';
                pending = false;
                word += c;
            } else if (quoted && c == '"') {
                quoted = false;
            } else if (quoted && c == ' ') {
                pending = true;
            } else if (!quoted && (c == '\n' || c == ':' || c == ';' || c == ',')) {
                // A comma keeps the item open for its next value; the other three marks finish it.
                items.back().values.push_back(word);
                state = c == ',' ? 2 : 0;
            } else {
                return reject("bad character in value at " + std::to_string(i));
            }
            break;
        }
    }
    if (state != 0)
        return reject("line ends inside an item");
    return items;
}

// The type and module names are listed here again, so a name added to the vocabulary must be added
// here too before answers with it are accepted.
bool ReadsAsConfiguration(std::string_view line, int* channels) {
    static const std::set<std::string> types{"C1",   "P1",   "CC1",   "I1",
                                             "C1_L", "P1_L", "CC1_L", "I1_L"};
    std::set<std::string> aux{"NO AUX MOUNTED"};
    for (int i = 0; i <= 14; ++i)
        aux.insert("AUX" + std::to_string(i));
    // Position 0 doubles as the sign that neither prefix matched, as a match moves it past the
    // prefix.
    std::size_t p = 0;
    for (std::string_view prefix : {":CONF ", ":CONFIGURATION "}) {
        if (line.substr(0, prefix.size()) == prefix)
            p = prefix.size();
    }
    if (p == 0)
        return false;
    auto at = [&](char c) { return p < line.size() && line[p] == c; };
    // A quoted field of digits (or names, with single blanks), then "," or the line end.
    auto quoted = [&](bool names, std::string& text) {
        if (!at('"'))
            return false;
        ++p;
        text.clear();
        while (p < line.size() && line[p] != '"') {
            char c = line[p++];
            bool ok = Digit(c) ||
                      (names && (Letter(c) || (c == ' ' && !text.empty() && text.back() != ' ')));
            if (!ok)
                return false;
            text += c;
        }
        if (!at('"'))
            return false;
        // Steps over the closing quote and then the separator, leaving the position at the next
        // field.
        ++p;
        if (!at(',') && !at('\n'))
            return false;
        ++p;
        return true;
    };
    std::string text;
    if (!quoted(false, text) || text.size() > 15)
        return false;
    // Six unquoted numbers, each with at least one digit and its own comma.
    for (int n = 0; n < 6; ++n) {
        if (!(p < line.size() && Digit(line[p])))
            return false;
        while (p < line.size() && Digit(line[p]))
            ++p;
        if (!at(','))
            return false;
        ++p;
    }
    // The count is a single digit from 1 to 4. The length test comes first because two characters
    // are read.
    if (!(p + 1 < line.size() && line[p] >= '1' && line[p] <= '4' && line[p + 1] == ','))
        return false;
    int count = line[p] - '0';
    p += 2;
    for (int c = 0; c < count; ++c) {
        std::string type, module, number, date;
        if (!quoted(true, type) || !types.count(type) || !quoted(true, module) ||
            !aux.count(module) || !quoted(false, number) || !quoted(false, date))
            return false;
    }
    // Written before the last check, so the count means something only when the result is true. A
    // channel beyond the count leaves the position short of the end and fails.
    if (channels)
        *channels = count;
    return p == line.size() && line.back() == '\n';
}

} // namespace tq::sim::testing
