/*
 * Exercises who owns what as texts, interface pointers and arrays pass through variants and safe
 * arrays. Pointer comparisons tell a deep copy from a shared one, and the refs count of
 * CountingUnknown shows when a reference is taken or given back. The object starts with one
 * reference of its own, so a balanced test ends at 1. The later tests cover array bounds, locking
 * during raw data access, and task memory.
 */
#include "com/com.h"
#include "counting_unknown.h"

#include <gtest/gtest.h>

#include <cstring>

// Leaks and double frees show under the address sanitizer; reference counts
// are checked here.

namespace {

TEST(VariantOwnership, CopiesTextsDeeply) {
    Variant a("Zelka");
    Variant b(a);
    // Both variants free their text when destroyed, so they must not share one string.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(BstrView(b.bstrVal), u"Zelka");

    VARIANT raw;
    VariantInit(&raw);
    ASSERT_EQ(VariantCopy(&raw, &a), S_OK);
    ASSERT_EQ(VariantCopy(&raw, &b), S_OK) << "the old copy is freed first";
    // Copying onto itself must not clear the destination first, or the text would be gone before
    // it is copied.
    ASSERT_EQ(VariantCopy(&raw, &raw), S_OK);
    EXPECT_EQ(BstrView(raw.bstrVal), u"Zelka");
    ASSERT_EQ(VariantClear(&raw), S_OK);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    ASSERT_EQ(VariantClear(&raw), S_OK) << "clearing twice frees nothing twice";

    // A null BSTR is a valid text value: the copy keeps the type VT_BSTR and the null pointer
    // rather than becoming VT_EMPTY.
    Variant nullText(static_cast<BSTR>(nullptr));
    Variant copy(nullText);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_EQ(copy.bstrVal, nullptr);
}

TEST(VariantOwnership, BalancesInterfaceReferences) {
    CountingUnknown object(true);
    {
        Variant unknown(static_cast<IUnknown*>(&object));
        Variant dispatch(object.asDispatch());
        EXPECT_EQ(dispatch.vt, VT_DISPATCH);
        // One reference of the object's own and one for each of the two variants.
        EXPECT_EQ(object.refs, 3);
        Variant copy = unknown;
        Variant moved = std::move(copy);
        EXPECT_EQ(copy.vt, VT_EMPTY);
        // The copy took the fourth reference; the move only passed it on, leaving its source
        // empty.
        EXPECT_EQ(object.refs, 4);
        moved = dispatch;
        EXPECT_EQ(moved.vt, VT_DISPATCH);
        // The assignment releases the reference held as VT_UNKNOWN and takes one as VT_DISPATCH on
        // the same object: 4 - 1 + 1.
        EXPECT_EQ(object.refs, 4);
        moved.clear();
        EXPECT_EQ(object.refs, 3);
    }
    EXPECT_EQ(object.refs, 1);
}

TEST(VariantOwnership, ReferencesOwnNothing) {
    BSTR text = SysAllocString(u"kept");
    CountingUnknown object;
    IUnknown* pointer = &object;
    {
        Variant byText;
        // With VT_BYREF the variant holds the address of the caller's BSTR, so destroying the
        // variant leaves the text alone and the caller still has to free it.
        byText.vt = VT_BYREF | VT_BSTR;
        byText.pbstrVal = &text;
        Variant byObject;
        byObject.vt = VT_BYREF | VT_UNKNOWN;
        byObject.ppunkVal = &pointer;
        Variant copy(byText); // a copy of a reference is a reference
        EXPECT_EQ(copy.pbstrVal, &text);

        Variant value;
        // Unlike a plain copy, VariantCopyInd follows the reference and gives the destination a
        // text of its own.
        ASSERT_EQ(VariantCopyInd(&value, &byText), S_OK);
        EXPECT_EQ(value.vt, VT_BSTR);
        EXPECT_NE(value.bstrVal, text);
        EXPECT_EQ(BstrView(value.bstrVal), u"kept");
        ASSERT_EQ(VariantCopyInd(&value, &byObject), S_OK);
        EXPECT_EQ(value.vt, VT_UNKNOWN);
        EXPECT_EQ(object.refs, 2);
        // Source and destination are the same variant: it turns from a reference into an owner and
        // so adds the third reference, after the object's own and the one in value.
        ASSERT_EQ(VariantCopyInd(&byObject, &byObject), S_OK) << "in place";
        EXPECT_EQ(byObject.vt, VT_UNKNOWN);
        EXPECT_EQ(object.refs, 3);
    }
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(BstrView(text), u"kept");
    SysFreeString(text);

    Variant inner;
    inner.vt = VT_BYREF | VT_VARIANT;
    // The inner variant refers to itself, so following references until a value turns up would
    // never end; the call has to answer E_INVALIDARG instead.
    inner.pvarVal = &inner;
    Variant outer;
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &inner;
    Variant out;
    EXPECT_EQ(VariantCopyInd(&out, &outer), E_INVALIDARG);
}

TEST(VariantOwnership, RejectsUnknownTypes) {
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x7F;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    Variant out;
    EXPECT_EQ(VariantCopy(&out, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantOwnership, DetachHandsTheValueOver) {
    Variant v("moved");
    BSTR original = v.bstrVal;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(v.detach(&out), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // The same pointer shows that the text was handed over, not copied. The source must be left
    // empty, or two variants would free one string; attach below keeps the same rule in the other
    // direction.
    EXPECT_EQ(out.bstrVal, original);

    Variant back;
    back.attach(&out);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(back.bstrVal, original);

    Variant three(3);
    ASSERT_EQ(three.detach(back.put()), S_OK); // put() frees the text first
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(three.vt, VT_EMPTY);
}

// An array of variants holding texts and interfaces, as ranges hand them out.
SAFEARRAY* MixedArray(CountingUnknown& object, LONG lowerBound) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, lowerBound, 3);
    // The array stores copies, so these items and their reference to the object can go when the
    // function returns. The caller owns the array and has to destroy it.
    Variant items[] = {Variant("first"), Variant(static_cast<IUnknown*>(&object)), Variant(2.5)};
    for (LONG i = 0; i < 3; ++i) {
        // Indices count from the lower bound, not from zero: with a bound of 1 the items go to 1,
        // 2 and 3.
        LONG index = lowerBound + i;
        EXPECT_EQ(SafeArrayPutElement(array, &index, &items[i]), S_OK);
    }
    return array;
}

TEST(ArrayOwnership, CopiesAndDestroysVariantElements) {
    CountingUnknown object;
    SAFEARRAY* array = MixedArray(object, 1);
    EXPECT_EQ(object.refs, 2) << "the array holds its own reference";

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(object.refs, 3);

    LONG index = 1;
    Variant element;
    ASSERT_EQ(SafeArrayGetElement(copy, &index, element.put()), S_OK);
    EXPECT_EQ(BstrView(element.bstrVal), u"first");
    Variant replacement("second");
    ASSERT_EQ(SafeArrayPutElement(copy, &index, &replacement), S_OK);
    // Index 2 is the second element, the interface. Overwriting it in the copy drops the count
    // from 3 to 2, while the first array keeps its reference.
    index = 2;
    ASSERT_EQ(SafeArrayPutElement(copy, &index, &replacement), S_OK) << "replaces an interface";
    EXPECT_EQ(object.refs, 2);

    // Wrapped in variants, arrays are copied and cleared with them.
    {
        Variant holder;
        holder.vt = VT_ARRAY | VT_VARIANT;
        // The holder takes over the array here, which is why no SafeArrayDestroy for the copy
        // follows.
        holder.parray = copy;
        Variant second(holder);
        EXPECT_NE(second.parray, copy);
        Variant third;
        // Even when the type stays the same, the result needs its own array, because each of the
        // three variants destroys the one it holds at the end of this block.
        ASSERT_EQ(VariantChangeType(&third, &holder, 0, VT_ARRAY | VT_VARIANT), S_OK);
    }
    ASSERT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(object.refs, 1);
}

TEST(ArrayOwnership, KeepsTextAndInterfaceElements) {
    CountingUnknown object;
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    Bstr text("Zelka");
    LONG index = 1;
    // Text and interface elements are passed as the pointer itself, not its address as with
    // variants or numbers. Reading one back takes the address of a pointer to fill.
    ASSERT_EQ(SafeArrayPutElement(texts, &index, text.get()), S_OK);
    ASSERT_EQ(SafeArrayPutElement(texts, &index, text.get()), S_OK) << "replaces, frees the old";
    index = 0;
    ASSERT_EQ(SafeArrayPutElement(objects, &index, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(object.refs, 2);

    index = 1;
    Bstr out;
    ASSERT_EQ(SafeArrayGetElement(texts, &index, out.put()), S_OK);
    EXPECT_NE(out.get(), text.get());
    EXPECT_EQ(out, text);
    index = 0;
    ComPtr<IUnknown> back;
    ASSERT_EQ(SafeArrayGetElement(objects, &index, back.put()), S_OK);
    EXPECT_EQ(back.get(), &object);
    EXPECT_EQ(object.refs, 3);
    // Released by hand so that destroying the array takes away the last reference but the object's
    // own.
    back.reset();

    ASSERT_EQ(SafeArrayDestroy(texts), S_OK);
    ASSERT_EQ(SafeArrayDestroy(objects), S_OK);
    EXPECT_EQ(object.refs, 1);
}

TEST(SafeArray, ReportsBoundsAndChecksIndices) {
    // The upper bound is lower + count - 1, so an empty vector has one just below its lower bound:
    // 0 + 0 - 1 gives -1, and 1 + 0 - 1 gives 0.
    const struct {
        LONG lowerBound;
        ULONG count;
        LONG upperBound;
    } rows[] = {{0, 3, 2}, {1, 3, 3}, {0, 0, -1}, {1, 0, 0}};
    for (const auto& row : rows) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, row.lowerBound, row.count);
        ASSERT_NE(array, nullptr);
        // No row expects -9, so a bound that was never written would show.
        LONG lower = -9;
        LONG upper = -9;
        EXPECT_EQ(SafeArrayGetDim(array), 1u);
        ASSERT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
        ASSERT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
        EXPECT_EQ(lower, row.lowerBound);
        EXPECT_EQ(upper, row.upperBound);
        // Dimensions are numbered from 1 and a vector has just one.
        EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
        VARTYPE vt = VT_EMPTY;
        ASSERT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
        EXPECT_EQ(vt, VT_VARIANT);

        Variant v(1);
        // Tries the index on either side of the valid range; for the empty row with lower bound 1
        // these are 0 and 1, both refused.
        for (LONG outside : {row.lowerBound - 1, upper + 1}) {
            EXPECT_EQ(SafeArrayPutElement(array, &outside, &v), DISP_E_BADINDEX);
            EXPECT_EQ(SafeArrayGetElement(array, &outside, v.put()), DISP_E_BADINDEX);
        }
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, DataAccessLocksTheArray) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 4);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    auto* values = static_cast<LONG*>(data);
    for (LONG i = 0; i < 4; ++i) {
        values[i] = i * 10;
    }
    // The array stays locked while its raw data pointer is out, so it cannot be destroyed under
    // the code that uses it.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    Variant holder;
    holder.vt = VT_ARRAY | VT_I4;
    holder.parray = array;
    EXPECT_EQ(holder.clear(), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(holder.vt, VT_ARRAY | VT_I4) << "a locked array stays with its variant";
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    // Each access is paired with one unaccess; a surplus call is reported.
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);

    LONG index = 3;
    LONG value = 0;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &value), S_OK);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(holder.clear(), S_OK); // destroys the array
}

TEST(TaskMemory, AllocatesGrowsAndFrees) {
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    // Growing may move the block, so the returned pointer replaces the old one; the contents come
    // along.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

} // namespace
