/*
 * Tests the registry's keys and values through its public calls: how names are matched and
 * ordered, what survives the file, and which status a wrong call returns. Tests write through a
 * Key or the free functions and then read back, in two cases after UseFreshView so that another
 * reader answers. Within a test the steps build on each other, as later checks rely on keys that
 * earlier lines created or deleted.
 */
#include "registry/registry.h"
#include "temp_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace tq::registry {
namespace {

using ::testing::ElementsAre;
using testing::TempStore;

class RegistryNames : public TempStore {};

// Writes under one spelling and reads under the same or another one. Rows use keys of their own,
// so a lookup that should fail cannot hit a value left by an earlier row.
TEST_F(RegistryNames, LookupTable) {
    struct Row {
        const char* what;
        const char* writeKey;
        const char* writeName;
        const char* readKey;
        const char* readName;
        bool found;
    };
    const Row rows[] = {
        {"key and value names ignore case", "Software\\T&Q\\Grid", "Width", "SOFTWARE\\t&q\\gRID",
         "WIDTH", true},
        {"a trailing blank belongs to the value name", "Software\\A", "Position (Trans) ",
         "Software\\A", "Position (Trans)", false},
        {"the name with its trailing blank", "Software\\B", "Position (Trans) ", "Software\\B",
         "position (trans) ", true},
        {"a trailing blank belongs to the key name", "Software\\C ", "v", "Software\\C", "v",
         false},
        {"a leading blank belongs to the key name", "Software\\ D", "v", "Software\\D", "v", false},
        {"the default value has the empty name", "Software\\E", "", "Software\\E", "", true},
        {"the default value is no named value", "Software\\F", "", "Software\\F", "@", false},
        {"one trailing backslash names the same key", "Software\\G", "v", "Software\\G\\", "v",
         true},
        {"non-ASCII letters compare as written", "Software\\\xC3\xA4", "v", "Software\\\xC3\x84",
         "v", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's description is the stored text, so a hit also proves which value was found.
        ASSERT_EQ(WriteString(Hive::CurrentUser, row.writeKey, row.writeName, row.what),
                  Status::Success);
        const auto text = ReadString(Hive::CurrentUser, row.readKey, row.readName);
        EXPECT_EQ(text.has_value(), row.found);
        if (row.found && text) {
            EXPECT_EQ(*text, row.what);
        }
    }
}

// The first spelling wins for keys and values alike, while the data is what was written last: one
// value "Width" holding 2.
TEST_F(RegistryNames, NamesKeepTheCaseTheyWereCreatedWith) {
    Key key;
    ASSERT_EQ(key.Create(Hive::CurrentUser, "Software\\T&Q\\Zelka VRP"), Status::Success);
    ASSERT_EQ(key.SetDword("Width", 1), Status::Success);
    ASSERT_EQ(key.SetDword("WIDTH", 2), Status::Success);
    Key again;
    ASSERT_EQ(again.Create(Hive::CurrentUser, "SOFTWARE\\t&q\\zelka vrp"), Status::Success);
    EXPECT_EQ(again.Path(), "Software\\T&Q\\Zelka VRP");
    std::vector<std::string> names;
    ASSERT_EQ(again.ValueNames(names), Status::Success);
    EXPECT_THAT(names, ElementsAre("Width"));
    std::uint32_t number = 0;
    ASSERT_EQ(again.QueryDword("width", number), Status::Success);
    EXPECT_EQ(number, 2u);
}

TEST_F(RegistryNames, EnumerationIsCaseInsensitiveAlphabetical) {
    Key key;
    ASSERT_EQ(key.Create(Hive::CurrentUser, "Software\\Order"), Status::Success);
    // Added out of order, as both subkeys and values, so that the lists below prove the sorting.
    for (const char* name : {"b", "_x", "C", "a1", "A", "Units", "Amp", "Channel"}) {
        Key child;
        ASSERT_EQ(child.Create(key, name), Status::Success);
        ASSERT_EQ(key.SetDword(name, 1), Status::Success);
    }
    ASSERT_EQ(key.SetString("", "default"), Status::Success);
    // Names sort by their upper-case form: "A1" comes before "AMP" because '1' is below 'M', and
    // "_X" comes last because '_' (0x5F) is above 'Z' (0x5A).
    const std::vector<std::string> keys = {"A", "a1", "Amp", "b", "C", "Channel", "Units", "_x"};
    std::vector<std::string> names;
    for (std::size_t i = 0;; ++i) {
        std::string name;
        const Status status = key.EnumKey(i, name);
        if (status == Status::NoMoreItems) {
            break;
        }
        ASSERT_EQ(status, Status::Success);
        names.push_back(name);
    }
    EXPECT_EQ(names, keys);
    std::vector<std::string> values;
    ASSERT_EQ(key.ValueNames(values), Status::Success);
    std::vector<std::string> expected = keys;
    expected.insert(expected.begin(), "");
    EXPECT_EQ(values, expected);
    std::string name;
    Value value;
    ASSERT_EQ(key.EnumValue(0, name, &value), Status::Success);
    EXPECT_EQ(value.AsString(), "default");
    // With nine values the last index is 8, so 9 is the first one past the end.
    EXPECT_EQ(key.EnumValue(expected.size(), name), Status::NoMoreItems);

    // The order survives the file: another reader enumerates the same.
    UseFreshView();
    Key reread;
    ASSERT_EQ(reread.Open(Hive::CurrentUser, "software\\order", Access::Read), Status::Success);
    ASSERT_EQ(reread.SubKeyNames(names), Status::Success);
    EXPECT_EQ(names, keys);
}

// Writes all rows before reading any, and reads through a fresh view so that the data has passed
// through the file.
TEST_F(RegistryNames, TypesRoundTripThroughTheFile) {
    const std::vector<std::uint8_t> many(300, 0xA5);
    // The rows aim at data that is easily lost on the way: quotes, backslashes, line breaks, outer
    // blanks and empty data. The non-ASCII text has UTF-8 characters of two, three and four bytes.
    // The last row must keep its type and both bytes, although AsDword refuses a size other than
    // four.
    const std::pair<const char*, Value> rows[] = {
        {"plain", Value::String("Zelka VRP")},
        {"escapes", Value::String("C:\\ZUDA\\\"RS232\".LOG")},
        {"empty", Value::String("")},
        {"non-ASCII", Value::String("\xC3\xBC \xE2\x82\xAC \xF0\x9F\x94\x8A")},
        {"line breaks", Value::String("one\r\ntwo\nthree")},
        {"blanks kept", Value::String("  padded  ")},
        {"expand", Value::String("%HOME%\\x", ValueType::ExpandString)},
        {"multi", Value::MultiString({"a", "b c", "\xC3\xA9"})},
        {"multi empty", Value::MultiString({})},
        {"dword 0", Value::Dword(0)},
        {"dword max", Value::Dword(0xFFFFFFFFu)},
        {"binary", Value::Binary(std::vector<std::uint8_t>{0, 1, 0x7F, 0xFF})},
        {"binary empty", Value::Binary({})},
        {"binary long", Value::Binary(many)},
        {"none", Value{ValueType::None, {1, 2}}},
        {"other type", Value{static_cast<ValueType>(11), {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"dword of odd size", Value{ValueType::Dword, {1, 2}}},
    };
    for (const auto& [name, value] : rows) {
        ASSERT_EQ(WriteValue(Hive::LocalMachine, "SOFTWARE\\Types", name, value), Status::Success)
            << name;
    }
    UseFreshView();
    for (const auto& [name, value] : rows) {
        const auto read = ReadValue(Hive::LocalMachine, "SOFTWARE\\Types", name);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, value) << name;
    }
    EXPECT_EQ(ReadValue(Hive::LocalMachine, "SOFTWARE\\Types", "multi")->AsMultiString(),
              (std::vector<std::string>{"a", "b c", "\xC3\xA9"}));
}

// size goes in as the room in the buffer and comes back as the bytes the value needs.
TEST_F(RegistryNames, BufferFormAndCounts) {
    Key key;
    ASSERT_EQ(key.Create(Hive::CurrentUser, "Software\\Buffer"), Status::Success);
    ASSERT_EQ(key.SetString("Name", "COM12"), Status::Success);
    ASSERT_EQ(key.SetDword("Longer name", 7), Status::Success);
    Key sub;
    ASSERT_EQ(sub.Create(key, "Sub key"), Status::Success);

    ValueType type = ValueType::None;
    char small[4];
    std::size_t size = sizeof small;
    EXPECT_EQ(key.QueryValue("Name", &type, small, &size), Status::MoreData);
    EXPECT_EQ(size, 6u); // with its terminator
    char buffer[200];
    // Set again because the call above overwrote it with 6.
    size = sizeof buffer;
    ASSERT_EQ(key.QueryValue("Name", &type, buffer, &size), Status::Success);
    EXPECT_EQ(type, ValueType::String);
    EXPECT_STREQ(buffer, "COM12");
    // A null buffer asks for the size alone: even with size 0 this is Success and not MoreData.
    size = 0;
    EXPECT_EQ(key.QueryValue("Name", nullptr, nullptr, &size), Status::Success);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(key.QueryValue("Missing", &type, buffer, &size), Status::NotFound);

    // Name lengths leave out the terminator, 7 and 11 here, but the data length counts it: "COM12"
    // with 6 bytes beats the dword with 4.
    KeyInfo info;
    ASSERT_EQ(key.QueryInfo(info), Status::Success);
    EXPECT_EQ(info.subkeys, 1u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxSubkeyLength, std::strlen("Sub key"));
    EXPECT_EQ(info.maxValueNameLength, std::strlen("Longer name"));
    EXPECT_EQ(info.maxValueDataLength, 6u);
}

// Runs as one story on a small tree: key stays on Child while codes starts on its parent, so that
// later deletions can be seen through handles opened before.
TEST_F(RegistryNames, ResultCodes) {
    Key key;
    ASSERT_EQ(key.Create(Hive::CurrentUser, "Software\\Codes\\Child"), Status::Success);
    Key codes;
    ASSERT_EQ(codes.Open(Hive::CurrentUser, "Software\\Codes"), Status::Success);
    std::string text;
    std::uint32_t number = 0;

    EXPECT_EQ(Key().SetDword("x", 1), Status::InvalidHandle);
    EXPECT_EQ(Key().EnumKey(0, text), Status::InvalidHandle);
    Key missing;
    EXPECT_EQ(missing.Open(Hive::CurrentUser, "Software\\Nothing"), Status::NotFound);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Open(Hive::CurrentUser, "Software\\\\Codes"), Status::InvalidParameter);
    EXPECT_EQ(codes.SetString("bad\nname", "x"), Status::InvalidParameter);
    // The explicit length 3 keeps the NUL inside the text; a plain literal would end after "a".
    EXPECT_EQ(codes.SetString("x", std::string_view("a\0b", 3)), Status::InvalidParameter);
    EXPECT_EQ(codes.SetString("x", "\xFF\xFE"), Status::InvalidParameter);

    ASSERT_EQ(codes.SetDword("Number", 5), Status::Success);
    EXPECT_EQ(codes.QueryString("Number", text), Status::UnsupportedType);
    ASSERT_EQ(codes.SetString("Text", "5"), Status::Success);
    EXPECT_EQ(codes.QueryDword("Text", number), Status::UnsupportedType);
    EXPECT_EQ(codes.DeleteValue("Text"), Status::Success);
    EXPECT_EQ(codes.DeleteValue("Text"), Status::NotFound);

    // Read access refuses changes to the key and below it but still allows queries; the 5 shows
    // that the refused write left no trace.
    Key reader;
    ASSERT_EQ(reader.Open(Hive::CurrentUser, "Software\\Codes", Access::Read), Status::Success);
    EXPECT_EQ(reader.SetDword("Number", 6), Status::AccessDenied);
    EXPECT_EQ(reader.DeleteKey("Child"), Status::AccessDenied);
    Key created;
    EXPECT_EQ(created.Create(reader, "New"), Status::AccessDenied);
    ASSERT_EQ(reader.QueryDword("Number", number), Status::Success);
    EXPECT_EQ(number, 5u);

    Key root = Key::Root(Hive::CurrentUser);
    EXPECT_EQ(root.DeleteKey("Software\\Codes"), Status::AccessDenied); // it has a subkey
    EXPECT_EQ(root.DeleteKey("Software\\Codes\\Child"), Status::Success);
    // key is still open on the removed Child, so it reports KeyDeleted, while a deletion by path
    // reports NotFound.
    EXPECT_EQ(key.SetDword("x", 1), Status::KeyDeleted);
    EXPECT_EQ(root.DeleteKey("Software\\Codes\\Child"), Status::NotFound);
    // The empty path means the root itself, which cannot be deleted.
    EXPECT_EQ(root.DeleteKey(""), Status::InvalidParameter);

    ASSERT_EQ(codes.Create(Hive::CurrentUser, "Software\\Codes\\A\\B\\C"), Status::Success);
    Key a;
    ASSERT_EQ(a.Open(Hive::CurrentUser, "Software\\Codes\\A"), Status::Success);
    EXPECT_EQ(a.DeleteTree(""), Status::Success); // empties A, A stays
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Codes\\A"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Codes\\A\\B"));
    // With a path the named key goes as well, not just what is below it, and the handle a, opened
    // inside the tree, then reports KeyDeleted.
    EXPECT_EQ(DeleteTree(Hive::CurrentUser, "Software\\Codes"), Status::Success);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Codes"));
    EXPECT_EQ(a.QueryDword("x", number), Status::KeyDeleted);
}

// created tells whether the call made something new: true for the first "CLSID", false for the
// second spelling of the same key.
TEST_F(RegistryNames, OpenRelativeToAKeyAndCreateReportsWhatItMade) {
    Key base;
    bool created = false;
    ASSERT_EQ(base.Create(Hive::ClassesRoot, "CLSID", &created), Status::Success);
    EXPECT_TRUE(created);
    ASSERT_EQ(base.Create(Hive::ClassesRoot, "clsid", &created), Status::Success);
    EXPECT_FALSE(created);
    Key server;
    ASSERT_EQ(server.Create(base, "{BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E}\\InprocServer32"),
              Status::Success);
    ASSERT_EQ(server.SetString("", "/opt/tq/libTQZelkaD.so"), Status::Success);
    ASSERT_EQ(server.SetString("ThreadingModel", "Free"), Status::Success);
    Key again;
    ASSERT_EQ(again.Open(base, "{bc79fced-ecef-4fc7-b729-bb2e6bd7411e}\\inprocserver32"),
              Status::Success);
    EXPECT_EQ(again.Path(), "CLSID\\{BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E}\\InprocServer32");
    std::string path;
    ASSERT_EQ(again.QueryString("", path), Status::Success);
    EXPECT_EQ(path, "/opt/tq/libTQZelkaD.so");
    // Opening a key into itself moves on from the parent.
    ASSERT_EQ(base.Open(base, "{BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E}"), Status::Success);
    // base stood on CLSID before the call and now stands on the child, so its old position had to
    // serve as the parent until the lookup was done.
    EXPECT_EQ(base.Path(), "CLSID\\{BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E}");
    EXPECT_EQ(ReadString(Hive::ClassesRoot,
                         "CLSID\\{BC79FCED-ECEF-4FC7-B729-BB2E6BD7411E}\\"
                         "InprocServer32",
                         "ThreadingModel"),
              "Free");
    EXPECT_FALSE(ReadString(Hive::CurrentUser, "CLSID", "").has_value()); // another hive
}

} // namespace
} // namespace tq::registry
