#pragma once

// For the table tests of servers: a dispatch table walked member by member against what the
// interface should have, as a late-bound client that knows only names finds it.

#include "com/bstr.h"
#include "com/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::test_support {

struct ExpectedMember {
    const char* name;
    DISPID dispid;
    tq::com::MemberKind kind;
};

// The table of interface name holds exactly these members in this (slot) order, each found
// by its name in lower case with its member identifier, and its help is "<name> Interface".
inline void ExpectMembersInSlotOrder(const tq::com::DispatchTable& table, const char* name,
                                     const std::vector<ExpectedMember>& members) {
    SCOPED_TRACE(name);
    EXPECT_STREQ(table.name, name);
    EXPECT_EQ(std::string(table.help), std::string(name) + " Interface");
    ASSERT_EQ(table.members.size(), members.size());
    for (std::size_t slot = 0; slot < members.size(); ++slot) {
        const ExpectedMember& expected = members[slot];
        SCOPED_TRACE(expected.name);
        std::u16string lower = Utf16FromUtf8(expected.name);
        for (char16_t& c : lower) {
            c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        }
        LPOLESTR names[] = {lower.data()};
        DISPID id = 12345;
        ASSERT_EQ(tq::com::DispatchGetIDsOfNames(table, IID_NULL, names, 1, &id), S_OK);
        EXPECT_EQ(id, expected.dispid);
        const tq::com::DispatchMember& member = table.members[slot];
        EXPECT_STREQ(member.name, expected.name);
        EXPECT_EQ(member.dispid, expected.dispid);
        EXPECT_EQ(member.kind, expected.kind);
    }
}

} // namespace tq::test_support
