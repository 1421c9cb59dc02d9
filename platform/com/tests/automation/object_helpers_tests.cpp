// The helpers a server's objects are written with: enumerators walked in batches, arrays of
// texts handed out and read back, texts handed out and checked.
#include "com/array_elements.h"
#include "com/com.h"
#include "com/enum_batches.h"
#include "com/enum_variant.h"
#include "com/hand_out.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The values run from 0 to count - 1, so each item's value is also its index.
ComPtr<IEnumVARIANT> Numbers(std::int32_t count) {
    std::vector<Variant> items;
    for (std::int32_t i = 0; i < count; ++i) {
        items.emplace_back(i);
    }
    ComPtr<IEnumVARIANT> e;
    EXPECT_EQ(tq::com::CreateEnumVariant(std::move(items), nullptr, e.put()), S_OK);
    return e;
}

TEST(ObjectHelpers, ForEachItemWalksEveryBatchAndStopsAtAFailure) {
    // Two full batches and a rest of 5, so the walk crosses batch borders and ends in a short
    // batch.
    const std::int32_t count = 2 * static_cast<std::int32_t>(tq::com::kEnumBatch) + 5;
    std::vector<std::int32_t> seen;
    // The temporary enumerator lives until the end of the whole expression, so the raw pointer
    // from get() holds for the entire walk.
    EXPECT_EQ(tq::com::ForEachItem(Numbers(count).get(),
                                   [&](const VARIANT& item) {
                                       seen.push_back(item.lVal);
                                       return S_OK;
                                   }),
              S_OK);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(seen.back(), count - 1);

    seen.clear();
    EXPECT_EQ(tq::com::ForEachItem(Numbers(count).get(),
                                   [&](const VARIANT& item) {
                                       seen.push_back(item.lVal);
                                       // The item is recorded before the failure is returned, so 0
                                       // to 70 make 71 entries. The list is long enough for this
                                       // only while kEnumBatch is at least 33.
                                       return item.lVal == 70 ? E_ABORT : S_OK;
                                   }),
              E_ABORT);
    EXPECT_EQ(seen.size(), 71u);
    // A null enumerator gives E_NOINTERFACE rather than E_POINTER.
    EXPECT_EQ(tq::com::ForEachItem(nullptr, [](const VARIANT&) { return S_OK; }), E_NOINTERFACE);
}

TEST(ObjectHelpers, ATextArrayReadsBackWithItsLowerBound) {
    tq::com::ArrayHolder array;
    *array.put() = tq::com::TextArray(1, {u"O", u"OF"});
    const tq::com::ArrayElements elements = tq::com::ElementsOf(array.get());
    EXPECT_EQ(elements.lowerBound, 1);
    // items counts from 0 whatever the lower bound: with a bound of 1, items[1] is element 2 of
    // the array.
    ASSERT_EQ(elements.items.size(), 2u);
    EXPECT_EQ(BstrView(elements.items[1].bstrVal), u"OF");
    const std::vector<std::u16string> none;
    tq::com::ArrayHolder empty;
    *empty.put() = tq::com::TextArray(0, none);
    EXPECT_TRUE(tq::com::ElementsOf(empty.get()).items.empty());
}

TEST(ObjectHelpers, AnArrayOfVariantsKeepsTheirTypes) {
    tq::com::ArrayHolder array;
    *array.put() = tq::com::VariantArray(1, {Variant(false), Variant(std::int32_t{16})});
    const tq::com::ArrayElements elements = tq::com::ElementsOf(array.get());
    EXPECT_EQ(elements.lowerBound, 1);
    ASSERT_EQ(elements.items.size(), 2u);
    // The elements are not brought to a common type: the bool stays VT_BOOL beside a VT_I4.
    EXPECT_EQ(elements.items[0].vt, VT_BOOL);
    EXPECT_EQ(elements.items[1].vt, VT_I4);
    EXPECT_EQ(elements.items[1].lVal, 16);
}

TEST(ObjectHelpers, TextsHandedOutAndChecked) {
    BSTR copy = nullptr;
    EXPECT_EQ(tq::com::CopyText(u"rig 2", &copy), S_OK);
    EXPECT_EQ(BstrView(copy), u"rig 2");
    // CopyText leaves the string to the caller, who has to free it.
    SysFreeString(copy);
    EXPECT_EQ(tq::com::CopyText(u"x", nullptr), E_POINTER);
    // Put together from pieces because a plain literal would be read only up to its first zero. A
    // BSTR carries its length, so all 6 characters survive, the zero at index 3 among them.
    Bstr cut(std::u16string(u"rig") + u'\0' + u" 2");
    EXPECT_TRUE(tq::com::HasNul(cut.get()));
    EXPECT_FALSE(tq::com::HasNul(Bstr("rig 2").get()));
    // A null BSTR stands for an empty text and so holds no zero character.
    EXPECT_FALSE(tq::com::HasNul(nullptr));
}

} // namespace
