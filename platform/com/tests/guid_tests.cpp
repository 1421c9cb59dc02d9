/*
 * Checks the GUID helpers in two stages: static_asserts pin parsing, comparison and uuidof at
 * compile time, and the tests then cover formatting and parsing at run time. IExample carries a
 * GUID whose sixteen bytes all differ, so a swapped field or byte shows. Formatting and parsing
 * are also run against each other as a round trip.
 */
#include "com/guid.h"
#include "com/unknown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IExample : IUnknown {
    static constexpr IID iid = MakeGuid("{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
};

static_assert(uuidof<IExample>().Data1 == 0x1A2B3C4D);
// Data4 holds the last two groups byte by byte, so index 7 is the final pair of digits, 09.
static_assert(uuidof<IExample>().Data4[7] == 0x09);
static_assert(MakeGuid("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809") == uuidof<IExample>());
static_assert(GUID_NULL != IID_IUnknown && GUID_NULL < IID_IUnknown);

TEST(Guid, FormatsUpperCaseWithBraces) {
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(uuidof<IExample>()), "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsesWhatItFormats) {
    for (const GUID& g : {GUID_NULL, IID_IUnknown, IID_IDispatch, uuidof<IExample>()}) {
        GUID parsed{};
        ASSERT_TRUE(GuidFromString(GuidToString(g), &parsed)) << GuidToString(g);
        EXPECT_EQ(parsed, g);
    }
    GUID bare{};
    ASSERT_TRUE(GuidFromString("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809", &bare));
    EXPECT_EQ(bare, uuidof<IExample>());
}

TEST(Guid, RejectsMalformedText) {
    const char* const bad[] = {
        "",
        "{}",
        "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F80",     // short
        "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8090",   // long
        "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809",   // unclosed
        "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}",   // unopened
        "(1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809)",  // wrong brackets
        "1A2B3C4D5E6F-7081-92A3-B4C5D6E7F809-",    // dash misplaced
        "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8G9",    // not hex
        " 1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809",   // blank
        "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}x", // trailing
    };
    for (const char* text : bad) {
        // Starting from a non-null value catches a parser that clears or half fills its output
        // before it fails.
        GUID g = IID_IUnknown;
        EXPECT_FALSE(GuidFromString(text, &g)) << '"' << text << '"';
        EXPECT_EQ(g, IID_IUnknown) << "output changed for \"" << text << '"';
    }
    // The text is well formed, so only the null output can cause the refusal.
    EXPECT_FALSE(GuidFromString("{00000000-0000-0000-C000-000000000046}", nullptr));
}

} // namespace
