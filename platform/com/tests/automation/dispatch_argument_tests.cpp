/*
 * Drives Kit through IDispatch::Invoke with the less common argument forms: arrays, outputs
 * written through by-reference variants, interface pointers and long argument lists. The fixture
 * makes a new object for each test, and call() turns arguments in reading order into a DISPPARAMS,
 * keeping the error details in excep_ and argErr_. Missing, Ref and NumberArray build the inputs,
 * and Numbers turns an array into doubles that can be compared. Since argument variants are passed
 * as plain bitwise copies, whatever they own or point at must stay alive in the test until the
 * call returns.
 */
#include "kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using tq::com::ComObject;

namespace {

// Automation's marker for an argument left out: VT_ERROR with this exact code. It still takes up
// its position in the argument list, so later arguments do not shift.
VARIANT Missing() {
    VARIANT v{};
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// A variant that refers to storage of the caller's (not owned).
template <class T>
VARIANT Ref(VARTYPE vt, T* target) {
    VARIANT v{};
    // The tag has to describe the target exactly, because Invoke sees only an untyped pointer. The
    // tests below also mismatch the two on purpose or pass a null target.
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    v.byref = target;
    return v;
}

// Each element keeps its own variant type, so one array can mix a double, a text and an integer.
// SafeArrayPutElement stores copies, which lets items go away at the end, while the returned
// Variant takes over the array itself.
Variant NumberArray(std::vector<Variant> items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        SafeArrayPutElement(array, &i, &items[static_cast<std::size_t>(i)]);
    }
    Variant v;
    v.put()->vt = VT_ARRAY | VT_VARIANT;
    v.parray = array;
    return v;
}

std::vector<double> Numbers(SAFEARRAY* array) {
    std::vector<double> numbers;
    LONG first = 0;
    // With first at 0 and last at -1 the loop does not run if the bounds cannot be read. An array
    // without elements has these same bounds, so both cases give an empty vector.
    LONG last = -1;
    SafeArrayGetLBound(array, 1, &first);
    SafeArrayGetUBound(array, 1, &last);
    for (LONG i = first; i <= last; ++i) {
        Variant item;
        SafeArrayGetElement(array, &i, item.put());
        // Converts only the copy fetched into item: the text "-2" is compared as -2.0 while the
        // array goes on holding a text.
        item.changeType(VT_R8);
        numbers.push_back(item.dblVal);
    }
    return numbers;
}

class DispatchArguments : public ::testing::Test {
protected:
    void SetUp() override {
        ComObject<Kit>* object = nullptr;
        ASSERT_EQ(ComObject<Kit>::CreateInstance(&object), S_OK);
        kit_ = object;
        dispatch_ = static_cast<IDispatch*>(object);
        // dispatch_ must have its own reference before this one is given up. From here on it alone
        // keeps the object alive, and kit_ is a plain pointer that is good only as long as
        // dispatch_ is.
        object->Release();
    }
    void TearDown() override { tq::com::ClearExcepInfo(&excep_); }

    // Arguments in their natural order; Invoke receives them last first. The
    // variants are not owned here: by-reference ones point at the caller's.
    HRESULT call(DISPID id, std::vector<VARIANT> args, Variant* result = nullptr) {
        // args is a by-value parameter, so reversing it leaves the caller's list alone. The
        // reversal also fixes how argErr_ counts: of three arguments the first is reported as 2
        // and the last as 0.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        // No test passes this many arguments, so an index left over from an earlier call, or never
        // written, cannot look like a reported position.
        argErr_ = 99;
        tq::com::ClearExcepInfo(&excep_);
        return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params,
                                 result != nullptr ? result->put() : nullptr, &excep_, &argErr_);
    }

    Kit* kit_ = nullptr;
    ComPtr<IDispatch> dispatch_;
    EXCEPINFO excep_{};
    UINT argErr_ = 0;
};

} // namespace

TEST_F(DispatchArguments, AnArrayArgumentAndTwoOutputsBesideTheResult) {
    Variant values = NumberArray({Variant(3.5), Variant("-2"), Variant(std::int32_t{7})});
    double low = 0;
    // Starts as a text so that the later check for VT_R8 proves that both the type and the value
    // were replaced.
    Variant high("replaced");
    Variant count;
    // The three elements 3.5, "-2" and 7 give a low of -2, a high of 7 and a count of 3, so the
    // text must have been compared as a number.
    ASSERT_EQ(call(kBounds, {values, Ref(VT_R8, &low), Ref(VT_VARIANT, &high)}, &count), S_OK);
    EXPECT_EQ(low, -2.0) << "written through the caller's pointer";
    ASSERT_EQ(high.vt, VT_R8) << "the referred variant gets the typed value";
    EXPECT_EQ(high.dblVal, 7.0);
    ASSERT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 3);
    // The member read a copy; the caller's array is the caller's.
    EXPECT_NE(kit_->lastArray, values.parray);
    // The second element is still readable as -2 after the call, so neither the elements nor the
    // array were consumed.
    EXPECT_EQ(Numbers(values.parray), (std::vector<double>{3.5, -2.0, 7.0}));

    // The array may come by reference too, and an output may be left out.
    SAFEARRAY* referred = values.parray;
    VARIANT missing = Missing();
    // The low output is the one left out here, and the variable low stands in the place of the
    // high one. It therefore changes from -2 to 7.
    ASSERT_EQ(
        call(kBounds, {Ref(VT_ARRAY | VT_VARIANT, &referred), missing, Ref(VT_R8, &low)}, &count),
        S_OK);
    EXPECT_EQ(low, 7.0);
}

TEST_F(DispatchArguments, WrongFormsOfArraysAndOutputsAreRefused) {
    Variant values = NumberArray({Variant(1.0)});
    double low = 0;
    double high = 0;
    LONG wrongType = 0;
    Variant count;
    struct Case {
        const char* name;
        std::vector<VARIANT> args;
        HRESULT expected;
        UINT argErr;
    };
    // Each case has exactly one bad argument, and argErr is its place counted from the end: 2 for
    // the array, 1 for the low output, 0 for the high one.
    const Case cases[] = {
        {"a number for the array",
         {Variant(1.0), Ref(VT_R8, &low), Ref(VT_R8, &high)},
         DISP_E_TYPEMISMATCH,
         2},
        {"an output by value", {values, Variant(1.0), Ref(VT_R8, &high)}, DISP_E_TYPEMISMATCH, 1},
        {"an output of another type",
         {values, Ref(VT_R8, &low), Ref(VT_I4, &wrongType)},
         DISP_E_TYPEMISMATCH,
         0},
        {"an output through a null reference",
         {values, Ref<double>(VT_R8, nullptr), Ref(VT_R8, &high)},
         DISP_E_TYPEMISMATCH,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(kBounds, c.args, &count), c.expected);
        EXPECT_EQ(argErr_, c.argErr);
    }
    // The member's own failure leaves the referred variant as it was.
    Variant emptyArray;
    emptyArray.put()->vt = VT_ARRAY | VT_VARIANT;
    // A vector of length 0 is a valid array, unlike a null pointer. The arguments therefore pass
    // conversion and the refusal comes from the member, as DISP_E_EXCEPTION with its own code in
    // excep_.scode.
    emptyArray.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    Variant kept(std::int32_t{5});
    EXPECT_EQ(call(kBounds, {emptyArray, Ref(VT_VARIANT, &kept), Ref(VT_R8, &high)}, &count),
              DISP_E_EXCEPTION);
    EXPECT_EQ(excep_.scode, E_INVALIDARG);
    EXPECT_EQ(kept.vt, VT_I4);
}

TEST_F(DispatchArguments, OutputsWithoutAResult) {
    BSTR head = nullptr;
    Variant tail(std::int32_t{1});
    // Holds 99 beforehand so that VT_EMPTY at the end shows that a member without a result still
    // resets the place offered for one.
    Variant result(std::int32_t{99});
    ASSERT_EQ(
        call(kSplit, {Variant("front left"), Ref(VT_BSTR, &head), Ref(VT_VARIANT, &tail)}, &result),
        S_OK);
    EXPECT_EQ(Utf8FromBstr(head), "front");
    // A BSTR written through a plain reference belongs to the caller and must be freed by hand.
    // The text in tail is released by its Variant.
    SysFreeString(head);
    ASSERT_EQ(tail.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(tail.bstrVal), "left");
    EXPECT_EQ(result.vt, VT_EMPTY);

    // Every argument counts, the outputs too.
    EXPECT_EQ(call(kSplit, {Variant("a b"), Ref(VT_BSTR, &head)}), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchArguments, AnArrayThroughAnArgumentAndAsTheResult) {
    Variant lows(std::int32_t{3});
    Variant highs;
    // Two ranges of ten: the lows 0 and 10 come back through the argument, the highs 9 and 19 as
    // the result.
    ASSERT_EQ(call(kRanges, {Variant(std::int32_t{2}), Ref(VT_VARIANT, &lows)}, &highs), S_OK);
    ASSERT_EQ(lows.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(Numbers(lows.parray), (std::vector<double>{0, 10}));
    ASSERT_EQ(highs.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(Numbers(highs.parray), (std::vector<double>{9, 19}));

    // Without a Variant around it, the returned array has no owner but this pointer, hence the
    // SafeArrayDestroy below.
    SAFEARRAY* direct = nullptr;
    ASSERT_EQ(
        call(kRanges, {Variant(std::int32_t{1}), Ref(VT_ARRAY | VT_VARIANT, &direct)}, &highs),
        S_OK);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Numbers(direct), (std::vector<double>{0}));
    SafeArrayDestroy(direct);
}

TEST_F(DispatchArguments, VariantsByReference) {
    // Read and written in place.
    Variant number(std::int32_t{41});
    Variant bumped;
    ASSERT_EQ(call(kBump, {Ref(VT_VARIANT, &number)}, &bumped), S_OK);
    EXPECT_EQ(number.lVal, 42);
    ASSERT_EQ(bumped.vt, VT_BOOL);
    EXPECT_EQ(bumped.boolVal, VARIANT_TRUE);
    // An in-place argument needs somewhere to write to, so a plain value is refused even though
    // its type is the one accepted above.
    EXPECT_EQ(call(kBump, {Variant(std::int32_t{1})}, &bumped), DISP_E_TYPEMISMATCH);

    // A by-value VARIANT argument given by reference arrives as the value,
    // also through a reference to a reference to a text.
    BSTR text = SysAllocStringUtf8("G_3_16");
    // Two levels: the argument points at byRefText, which points at the BSTR. The echo must come
    // back as a plain VT_BSTR without the by-reference flag. The text is freed only after the
    // comparison.
    Variant byRefText(Ref(VT_BSTR, &text));
    Variant copy;
    ASSERT_EQ(call(kEcho, {Ref(VT_VARIANT, &byRefText)}, &copy), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(copy.bstrVal), "G_3_16");
    SysFreeString(text);
}

TEST_F(DispatchArguments, MoreThanEightArguments) {
    std::vector<VARIANT> args;
    for (std::int32_t i = 1; i <= 12; ++i) {
        args.push_back(Variant(i));
    }
    Variant sum;
    ASSERT_EQ(call(kSum, args, &sum), S_OK);
    // Weighting by position makes the order visible: the same numbers taken in reverse would give
    // 364, while a plain sum would be 78 either way.
    EXPECT_EQ(sum.lVal, 650) << "1*1 + 2*2 + ... + 12*12";

    std::vector<VARIANT> bad = args;
    Variant word("ten");
    // Copies only the VARIANT's fields, so word goes on owning the text and has to outlive the
    // call.
    bad[9] = word;
    EXPECT_EQ(call(kSum, bad, &sum), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr_, 2u) << "the tenth of twelve, counted from the last";
    args.pop_back();
    EXPECT_EQ(call(kSum, args, &sum), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchArguments, AnInterfaceAndAFlagThroughArguments) {
    IDispatch* self = nullptr;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(call(kStatus, {Ref(VT_DISPATCH, &self), Ref(VT_BOOL, &ok)}), S_OK);
    EXPECT_EQ(self, dispatch_.get());
    EXPECT_EQ(ok, VARIANT_TRUE);
    // The pointer written through the reference carries a reference count of its own, which the
    // caller must release. In the second form the variant object does that.
    self->Release();

    Variant flag;
    Variant object;
    ASSERT_EQ(call(kStatus, {Ref(VT_VARIANT, &object), Ref(VT_VARIANT, &flag)}), S_OK);
    ASSERT_EQ(object.vt, VT_DISPATCH);
    EXPECT_EQ(object.pdispVal, dispatch_.get());
    ASSERT_EQ(flag.vt, VT_BOOL);
    EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
    // A 16-bit reference is not a VARIANT_BOOL one.
    SHORT notABool = 0;
    // Both types are 16 bits wide, so the refusal can rest only on the type tag, not on the size
    // of the target.
    EXPECT_EQ(call(kStatus, {Ref(VT_VARIANT, &object), Ref(VT_I2, &notABool)}),
              DISP_E_TYPEMISMATCH);
}
