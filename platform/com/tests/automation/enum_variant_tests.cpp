/*
 * Checks the enumerators that CreateEnumVariant makes over lists of variants. Numbers builds the
 * input and Drain reads an enumerator to its end in batches, so one sequence can be compared under
 * several batch sizes. The tests cover the position, the argument checks of Next, and ownership:
 * an enumerator keeps its items and an optional owner alive and does not follow later changes to
 * the collection.
 */
#include "com/com.h"
#include "com/enum_variant.h"

#include "events.h"

#include <gtest/gtest.h>

using tq::com::CreateEnumVariant;

namespace {

std::vector<Variant> Numbers(std::initializer_list<std::int32_t> values) {
    std::vector<Variant> items;
    for (std::int32_t v : values) {
        items.emplace_back(v);
    }
    return items;
}

// Reads on from the current position without a Reset. batch must be above 0: Next answers S_OK to
// a request for no items, so the loop would not end.
std::vector<std::int32_t> Drain(IEnumVARIANT* e, ULONG batch) {
    std::vector<std::int32_t> seen;
    std::vector<VARIANT> items(batch);
    for (;;) {
        ULONG fetched = 0;
        HRESULT hr = e->Next(batch, items.data(), &fetched);
        // Items are taken before the result is looked at, because a short last batch still carries
        // some: 5 items in batches of 2 come as 2, 2, and then 1 with S_FALSE.
        for (ULONG i = 0; i < fetched; ++i) {
            seen.push_back(items[i].lVal);
            // What Next copied out belongs to the caller, and the slot is reused by the next
            // batch.
            VariantClear(&items[i]);
        }
        if (hr != S_OK) {
            EXPECT_EQ(hr, S_FALSE);
            return seen;
        }
    }
}

} // namespace

TEST(EnumVariant, NextSkipResetAndClone) {
    ComPtr<IEnumVARIANT> e;
    ASSERT_EQ(CreateEnumVariant(Numbers({1, 2, 3, 4, 5}), nullptr, e.put()), S_OK);
    EXPECT_EQ(Drain(e.get(), 2), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(Drain(e.get(), 64), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));

    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    EXPECT_EQ(Drain(e.get(), 1), (std::vector<std::int32_t>{3, 4, 5}));
    // The clone starts where its original was, and goes on by itself.
    EXPECT_EQ(Drain(clone.get(), 3), (std::vector<std::int32_t>{3, 4, 5}));
    ASSERT_EQ(clone->Reset(), S_OK);
    // Skipping 6 of 5 items leaves the clone at its end, so the Next that follows finds nothing.
    EXPECT_EQ(clone->Skip(6), S_FALSE);
    VARIANT one;
    EXPECT_EQ(clone->Next(1, &one, nullptr), S_FALSE);

    VARIANT items[2];
    // A null count is accepted for one item, as above, but not for two, where the caller could not
    // tell how many slots were filled.
    EXPECT_EQ(e->Next(2, items, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);

    ComPtr<IEnumVARIANT> empty;
    ASSERT_EQ(CreateEnumVariant({}, nullptr, empty.put()), S_OK);
    EXPECT_TRUE(Drain(empty.get(), 64).empty());
}

TEST(EnumVariant, ASnapshotKeepsItsObjectsAndItsOwner) {
    TestSink owner("owner", nullptr);
    TestSink item("item", nullptr);
    std::vector<Variant> items;
    items.emplace_back(static_cast<IUnknown*>(&item));
    ComPtr<IEnumVARIANT> e;
    ASSERT_EQ(CreateEnumVariant(std::move(items), &owner, e.put()), S_OK);
    // The Variant took one reference, and moving the vector in passes it on, so the count stays at
    // 1.
    EXPECT_EQ(item.refs.load(), 1u);
    EXPECT_EQ(owner.refs.load(), 1u);
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);

    VARIANT out;
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(1, &out, &fetched), S_OK);
    EXPECT_EQ(out.vt, VT_UNKNOWN);
    EXPECT_EQ(out.punkVal, static_cast<IUnknown*>(&item));
    // One reference from the list and one from out. A clone with its own copy of the list would
    // have made it 3.
    EXPECT_EQ(item.refs.load(), 2u);
    VariantClear(&out);

    e.reset();
    EXPECT_EQ(owner.refs.load(), 1u) << "the clone still holds the owner";
    clone.reset();
    EXPECT_EQ(owner.refs.load(), 0u);
    EXPECT_EQ(item.refs.load(), 0u);
}

TEST(EnumVariant, LaterChangesOfTheCollectionDoNotReachIt) {
    std::vector<Variant> collection = Numbers({10, 20});
    ComPtr<IEnumVARIANT> e;
    // Passed without a move, so collection stays usable here and the enumerator has to work on a
    // copy.
    ASSERT_EQ(CreateEnumVariant(collection, nullptr, e.put()), S_OK);
    collection.clear();
    collection.emplace_back(std::int32_t{30});
    EXPECT_EQ(Drain(e.get(), 64), (std::vector<std::int32_t>{10, 20}));
}
