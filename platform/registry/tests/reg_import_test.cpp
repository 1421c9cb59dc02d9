/*
 * Feeds registry text to the importer and compares status, error line and stored values with a
 * table of cases. Each row runs against a store seeded with a few keys; a failing row must leave
 * the user hive's file byte for byte as it was, and the expected values are read twice, the second
 * time through a fresh view. The rows cover encodings, escapes, continuations, deletions, the
 * limits set by the allowed roots, and malformed input. A separate test imports from disk, where
 * messages must also name the file.
 */
#include "registry/reg_import.h"
#include "registry/registry.h"
#include "temp_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace tq::registry {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using testing::ReadFileText;
using testing::TempStore;
using testing::WriteFileText;

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kAmpKey =
    "[HKEY_CURRENT_USER\\Software\\T&Q\\Grid\\AmpSetupGrid\\Columns\\Amp]\r\n";
const char* const kAmpPath = "Software\\T&Q\\Grid\\AmpSetupGrid\\Columns\\Amp";
// The allowed root for nearly all rows: this key and what lies below it may be changed, nothing
// beside or above it.
const std::vector<std::string> kTq = {"HKEY_CURRENT_USER\\Software\\T&Q"};

// Builds little-endian UTF-16 with its byte-order mark, low byte first: the unit 0x20AC becomes
// the bytes AC 20. Units are copied one by one, so a surrogate pair would pass through unchanged.
std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One value to look up after the import. An empty name stands for the key's default value, written
// as @ in the text.
struct Expect {
    Hive hive;
    const char* path;
    const char* name;
    std::optional<Value> value; // nullopt: no such value
};

// One row of the table. On failure the line is the 1-based line of the input where the error was
// found; on success it is 0. Values listed in expect are checked in both cases, which lets a
// failing row prove that a good line before the error was not stored.
struct ImportCase {
    const char* what;
    std::string file;
    std::vector<std::string> roots;
    Status status;
    std::size_t line;
    std::vector<Expect> expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the short description in place of
// a byte dump of the row.
void PrintTo(const ImportCase& row, std::ostream* out) {
    *out << row.what;
}

class RegistryImport : public TempStore, public ::testing::WithParamInterface<ImportCase> {
protected:
    // The base SetUp runs first because the writes below need its store. They supply a subtree to
    // delete, a value to delete and a neighbour that must survive.
    void SetUp() override {
        TempStore::SetUp();
        ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Old\\Sub", "v", "old"),
                  Status::Success);
        ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Keep", "Gone", "x"),
                  Status::Success);
        ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Keep", "Stay", "y"),
                  Status::Success);
    }
};

TEST_P(RegistryImport, AppliesAllOrNothing) {
    const ImportCase& row = GetParam();
    // Taken after the seeding and before the import, so that any rewrite by a failing import shows
    // up as a difference.
    const std::string userBefore = ReadFileText(HiveFile(Hive::CurrentUser));
    const ImportResult result = ImportRegText(row.file, row.roots);
    EXPECT_EQ(result.status, row.status) << result.message;
    EXPECT_EQ(result.line, row.line) << result.message;
    if (row.status != Status::Success) {
        EXPECT_THAT(result.message, HasSubstr("line " + std::to_string(row.line) + ":"));
        EXPECT_EQ(ReadFileText(HiveFile(Hive::CurrentUser)), userBefore);
        // The seeding touches just the user hive, so a machine hive file here could come from
        // nothing but the failed import.
        EXPECT_FALSE(std::filesystem::exists(HiveFile(Hive::LocalMachine)));
        // The file comparison covers the disk; this read shows that the process's own view of the
        // hive was not changed either.
        EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q\\Keep", "Gone"), "x");
    }
    for (const Expect& expect : row.expect) {
        SCOPED_TRACE(std::string(expect.path) + " : " + expect.name);
        // Compares whole values, type included, so an expandable string does not pass for a plain
        // one. A missing value compares equal to nullopt.
        EXPECT_EQ(ReadValue(expect.hive, expect.path, expect.name), expect.value);
    }
    // Another process reads what this one does.
    UseFreshView();
    for (const Expect& expect : row.expect) {
        SCOPED_TRACE(std::string("fresh view: ") + expect.path + " : " + expect.name);
        EXPECT_EQ(ReadValue(expect.hive, expect.path, expect.name), expect.value);
    }
}

// Builds the table: first the inputs that must be accepted, then those that must be refused, with
// one accepted input near the end, beside the refused ones it resembles.
std::vector<ImportCase> Cases() {
    using H = Hive;
    // Expected texts are UTF-8 whatever the input's encoding: the single byte E9 in a REGEDIT4
    // file must come back as C3 A9. Data of type hex(2) is decoded by file version too: 8-bit
    // characters in REGEDIT4, UTF-16 in version 5, where 25,00,54,00,25,00,00,00 gives "%T%".
    const auto text = [](const char* t, ValueType type = ValueType::String) {
        return std::optional<Value>(Value::String(t, type));
    };
    // Digits after dword: are hexadecimal and may be fewer than eight, so dword:50 is expected as
    // 0x50, which is 80. Nine digits are refused.
    const auto number = [](std::uint32_t n) { return std::optional<Value>(Value::Dword(n)); };
    // For data kept as raw bytes. The number in hex(b) is hexadecimal as well, so its type is 11,
    // and its eight bytes are stored undecoded. An empty list after hex: is a valid value of
    // length zero.
    const auto bytes = [](std::vector<std::uint8_t> b, ValueType type = ValueType::Binary) {
        return std::optional<Value>(Value{type, std::move(b)});
    };
    // Marks a value that must not exist, such as "Position (Trans)" when the name in the file ends
    // in a blank: the blank is part of the name.
    const std::optional<Value> none;
    // Roots match by whole key names and without regard to case, so "T&Q Other" is denied under
    // the root "T&Q" while "t&q\x" is allowed. An empty root list permits nothing. Deleting a key
    // or value that is absent succeeds. Literals containing \0 carry the s suffix, because a plain
    // literal would end at the NUL. A lone carriage return inside quotes is data, not a line end.
    // The literal holding \x9F is split before "e", which would otherwise be read as another hex
    // digit.
    return {
        {"version 5 in UTF-8 with CRLF",
         kHeader + "; factory layout\r\n" + kAmpKey +
             "\"GridIncl\"=dword:00000001\r\n\"Width\"=dword:50\r\n\r\n"
             "[HKEY_CURRENT_USER\\Software\\T&Q\\Grid\\AmpSetupGrid\\Columns]\r\n"
             "\"Names\"=\"Amp|Channel\"\r\n@=\"default\"\r\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, kAmpPath, "GridIncl", number(1)},
          {H::CurrentUser, kAmpPath, "Width", number(0x50)},
          {H::CurrentUser, "Software\\T&Q\\Grid\\AmpSetupGrid\\Columns", "Names",
           text("Amp|Channel")},
          {H::CurrentUser, "Software\\T&Q\\Grid\\AmpSetupGrid\\Columns", "", text("default")}}},
        {"REGEDIT4 with 8-bit texts",
         "REGEDIT4\n\n[HKCU\\Software\\T&Q\\Four]\n\"Path\"=hex(2):25,48,4f,4d,45,25,00\n"
         "\"Multi\"=hex(7):61,00,62,00,00\n\"Latin\"=\"caf\xE9\"\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, "Software\\T&Q\\Four", "Path", text("%HOME%", ValueType::ExpandString)},
          {H::CurrentUser, "Software\\T&Q\\Four", "Multi", Value::MultiString({"a", "b"})},
          {H::CurrentUser, "Software\\T&Q\\Four", "Latin", text("caf\xC3\xA9")}}},
        {"version 5 in UTF-16LE with byte-order mark",
         Utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n"
                   u"[HKEY_CURRENT_USER\\Software\\T&Q\\Wide]\r\n"
                   u"\"Name\"=\"Gr\u00FC\u00DFe \u20AC\"\r\n"),
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, "Software\\T&Q\\Wide", "Name",
           text("Gr\xC3\xBC\xC3\x9F"
                "e \xE2\x82\xAC")}}},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF" + kHeader + "[HKCU\\Software\\T&Q\\Bom]\n\"x\"=\"\xC3\xBC\"\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, "Software\\T&Q\\Bom", "x", text("\xC3\xBC")}}},
        {"escapes and a trailing blank in a name",
         kHeader + kAmpKey +
             "\"Quote \\\"q\\\"\"=\"C:\\\\ZUDA\\\\RS232.LOG \\\"x\\\"\"\r\n"
             "\"Position (Trans) \"=\"p\"\r\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, kAmpPath, "Quote \"q\"", text("C:\\ZUDA\\RS232.LOG \"x\"")},
          {H::CurrentUser, kAmpPath, "Position (Trans) ", text("p")},
          {H::CurrentUser, kAmpPath, "Position (Trans)", none}}},
        {"hex data with continuations",
         kHeader + kAmpKey +
             "\"Bin\"=hex:01,02,\\\r\n  03,ff,\\\r\n  00\r\n"
             "\"Wide\"=hex(2):25,00,54,00,\\\n  25,00,00,00\r\n"
             "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
             "\"Empty\"=hex:\r\n"
             "\"Dw\"=dword:ffffffff ; a comment\r\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, kAmpPath, "Bin", bytes({1, 2, 3, 0xFF, 0})},
          {H::CurrentUser, kAmpPath, "Wide", text("%T%", ValueType::ExpandString)},
          {H::CurrentUser, kAmpPath, "Q", bytes({1, 0, 0, 0, 0, 0, 0, 0}, ValueType{11})},
          {H::CurrentUser, kAmpPath, "Empty", bytes({})},
          {H::CurrentUser, kAmpPath, "Dw", number(0xFFFFFFFFu)}}},
        {"deletions",
         kHeader + "[-HKEY_CURRENT_USER\\Software\\T&Q\\Old]\r\n"
                   "[HKEY_CURRENT_USER\\Software\\T&Q\\Keep]\r\n\"Gone\"=-\r\n\"Absent\"=-\r\n"
                   "[-HKEY_CURRENT_USER\\Software\\T&Q\\Never there]\r\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, "Software\\T&Q\\Old\\Sub", "v", none},
          {H::CurrentUser, "Software\\T&Q\\Keep", "Gone", none},
          {H::CurrentUser, "Software\\T&Q\\Keep", "Stay", text("y")}}},
        {"short root names and two roots",
         kHeader + "[HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n\"/dev/pts/3\"=\"COM7\"\n"
                   "[hkcu\\software\\t&q\\x]\n\"y\"=\"z\"\n",
         {"HKCU\\Software\\T&Q", "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"},
         Status::Success,
         0,
         {{H::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", "/dev/pts/3", text("COM7")},
          {H::CurrentUser, "Software\\T&Q\\X", "Y", text("z")}}},

        {"no header", "[HKCU\\Software\\T&Q]\n", kTq, Status::InvalidData, 1, {}},
        {"UTF-16 big-endian", "\xFE\xFF\x00W", kTq, Status::InvalidData, 1, {}},
        {"a malformed line after good ones",
         kHeader + kAmpKey + "\"Width\"=dword:50\r\n\"Order\"=dwrd:1\r\n",
         kTq,
         Status::InvalidData,
         5,
         {{H::CurrentUser, kAmpPath, "Width", none}}},
        {"a key outside the allowed root",
         kHeader + kAmpKey + "\"Width\"=dword:1\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n",
         kTq,
         Status::AccessDenied,
         5,
         {{H::CurrentUser, kAmpPath, "Width", none}}},
        {"a sibling named like the root",
         kHeader + "[HKEY_CURRENT_USER\\Software\\T&Q Other]\r\n",
         kTq,
         Status::AccessDenied,
         3,
         {}},
        {"a deletion above the root",
         kHeader + "[-HKEY_CURRENT_USER\\Software]\r\n",
         kTq,
         Status::AccessDenied,
         3,
         {}},
        {"another hive",
         kHeader + "[HKEY_LOCAL_MACHINE\\Software\\T&Q]\r\n",
         kTq,
         Status::AccessDenied,
         3,
         {}},
        {"no allowed roots", kHeader + kAmpKey, {}, Status::AccessDenied, 3, {}},
        {"an unescaped backslash",
         kHeader + kAmpKey + "\"Path\"=\"C:\\temp\"\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"a value before any key", kHeader + "\"x\"=\"y\"\r\n", kTq, Status::InvalidData, 3, {}},
        {"a value after a deleted key",
         kHeader + "[-HKEY_CURRENT_USER\\Software\\T&Q\\Old]\r\n\"x\"=\"y\"\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"a continuation at the end of the file",
         kHeader + kAmpKey + "\"Bin\"=hex:01,\\",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"a bad hex byte",
         kHeader + kAmpKey + "\"Bin\"=hex:01,1g\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"an unclosed key",
         kHeader + "[HKEY_CURRENT_USER\\Software\\T&Q\r\n",
         kTq,
         Status::InvalidData,
         3,
         {}},
        {"an unknown root", kHeader + "[HKEY_USERS\\x]\r\n", kTq, Status::InvalidData, 3, {}},
        {"an empty key name",
         kHeader + "[HKEY_CURRENT_USER\\Software\\\\T&Q]\r\n",
         kTq,
         Status::InvalidData,
         3,
         {}},
        {"a dword of nine digits",
         kHeader + kAmpKey + "\"x\"=dword:123456789\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"an odd UTF-16 text",
         kHeader + kAmpKey + "\"x\"=hex(2):25,00,54\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"text after a value",
         kHeader + kAmpKey + "\"x\"=\"y\" z\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
        {"a NUL inside a quoted text",
         "REGEDIT4\n[HKCU\\Software\\T&Q\\a]\n@=\"\r\0x\"\n"s,
         kTq,
         Status::InvalidData,
         3,
         {{H::CurrentUser, "Software\\T&Q\\a", "", none}}},
        {"a NUL inside a quoted text after good values",
         kHeader + kAmpKey + "\"Width\"=dword:1\r\n" + "\"Name\"=\"a\0b\"\r\n"s,
         kTq,
         Status::InvalidData,
         5,
         {{H::CurrentUser, kAmpPath, "Width", none}}},
        {"a carriage return inside a quoted text",
         "REGEDIT4\n[HKCU\\Software\\T&Q\\a]\n@=\"\rx\"\n",
         kTq,
         Status::Success,
         0,
         {{H::CurrentUser, "Software\\T&Q\\a", "", text("\rx")}}},
        {"a line of neither kind",
         kHeader + kAmpKey + "Width=1\r\n",
         kTq,
         Status::InvalidData,
         4,
         {}},
    };
}

// The lambda turns each description into a test name. Descriptions must still differ after the
// replacement, since GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Registry, RegistryImport, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ImportCase>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 // GoogleTest names may hold letters, digits and underscores, so
                                 // "UTF-8 with byte-order mark" becomes
                                 // "UTF_8_with_byte_order_mark". The cast is needed because
                                 // isalnum is undefined for negative char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Takes no parameter and starts without the keys that RegistryImport seeds.
class RegistryImportFile : public TempStore {};

TEST_F(RegistryImportFile, ReadsAFileAndNamesItInErrors) {
    // The blank in the folder name checks that the path is used whole, both for opening and in the
    // messages.
    const std::filesystem::path file = root_ / "program dir" / "ZlkGrid.reg";
    WriteFileText(file, kHeader + kAmpKey + "\"Order\"=dword:00000000\r\n");
    ImportResult result = ImportRegFile(file.string(), kTq);
    // The result converts to true on success; the message is printed if it does not.
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(ReadDword(Hive::CurrentUser, kAmpPath, "Order"), 0u);

    WriteFileText(file, kHeader + kAmpKey + "\"Order\"=dword:\r\n");
    result = ImportRegFile(file.string(), kTq);
    EXPECT_EQ(result.status, Status::InvalidData);
    EXPECT_THAT(result.message, HasSubstr(file.string() + ": line 4:"));

    // A file that cannot be found has its own status, distinct from bad content, and the message
    // still says which file was meant.
    result = ImportRegFile((root_ / "missing.reg").string(), kTq);
    EXPECT_EQ(result.status, Status::NotFound);
    EXPECT_THAT(result.message, HasSubstr("missing.reg"));

    // A root without a hive name is the caller's mistake. It is reported even though the text
    // holds no key that would have to be compared with it.
    EXPECT_EQ(ImportRegText(kHeader, {"Software\\T&Q"}).status, Status::InvalidParameter);
}

} // namespace
} // namespace tq::registry
