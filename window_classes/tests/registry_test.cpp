/*
 * Drives the registry wrapper against a small tree of keys and checks the state it keeps beside
 * each result: the last error, type and size, and the remembered path. The fixture writes the tree
 * before each test and installs a scripted dialog service, so messages are recorded instead of
 * shown. A failed enumeration stays silent when the subkey is missing, but reports other errors in
 * a message.
 */
#include "scripted_dialogs.h"
#include "temp_registry.h"

#include "window_classes/registry.h"

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using registry::Hive;
using registry::Status;
using registry::ValueType;

class RegistryTest : public testing::TempRegistry {
protected:
    void SetUp() override {
        ASSERT_EQ(registry::WriteString(Hive::CurrentUser, "Software\\T&Q\\Grid\\A", "Name", "a"),
                  Status::Success);
        ASSERT_EQ(registry::WriteDword(Hive::CurrentUser, "Software\\T&Q\\Grid\\A", "Width", 80),
                  Status::Success);
        // This key holds nothing but an empty unnamed value; it gives Grid a second subkey for the
        // enumeration.
        ASSERT_EQ(registry::WriteString(Hive::CurrentUser, "Software\\T&Q\\Grid\\b", "", ""),
                  Status::Success);
    }
    testing::ScriptedDialogs dialogs_;
};

TEST_F(RegistryTest, OpenKeepsThePathOnlyWhenAskedTo) {
    CRegistry reg(false, Hive::CurrentUser);
    EXPECT_TRUE(reg.Open(Hive::CurrentUser, "Software\\T&Q\\Grid"));
    // Open succeeds but records no path; OpenPath below does.
    EXPECT_EQ(reg.GetPath(), "");
    EXPECT_TRUE(reg.OpenPath(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    EXPECT_EQ(reg.GetPath(), "Software\\T&Q\\Grid\\A");
    EXPECT_FALSE(reg.OpenPath(Hive::CurrentUser, "Software\\T&Q\\Missing"));
    EXPECT_EQ(reg.GetLastError(), Status::NotFound);
    // A failed OpenPath keeps the path of the last success, but the key opened before is closed.
    // The path alone therefore does not tell whether a key is open.
    EXPECT_EQ(reg.GetPath(), "Software\\T&Q\\Grid\\A");
    EXPECT_FALSE(reg.GetKey().IsOpen());
}

TEST_F(RegistryTest, QueryStringStoresErrorTypeAndSize) {
    CRegistry reg(true, Hive::CurrentUser);
    ASSERT_TRUE(reg.Open(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    std::string text = "unchanged";
    // The value was written as "Name": lookup ignores case.
    EXPECT_TRUE(reg.QueryString("name", text));
    EXPECT_EQ(text, "a");
    EXPECT_EQ(reg.GetLastType(), ValueType::String);
    // The size counts the one character of "a", without a terminating null.
    EXPECT_EQ(reg.GetLastSize(), 1u);

    EXPECT_FALSE(reg.QueryString("Width", text));
    EXPECT_EQ(reg.GetLastError(), Status::UnsupportedType);
    // The type found is reported even though the query refuses it, so a caller can tell a wrong
    // type from a missing value.
    EXPECT_EQ(reg.GetLastType(), ValueType::Dword);

    EXPECT_FALSE(reg.QueryString("Missing", text));
    EXPECT_EQ(reg.GetLastError(), Status::NotFound);
    EXPECT_EQ(reg.GetLastType(), ValueType::None);
    EXPECT_EQ(reg.GetLastSize(), 0u);
    // Both failed queries left the output as the first one set it.
    EXPECT_EQ(text, "a");

    reg.Close();
    EXPECT_FALSE(reg.QueryString("Name", text));
    EXPECT_EQ(reg.GetLastError(), Status::InvalidHandle);
}

TEST_F(RegistryTest, DeleteKeyRemovesOnlyLeavesAndNeedsWriteAccess) {
    CRegistry readOnly(true, Hive::CurrentUser);
    EXPECT_FALSE(readOnly.DeleteKey(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    EXPECT_EQ(readOnly.GetLastError(), Status::AccessDenied);

    CRegistry reg(false, Hive::CurrentUser);
    // Grid still has the subkeys A and b, so it is refused even with write access. The status is
    // the same as for a read-only object.
    EXPECT_FALSE(reg.DeleteKey(Hive::CurrentUser, "Software\\T&Q\\Grid"));
    EXPECT_EQ(reg.GetLastError(), Status::AccessDenied);
    EXPECT_TRUE(reg.DeleteKey(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    EXPECT_FALSE(reg.DeleteKey(Hive::CurrentUser, "Software\\T&Q\\Grid\\A"));
    EXPECT_EQ(reg.GetLastError(), Status::NotFound);
}

TEST_F(RegistryTest, EnumeratesNamesInStoreOrderWithoutCuttingLongNames) {
    // Longer than the 255 characters Windows allows for a key name, so a fixed buffer of that size
    // would cut it.
    const std::string longName(300, 'x');
    ASSERT_EQ(registry::WriteDword(Hive::CurrentUser, "Software\\T&Q\\Grid\\" + longName, "", 1),
              Status::Success);
    CRegistry reg(true, Hive::CurrentUser);
    ASSERT_TRUE(reg.Open(Hive::CurrentUser, "Software\\T&Q"));

    // A successful enumeration replaces the old content of the vector; it does not append.
    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(reg.EnumSubKeys("Grid", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", longName}));
    EXPECT_TRUE(reg.EnumValueNames("Grid\\A", names));
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Width"}));
    // A key without subkeys is a success with an empty result, unlike a missing key, which fails.
    EXPECT_TRUE(reg.EnumSubKeys("Grid\\A", names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(RegistryTest, AMissingSubkeyEnumeratesNothingWithoutAMessage) {
    CRegistry reg(true, Hive::CurrentUser);
    ASSERT_TRUE(reg.Open(Hive::CurrentUser, "Software\\T&Q"));
    // On failure the caller's vector keeps its content.
    std::vector<std::string> names = {"kept"};
    EXPECT_FALSE(reg.EnumSubKeys("Nothing", names));
    EXPECT_EQ(reg.GetLastError(), Status::NotFound);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(RegistryTest, AFailedEnumerationShowsItsText) {
    struct Case {
        const char* name;
        bool values;
        const char* text;
    };
    for (const Case& c : {Case{"subkeys", false, "RegEnumKeyEx failed"},
                          Case{"values", true, "RegEnumValue failed"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(registry::WriteDword(Hive::CurrentUser, "Software\\Gone\\Sub", "v", 1),
                  Status::Success);
        CRegistry reg(false, Hive::CurrentUser);
        ASSERT_TRUE(reg.Open(Hive::CurrentUser, "Software\\Gone"));
        // The tree is deleted while reg still has the key open. Enumeration then fails with
        // KeyDeleted rather than NotFound, which is the kind of failure that shows a message.
        ASSERT_EQ(registry::DeleteTree(Hive::CurrentUser, "Software\\Gone"), Status::Success);
        dialogs_.messages.clear();
        std::vector<std::string> names;
        // An empty subkey name enumerates the opened key itself.
        EXPECT_FALSE(c.values ? reg.EnumValueNames("", names) : reg.EnumSubKeys("", names));
        EXPECT_EQ(reg.GetLastError(), Status::KeyDeleted);
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, c.text);
    }
}

} // namespace
} // namespace tq::window_classes
