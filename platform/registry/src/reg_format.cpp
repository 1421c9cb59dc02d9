/*
 * Reads .reg files into lists of changes, applies such lists to the registry trees and writes a
 * hive back out as text. ParseRegFile first decodes the bytes to UTF-8, then Parser goes through
 * the lines, where each value belongs to the key line last seen. An error anywhere discards the
 * changes collected so far, so a caller gets the whole file or none of it. ApplyChanges carries
 * out a list in order, and WriteHive produces text in the same format that the parser reads.
 */
#include "reg_format.h"

#include "text.h"

#include <array>
#include <charconv>

namespace tq::registry::detail {

namespace {

// The header also decides how the bytes of hexadecimal text values are read: as UTF-16LE under
// version 5, as 8-bit text under REGEDIT4.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

constexpr std::string_view kBlanks = " \t";

std::string_view TrimLeft(std::string_view s) {
    const std::size_t start = s.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

std::string_view TrimRight(std::string_view s) {
    const std::size_t end = s.find_last_not_of(kBlanks);
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// After a value's data only blanks or a comment may follow.
bool OnlyCommentLeft(std::string_view rest) {
    rest = TrimLeft(rest);
    return rest.empty() || rest.front() == ';';
}

struct RootName {
    std::string_view longName;
    std::string_view shortName;
    Hive hive;
};

// The long and the short name of a root are equally valid in a key line.
constexpr std::array<RootName, 3> kRoots{{
    {"HKEY_CURRENT_USER", "HKCU", Hive::CurrentUser},
    {"HKEY_CLASSES_ROOT", "HKCR", Hive::ClassesRoot},
    {"HKEY_LOCAL_MACHINE", "HKLM", Hive::LocalMachine},
}};

// Reads a quoted text with the escapes \\ and \" from s, which starts at the opening quote.
// Returns the position after the closing quote, or npos with an error.
std::size_t ReadQuoted(std::string_view s, std::string& out, std::string& error) {
    out.clear();
    // Starts at 1 to skip the opening quote. For "a\"b" followed by a comment, out becomes a"b and
    // the result is 6, the position after the closing quote.
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            return i + 1;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                error = "a backslash in a quoted text must be written \\\\";
                return std::string_view::npos;
            }
            // Steps over the backslash, so that the escaped character is appended and a \" does
            // not end the text.
            ++i;
        }
        out += s[i];
    }
    error = "a quoted text has no closing quote";
    return std::string_view::npos;
}

// Eight digits are the most that fit 32 bits. The comparison with the end rejects input that is
// only partly a number, such as "1g", and from_chars takes neither a 0x prefix nor leading blanks.
bool ReadHexNumber(std::string_view digits, std::uint32_t& number) {
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    return ec == std::errc() && end == digits.data() + digits.size();
}

// Reads bytes separated by commas, with blanks allowed around each. Empty text is a valid value of
// no bytes, and "01,02," gives two bytes, but an empty place in the middle, as in "01,,02", is an
// error.
bool ReadHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    text = TrimRight(TrimLeft(text));
    if (text.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the length is huge, and substr cuts it to the end of the text.
        const std::string_view token = TrimRight(TrimLeft(text.substr(start, comma - start)));
        const bool last = comma == std::string_view::npos;
        if (token.empty() && last && !bytes.empty()) {
            return true; // a trailing comma
        }
        std::uint32_t byte = 0;
        if (token.size() > 2 || !ReadHexNumber(token, byte)) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(byte));
        if (last) {
            return true;
        }
        start = comma + 1;
    }
}

// Text data of a hex(1), hex(2) or hex(7) value: UTF-16LE in version 5 files, 8-bit in
// REGEDIT4 files.
bool DecodeHexText(std::span<const std::uint8_t> bytes, bool utf16, std::string& text) {
    if (utf16) {
        return Utf16LeToUtf8(bytes, text);
    }
    text = ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

// Turns the bytes of a hex value into a Value. Text types are decoded and rebuilt through the
// Value factories, because a Value holds its text as UTF-8; other types, known or not, keep their
// bytes as they are.
bool HexToValue(ValueType type, std::vector<std::uint8_t> bytes, bool utf16, Value& value,
                std::string& error) {
    value.type = type;
    if (type != ValueType::String && type != ValueType::ExpandString &&
        type != ValueType::MultiString) {
        value.data = std::move(bytes);
        return true;
    }
    std::string text;
    if (!DecodeHexText(bytes, utf16, text)) {
        error = "the text data is not valid UTF-16";
        return false;
    }
    if (type == ValueType::MultiString) {
        // Texts end with a NUL each; an empty text ends the list.
        std::vector<std::string> texts;
        // For the characters a, NUL, b, NUL, NUL the loop collects "a" and "b" and stops at the
        // empty text at position 4. A last text without its NUL is still taken.
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t nul = text.find('\0', start);
            const std::string part = text.substr(start, nul - start);
            if (part.empty()) {
                break;
            }
            texts.push_back(part);
            if (nul == std::string::npos) {
                break;
            }
            start = nul + 1;
        }
        value = Value::MultiString(texts);
        return true;
    }
    // Cuts at the first NUL, so the terminator does not become part of the text; when there is
    // none, the whole text is used.
    value = Value::String(text.substr(0, text.find('\0')), type);
    return true;
}

// Parses a decoded file once. The lines are views into the text given to the constructor, which
// must therefore outlive the parser.
class Parser {
public:
    // Splits at each \n and drops a \r before it, so both line endings work. The condition is <=
    // so that the last line counts even when empty: "a\n" gives "a" and "", and an empty text
    // gives one empty line.
    explicit Parser(std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines_.push_back(line);
            start = end + 1;
        }
    }

    // The header must be the very first line, with nothing before it and only blanks after it. The
    // result is moved out, so Run is good for one call.
    ParsedFile Run() {
        if (lines_.empty() ||
            (TrimRight(lines_[0]) != kHeader5 && TrimRight(lines_[0]) != kHeader4)) {
            Fail(1, "the file does not start with \"Windows Registry Editor Version 5.00\" or "
                    "\"REGEDIT4\"");
            return std::move(result_);
        }
        utf16_ = TrimRight(lines_[0]) == kHeader5;
        // index_ is a member because ParseHex advances it over continuation lines. The loop ends
        // at the first error, so only that one is reported.
        for (index_ = 1; index_ < lines_.size() && result_.Ok(); ++index_) {
            ParseLine(TrimLeft(lines_[index_]));
        }
        // Changes from the lines before the error are dropped, so that half a file is never
        // applied.
        if (!result_.Ok()) {
            result_.changes.clear();
        }
        return std::move(result_);
    }

private:
    std::size_t LineNumber() const { return index_ + 1; }

    void Fail(std::size_t line, const std::string& message) {
        result_.errorLine = line;
        result_.error = "line " + std::to_string(line) + ": " + message;
    }

    // Reads key_ without a test, so it may only be called once a key line has been accepted.
    void Add(RegChange::Kind kind, std::string name = {}, Value value = {}) {
        result_.changes.push_back(
            RegChange{kind, *key_, std::move(name), std::move(value), LineNumber()});
    }

    // Expects the line without leading blanks. Trailing blanks are cut only for key lines, since
    // the value parsers deal with their own.
    void ParseLine(std::string_view line) {
        if (line.empty() || line.front() == ';') {
            return;
        }
        if (line.front() == '[') {
            ParseKeyLine(TrimRight(line));
        } else if (line.front() == '"' || line.front() == '@') {
            ParseValueLine(line);
        } else {
            Fail(LineNumber(), "not a key, a value or a comment");
        }
    }

    void ParseKeyLine(std::string_view line) {
        // The line starts with '[', so ending in ']' means at least two characters, and the length
        // below cannot wrap around.
        if (line.back() != ']') {
            Fail(LineNumber(), "a key line must end with ']'");
            return;
        }
        std::string_view inner = line.substr(1, line.size() - 2);
        // A minus after the bracket deletes the key: [-HKCU\A] leaves HKCU\A as the path.
        const bool remove = !inner.empty() && inner.front() == '-';
        if (remove) {
            inner.remove_prefix(1);
        }
        key_ = ParseKeyPath(inner);
        if (!key_) {
            Fail(LineNumber(), "\"" + std::string(inner) + "\" is not a valid key path");
            return;
        }
        if (remove && key_->names.empty()) {
            Fail(LineNumber(), "a root key cannot be deleted");
            return;
        }
        // Even a key line with no values below it yields a change, so empty keys are created too.
        Add(remove ? RegChange::Kind::DeleteTree : RegChange::Kind::CreateKey);
        // Values below a deleted key have nowhere to go; ParseValueLine rejects them by this flag.
        keyDeleted_ = remove;
    }

    void ParseValueLine(std::string_view line) {
        if (!key_ || keyDeleted_) {
            Fail(LineNumber(), "a value stands outside a key");
            return;
        }
        std::string name;
        // For '@', the default value, the name stays empty and the data follows after one
        // character. A quoted empty name gives the same result.
        std::size_t pos = 1;
        if (line.front() == '"') {
            std::string error;
            pos = ReadQuoted(line, name, error);
            if (pos == std::string_view::npos) {
                Fail(LineNumber(), error);
                return;
            }
            if (!IsValidValueName(name)) {
                Fail(LineNumber(), "the value name is not valid text");
                return;
            }
        }
        std::string_view rest = TrimLeft(line.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            Fail(LineNumber(), "'=' expected after the value name");
            return;
        }
        rest = TrimLeft(rest.substr(1));
        ParseData(std::move(name), rest);
    }

    // Chooses the kind of data by how it begins. A lone minus deletes the value, while the other
    // forms set it; a quoted "-" is ordinary text because it begins with a quote.
    void ParseData(std::string name, std::string_view data) {
        if (!data.empty() && data.front() == '-') {
            if (!OnlyCommentLeft(data.substr(1))) {
                Fail(LineNumber(), "unexpected text after '-'");
                return;
            }
            Add(RegChange::Kind::DeleteValue, std::move(name));
        } else if (!data.empty() && data.front() == '"') {
            std::string text;
            std::string error;
            const std::size_t end = ReadQuoted(data, text, error);
            if (end == std::string_view::npos || !OnlyCommentLeft(data.substr(end))) {
                Fail(LineNumber(), end == std::string_view::npos
                                       ? error
                                       : "unexpected text after the closing quote");
                return;
            }
            Add(RegChange::Kind::SetValue, std::move(name), Value::String(text));
        } else if (data.starts_with("dword:")) {
            std::string_view digits = data.substr(6);
            // Digits cannot contain a semicolon, so the first one starts a comment:
            // "dword:0000000a ; x" is read as 10.
            const std::size_t comment = digits.find(';');
            digits = TrimRight(digits.substr(0, comment));
            std::uint32_t number = 0;
            if (!ReadHexNumber(digits, number)) {
                Fail(LineNumber(), "dword: needs one to eight hexadecimal digits");
                return;
            }
            Add(RegChange::Kind::SetValue, std::move(name), Value::Dword(number));
        } else if (data.starts_with("hex")) {
            ParseHex(std::move(name), data.substr(3));
        } else {
            Fail(LineNumber(), "unknown value data");
        }
    }

    // Takes what follows "hex": an optional type number in brackets, a colon and the bytes.
    // Without brackets the type is Binary; hex(b) gives type 11, since the number is hexadecimal.
    void ParseHex(std::string name, std::string_view data) {
        ValueType type = ValueType::Binary;
        if (data.starts_with("(")) {
            const std::size_t close = data.find(')');
            std::uint32_t number = 0;
            if (close == std::string_view::npos ||
                !ReadHexNumber(data.substr(1, close - 1), number)) {
                Fail(LineNumber(), "hex(n): needs a hexadecimal type number");
                return;
            }
            type = static_cast<ValueType>(number);
            data = data.substr(close + 1);
        }
        if (!data.starts_with(":")) {
            Fail(LineNumber(), "':' expected after hex");
            return;
        }
        // Kept because index_ moves on with each continued line, while errors in the bytes are
        // reported at the line where the value begins.
        const std::size_t firstLine = LineNumber();
        std::string bytesText;
        std::string_view part = TrimRight(data.substr(1));
        // A trailing backslash continues the bytes on the next line.
        while (!part.empty() && part.back() == '\\') {
            // Only the backslash is dropped and the comma before it stays, so "01,\" and a next
            // line "02" join to "01,02".
            bytesText += part.substr(0, part.size() - 1);
            if (index_ + 1 >= lines_.size()) {
                Fail(LineNumber(), "the file ends inside a continued value");
                return;
            }
            // Moving the shared index keeps Run from parsing the continuation as a line of its
            // own.
            ++index_;
            part = TrimRight(TrimLeft(lines_[index_]));
        }
        bytesText += part;
        std::vector<std::uint8_t> bytes;
        if (!ReadHexBytes(bytesText, bytes)) {
            Fail(firstLine, "hex data must be two-digit hexadecimal bytes separated by commas");
            return;
        }
        Value value;
        std::string error;
        if (!HexToValue(type, std::move(bytes), utf16_, value, error)) {
            Fail(firstLine, error);
            return;
        }
        Add(RegChange::Kind::SetValue, std::move(name), std::move(value));
    }

    std::vector<std::string_view> lines_;
    // Counts from 0, while messages and changes use LineNumber, which counts from 1.
    std::size_t index_ = 0;
    bool utf16_ = true;
    // The key that values are added to; empty until the first key line.
    std::optional<KeyPath> key_;
    bool keyDeleted_ = false;
    ParsedFile result_;
};

// Decodes a file's bytes to UTF-8 text; nullopt (with error) when it cannot be.
std::optional<std::string> DecodeFile(std::string_view bytes, std::string& error) {
    const auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    if (starts("\xFF\xFE")) {
        std::string text;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2;
        if (!Utf16LeToUtf8(std::span(data, bytes.size() - 2), text)) {
            error = "the file is not valid UTF-16";
            return std::nullopt;
        }
        return text;
    }
    if (starts("\xFE\xFF")) {
        error = "UTF-16 big-endian files are not supported";
        return std::nullopt;
    }
    if (starts("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        if (!IsValidUtf8(bytes)) {
            error = "the file is not valid UTF-8";
            return std::nullopt;
        }
    }
    return ToUtf8(bytes);
}

// The counterpart of ReadQuoted, escaping just the two characters it accepts after a backslash:
// a\b is written as "a\\b".
void WriteQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// Writes bytes in lines of limited width that ParseHex can join again. prefixLength is what
// already stands on the line. A break comes only after a comma that takes the column past 76, and
// each new line starts at column 2, so a full continuation line holds 25 bytes: 2 + 25 * 3 = 77.
void WriteHexBytes(std::string& out, std::size_t prefixLength,
                   const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::size_t column = prefixLength;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
        column += 2;
        // No comma or break follows the last byte, so the value never ends in a dangling
        // continuation.
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

// Picks the shortest form that reads back as the same value: quoted text, then dword, then hex.
void WriteValue(std::string& out, const ValueEntry& entry) {
    const std::size_t start = out.size();
    if (entry.name.empty()) {
        out += '@';
    } else {
        WriteQuoted(out, entry.name);
    }
    out += '=';
    const Value& value = entry.value;
    const std::string_view text(reinterpret_cast<const char*>(value.data.data()),
                                value.data.size());
    // The parser splits the file at line ends before it looks at quotes, so text with a line break
    // cannot be quoted and goes out as hex.
    if (value.type == ValueType::String && text.find_first_of("\r\n") == std::string_view::npos) {
        WriteQuoted(out, text);
    } else if (const auto number = value.AsDword()) {
        std::array<char, 8> digits{};
        auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), *number, 16);
        (void)ec;
        const std::size_t length = static_cast<std::size_t>(end - digits.data());
        out += "dword:";
        // to_chars writes no leading zeros, so they are added: 10 gives "a", padded with seven
        // zeros to 0000000a.
        out.append(8 - length, '0');
        out.append(digits.data(), length);
    } else {
        std::vector<std::uint8_t> bytes = value.data;
        if (value.type == ValueType::String || value.type == ValueType::ExpandString ||
            value.type == ValueType::MultiString) {
            // The terminator; a multi-string's texts carry their own NULs already.
            bytes = Utf8ToUtf16Le(text);
            // Two zero bytes make one UTF-16 NUL. After a multi-string this is the empty text that
            // ends the list.
            bytes.insert(bytes.end(), {0, 0});
        }
        if (value.type == ValueType::Binary) {
            out += "hex:";
        } else {
            std::array<char, 8> digits{};
            auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                           static_cast<std::uint32_t>(value.type), 16);
            (void)ec;
            out += "hex(";
            out.append(digits.data(), end);
            out += "):";
        }
        // The length since start covers the name, the equals sign and the type, so the first line
        // is wrapped by its real width.
        WriteHexBytes(out, out.size() - start, bytes);
    }
    out += '\n';
}

// Writes a key's section, then its children depth first, so a parent stands before its subkeys.
// Children are written even without values, or empty keys would be lost.
void WriteKey(std::string& out, std::string& path, const Node& node, bool writeSection) {
    if (writeSection) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [folded, entry] : node.values) {
            WriteValue(out, entry);
        }
        out += '\n';
    }
    for (const auto& [folded, child] : node.children) {
        const std::size_t length = path.size();
        path += '\\';
        path += child->name;
        WriteKey(out, path, *child, true);
        // One path string serves the whole walk, so each child's name is cut off again before the
        // next is added.
        path.resize(length);
    }
}

} // namespace

// Splits off the root name and matches it by EqualNames against both spellings: HKCU\A\B gives
// CurrentUser with the names A and B. An unknown root or a bad path gives nullopt.
std::optional<KeyPath> ParseKeyPath(std::string_view text) {
    const std::size_t slash = text.find('\\');
    const std::string_view root = text.substr(0, slash);
    for (const RootName& candidate : kRoots) {
        if (EqualNames(root, candidate.longName) || EqualNames(root, candidate.shortName)) {
            const std::string_view rest =
                slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
            // A single backslash after the root, as in HKCU\, still means the root.
            if (slash != std::string_view::npos && rest.empty()) {
                return KeyPath{candidate.hive, {}};
            }
            auto names = SplitPath(rest);
            if (!names) {
                return std::nullopt;
            }
            return KeyPath{candidate.hive, std::move(*names)};
        }
    }
    return std::nullopt;
}

ParsedFile ParseRegFile(std::string_view bytes) {
    std::string error;
    const std::optional<std::string> text = DecodeFile(bytes, error);
    if (!text) {
        ParsedFile result;
        result.errorLine = 1;
        result.error = "line 1: " + error;
        return result;
    }
    return Parser(*text).Run();
}

// The order matters: deleting a tree and then creating the same key leaves it empty, while the
// reverse leaves nothing. The entry in roots for each hive named by a change must be present.
void ApplyChanges(const std::vector<RegChange>& changes, Node* roots[3]) {
    for (const RegChange& change : changes) {
        Node& root = *roots[static_cast<int>(change.key.hive)];
        switch (change.kind) {
        case RegChange::Kind::CreateKey:
            root.Create(change.key.names);
            break;
        case RegChange::Kind::DeleteTree:
            // The result is ignored, so deleting a key that does not exist is no error.
            root.Remove(change.key.names);
            break;
        case RegChange::Kind::SetValue:
            root.Create(change.key.names)->SetValue(change.name, change.value);
            break;
        case RegChange::Kind::DeleteValue:
            root.Create(change.key.names)->DeleteValue(change.name);
            break;
        }
    }
}

// The root gets a section only if it has values, since it needs no line to create it. The version
// 5 header matches the UTF-16LE bytes that WriteValue writes for text.
std::string WriteHive(Hive hive, const Node& root) {
    std::string out(kHeader5);
    out += "\n\n";
    std::string path = HiveName(hive);
    WriteKey(out, path, root, !root.values.empty());
    return out;
}

} // namespace tq::registry::detail
