/*
 * Exercises the BSTR allocation functions, the owning Bstr wrapper and the conversions between
 * UTF-8 and UTF-16. Raw texts are freed by hand while a Bstr frees its own, so a pointer moved
 * between the two must keep exactly one owner. The malformed-input tables expect one U+FFFD for
 * each rejected byte or unpaired surrogate, with valid neighbours kept.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

TEST(Bstr, KeepsEmbeddedNuls) {
    // The sv suffix keeps the full length of four units; a plain pointer would end at the first
    // NUL.
    const auto text = u"a\0b\0"sv;
    BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    // Four units of two bytes; the terminator is not counted.
    EXPECT_EQ(SysStringByteLen(s), 8u);
    EXPECT_EQ(BstrView(s), text);
    EXPECT_EQ(s[4], u'\0') << "terminator";

    Bstr owned{s}; // a copy of all four characters
    EXPECT_NE(owned.get(), s);
    EXPECT_EQ(owned.view(), text);
    EXPECT_EQ(Utf8FromBstr(s), std::string("a\0b\0", 4));
    SysFreeString(s);
}

TEST(Bstr, NullIsTheEmptyText) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_TRUE(BstrView(nullptr).empty());
    EXPECT_EQ(Utf8FromBstr(nullptr), "");
    SysFreeString(nullptr);

    Bstr none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, Bstr(""));
    EXPECT_EQ(none.copy(), nullptr);
    // A zero-length text is a real allocation, unlike null, and has to be freed.
    BSTR empty = SysAllocStringLen(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, ByteLengthMayBeOdd) {
    BSTR s = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // The length in units rounds down: 3 bytes / 2 = 1.
    EXPECT_EQ(SysStringLen(s), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(s)[3], '\0');
    // The temporary Bstr copies all three bytes and detach hands that copy over, so both pointers
    // need their own free.
    BSTR copy = Bstr(s).detach();
    EXPECT_EQ(SysStringByteLen(copy), 3u);
    SysFreeString(copy);
    SysFreeString(s);
}

TEST(Bstr, ReallocationMayReadTheOldText) {
    BSTR s = SysAllocString(u"hello");
    // The source points into the block being replaced, so the old text may be freed only after it
    // has been copied.
    ASSERT_TRUE(SysReAllocString(&s, s + 1));
    EXPECT_EQ(BstrView(s), u"ello");
    ASSERT_TRUE(SysReAllocStringLen(&s, s, 2));
    EXPECT_EQ(BstrView(s), u"el");
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(s);
}

TEST(Bstr, OwnsExactlyOneText) {
    Bstr a("Grüße");
    Bstr b = a;
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a, b);
    // Length counts UTF-16 units: five here, though the same text takes seven bytes in UTF-8.
    EXPECT_EQ(a.length(), 5u);
    EXPECT_EQ(b.utf8(), "Grüße");

    Bstr c = std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    Bstr& alias = c;
    c = alias; // self-assignment keeps the text
    EXPECT_EQ(c.utf8(), "Grüße");

    // Ownership leaves with detach and returns with attach; the pointer stays the same, so nothing
    // is copied.
    BSTR raw = c.detach();
    EXPECT_EQ(c.get(), nullptr);
    c.attach(raw);
    EXPECT_EQ(c.get(), raw);

    *c.put() = SysAllocString(u"out"); // the old text is freed by put()
    EXPECT_EQ(c, u"out"sv);
    EXPECT_FALSE(c == Bstr("OUT")) << "comparison is exact";
}

TEST(Utf, RoundTripsText) {
    const char* const texts[] = {
        "", "abc", "Grüße", "µm/N ±10 %", "温度", "😀 U+1F600", "mixed \xC2\xA0 nbsp"};
    for (const char* text : texts) {
        const std::u16string wide = Utf16FromUtf8(text);
        EXPECT_EQ(Utf8FromUtf16(wide), text);
        Bstr b(text);
        EXPECT_EQ(b.utf8(), text);
    }
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten 0x200
    // give DE00.
    EXPECT_EQ(Utf16FromUtf8("😀"), u"\xD83D\xDE00");
    EXPECT_EQ(Utf16FromUtf8("ü"), u"ü");
}

TEST(Utf, ReplacesMalformedInput) {
    // In "truncated before ascii" the two bytes of the broken sequence are replaced separately,
    // and z survives because it is not a continuation byte.
    const struct {
        const char* name;
        std::string_view utf8;
        std::u16string_view utf16;
    } rows[] = {
        {"stray byte",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"lone continuation", "\x80", u"\uFFFD"},
        {"truncated at end", "a\xC3", u"a\uFFFD"},
        {"truncated before ascii", "\xE6\xB8z", u"\uFFFD\uFFFDz"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"embedded NUL kept", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16) << row.name;
    }

    // EF BF BD is U+FFFD in UTF-8. A reversed pair counts as two lone surrogates, hence two
    // replacements.
    const struct {
        const char* name;
        std::u16string_view utf16;
        std::string_view utf8;
    } wide[] = {
        {"lone high", u"\xD800x", "\xEF\xBF\xBDx"},
        {"lone low", u"\xDC00", "\xEF\xBF\xBD"},
        {"high at end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& row : wide) {
        EXPECT_EQ(Utf8FromUtf16(row.utf16), row.utf8) << row.name;
    }
}

} // namespace
