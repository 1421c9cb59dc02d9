/*
 * Exercises the IDispatch side of Sample: lookup of names, the calling of methods and properties,
 * conversion of arguments, error reporting and type information. The fixture creates an object for
 * each test and wraps the two calls used most: invoke() arranges arguments and flags for Invoke,
 * and idOf() looks up a single name. Their side results stay in excep_, argErr_ and lastHr_ and
 * describe only the latest call, so a test has to read them before it makes the next one. Where a
 * test needs an unusual parameter block, it calls dispatch_ directly.
 */
#include "sample.h"

#include <gtest/gtest.h>

#include <algorithm>

using tq::com::ComObject;

namespace {

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        ComObject<Sample>* object = nullptr;
        ASSERT_EQ(ComObject<Sample>::CreateInstance(&object), S_OK);
        sample_ = object;
        dispatch_ = static_cast<IDispatch*>(object);
        // Given up only after dispatch_ holds the object. sample_ is not counted and depends on
        // dispatch_ for its lifetime.
        object->Release();
    }

    // Arguments in their natural order; Invoke receives them last first.
    HRESULT invoke(DISPID id, WORD flags, std::vector<Variant> args, Variant* result = nullptr) {
        // For a put, the reversal also brings the value to the front, where named arguments must
        // stand: {2, "front left"} becomes {"front left", 2}, with the value first and the index
        // after it.
        std::reverse(args.begin(), args.end());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        // Automation marks the value of a put as a named argument with the id DISPID_PROPERTYPUT.
        // The other kinds of call pass no named arguments. named is a local, which is enough
        // because the pointer is used only during the Invoke below.
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        // One EXCEPINFO serves all calls of a test, so the texts of an earlier failure are dropped
        // before the next call can fill it.
        ClearExcepInfo(&excep_);
        // An impossible position for these short lists, so a check of 0 or 1 succeeds only if this
        // call wrote the index.
        argErr_ = 99;
        return dispatch_->Invoke(id, IID_NULL, 0, flags, &params,
                                 result != nullptr ? result->put() : nullptr, &excep_, &argErr_);
    }

    DISPID idOf(const char16_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        // Neither a real id nor DISPID_UNKNOWN, so a test that expects DISPID_UNKNOWN proves that
        // the lookup wrote it.
        DISPID id = 12345;
        // The code is kept apart because the id is the return value. Each call replaces it.
        lastHr_ = dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        return id;
    }

    // Releases the texts that the last failing call of a test left behind.
    void TearDown() override { ClearExcepInfo(&excep_); }

    static void ClearExcepInfo(EXCEPINFO* info) { tq::com::ClearExcepInfo(info); }

    ComPtr<IDispatch> dispatch_;
    Sample* sample_ = nullptr;
    EXCEPINFO excep_{};
    UINT argErr_ = 0;
    HRESULT lastHr_ = S_OK;
};

} // namespace

TEST_F(Dispatch, NamesAreFoundWhateverTheirCase) {
    EXPECT_EQ(idOf(u"Count"), 1);
    EXPECT_EQ(idOf(u"count"), 1);
    EXPECT_EQ(idOf(u"SCALE"), 0x60020000);
    EXPECT_EQ(idOf(u"value"), DISPID_VALUE);
    // Speaks for the lookup just above it only, as does the check after "Counter".
    EXPECT_EQ(lastHr_, S_OK);
    EXPECT_EQ(idOf(u"Counter"), DISPID_UNKNOWN);
    EXPECT_EQ(lastHr_, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(idOf(u""), DISPID_UNKNOWN);

    // Argument names are not known; the member is still found.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"a")};
    DISPID ids[2] = {0, 0};
    // The call fails as a whole, yet both ids are filled in: 3 for the member Add and
    // DISPID_UNKNOWN for the argument name. A caller that needs only the member can still use the
    // first.
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // The interface id parameter is reserved and must be IID_NULL. Even the object's own interface
    // id is refused.
    EXPECT_EQ(dispatch_->GetIDsOfNames(ISample::iid, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, EveryKindOfMember) {
    Variant result;
    ASSERT_EQ(invoke(1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);
    // Late-bound clients often ask for a property with both flags.
    ASSERT_EQ(invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 7);

    ASSERT_EQ(
        invoke(3, DISPATCH_METHOD, {Variant(std::int32_t{40}), Variant(std::int32_t{2})}, &result),
        S_OK);
    // 40 + 2, returned through the result variant.
    EXPECT_EQ(result.lVal, 42);

    ASSERT_EQ(invoke(2, DISPATCH_PROPERTYPUT, {Variant(true)}), S_OK);
    // Read back through the get on the same DISPID 2; only the flag tells the two accessors apart.
    ASSERT_EQ(invoke(2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    // A VARIANT property keeps the value as it came.
    ASSERT_EQ(invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, {Variant("P200V")}), S_OK);
    ASSERT_EQ(invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "P200V");

    // An indexed property: the index first, the value last.
    ASSERT_EQ(invoke(6, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{2}), Variant("front left")}),
              S_OK);
    // The index goes as an ordinary argument and must match the one used in the put.
    ASSERT_EQ(invoke(6, DISPATCH_PROPERTYGET, {Variant(std::int32_t{2})}, &result), S_OK);
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "front left");

    // An interface result comes as VT_DISPATCH.
    ASSERT_EQ(invoke(8, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    // The property returns the object itself, so the pointer can be compared with the one held by
    // the fixture.
    EXPECT_EQ(result.pdispVal, dispatch_.get());

    // Without a place for the result the call still happens.
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {Variant(std::int32_t{1}), Variant(std::int32_t{1})}),
              S_OK);
    // The wrong kind for a known member.
    EXPECT_EQ(invoke(1, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{1})}), DISP_E_MEMBERNOTFOUND);
    // Add needs two arguments and gets none here, yet the answer is about the member and not the
    // count: the kind is matched first.
    EXPECT_EQ(invoke(3, DISPATCH_PROPERTYGET, {}, &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(77, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Dispatch, MissingOptionalArgumentsTakeTheirDefaults) {
    // Built as a plain VARIANT because the marker is an error code under a special tag. Passing it
    // must have the same effect as passing nothing, which the first two calls below compare.
    const VARIANT missing = [] {
        VARIANT v{};
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        return v;
    }();
    // The six calls up to Scale each add a line to sample_->calls, so their order here must match
    // the list compared below.
    ASSERT_EQ(invoke(4, DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(invoke(4, DISPATCH_METHOD, {Variant(missing)}), S_OK);
    ASSERT_EQ(invoke(4, DISPATCH_METHOD, {Variant(true)}), S_OK);
    ASSERT_EQ(invoke(5, DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(invoke(5, DISPATCH_METHOD, {Variant(std::int32_t{3})}), S_OK);
    Variant result;
    // Only the first argument is given. The second falls back to its default, logged as "m", and
    // 1.5 comes back as 3.0.
    ASSERT_EQ(invoke(0x60020000, DISPATCH_METHOD, {Variant(1.5)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 3.0);
    // "Probe 0" appears twice, once for no argument and once for the missing marker. A true
    // arrives as -1 because that is the value of VARIANT_TRUE.
    EXPECT_EQ(sample_->calls, (std::vector<std::string>{"Probe 0", "Probe 0", "Probe -1",
                                                        "PowerOn 16", "PowerOn 3", "Scale m"}));
    // A VARIANT argument without a default arrives as missing.
    ASSERT_EQ(invoke(0x60020001, DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "missing");
    ASSERT_EQ(invoke(0x60020001, DISPATCH_METHOD, {Variant(std::int16_t{1})}, &result), S_OK);
    // The answer is the variant's type number, not its value: a 16-bit integer holding 1 has the
    // type VT_I2, which is 2.
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "2");
    // A required argument cannot be left out.
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {Variant(missing), Variant(std::int32_t{1})}),
              DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(Dispatch, ArgumentsAreCoercedOrRefused) {
    Variant result;
    // Texts and doubles become the declared types.
    ASSERT_EQ(invoke(3, DISPATCH_METHOD, {Variant("40"), Variant(2.0)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 42);
    ASSERT_EQ(invoke(2, DISPATCH_PROPERTYPUT, {Variant("True")}), S_OK);
    ASSERT_EQ(invoke(2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    // By-reference arguments are read through.
    std::int32_t referenced = 5;
    Variant byRef;
    // The variant only points at referenced, which must outlive the call. Add receives 5 and 1 and
    // returns 6.
    byRef.put()->vt = VT_I4 | VT_BYREF;
    byRef.plVal = &referenced;
    ASSERT_EQ(invoke(3, DISPATCH_METHOD, {byRef, Variant(std::int32_t{1})}, &result), S_OK);
    EXPECT_EQ(result.lVal, 6);
    byRef.put();

    // The second argument (position 0, since they come last first) cannot be a number.
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {Variant(std::int32_t{1}), Variant("many")}, &result),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr_, 0u);
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {Variant("many"), Variant(std::int32_t{1})}, &result),
              DISP_E_TYPEMISMATCH);
    // The same bad text in the first position is reported as 1, because of two arguments the first
    // one stands last in the array.
    EXPECT_EQ(argErr_, 1u);
    // 100000 is a proper number but too large for the declared type, so the error is an overflow
    // and not a type mismatch.
    EXPECT_EQ(invoke(5, DISPATCH_METHOD, {Variant(std::int32_t{100000})}), DISP_E_OVERFLOW);

    // Interface arguments are asked for the declared interface.
    ASSERT_EQ(
        invoke(9, DISPATCH_METHOD, {Variant(static_cast<IDispatch*>(dispatch_.get()))}, &result),
        S_OK);
    EXPECT_EQ(result.lVal, 7);
    Variant none;
    // VT_NULL is accepted for an interface argument and arrives as a null pointer, to which the
    // member answers -1.
    none.put()->vt = VT_NULL;
    ASSERT_EQ(invoke(9, DISPATCH_METHOD, {none}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
    ComPtr<IErrorInfo> stranger;
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    // The variant holds a reference of its own, so create can be released at once. An error info
    // object serves as an example of a valid COM object that lacks the interface asked for.
    Variant other(static_cast<IUnknown*>(create));
    create->Release();
    EXPECT_EQ(invoke(9, DISPATCH_METHOD, {other}, &result), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(invoke(9, DISPATCH_METHOD, {Variant(std::int32_t{1})}, &result), DISP_E_TYPEMISMATCH);
}

TEST_F(Dispatch, BadParameterCounts) {
    Variant result;
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {Variant(std::int32_t{1})}, &result),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(3, DISPATCH_METHOD,
                     {Variant(std::int32_t{1}), Variant(std::int32_t{1}), Variant(std::int32_t{1})},
                     &result),
              DISP_E_BADPARAMCOUNT);
    // A plain property takes no arguments at all, so a single one is already too many.
    EXPECT_EQ(invoke(1, DISPATCH_PROPERTYGET, {Variant(std::int32_t{1})}, &result),
              DISP_E_BADPARAMCOUNT);
    // Being optional lowers the minimum only: with one declared argument, two are still refused.
    EXPECT_EQ(invoke(4, DISPATCH_METHOD, {Variant(true), Variant(true)}), DISP_E_BADPARAMCOUNT);

    // Named arguments other than the value of a put are not taken.
    Variant arg(std::int32_t{1});
    // Names the first argument by its position. The block is built by hand because invoke() adds a
    // named argument only for a put.
    DISPID named = 0;
    DISPPARAMS params{&arg, &named, 1, 1};
    EXPECT_EQ(
        dispatch_->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        DISP_E_NONAMEDARGS);
    // The same block with a wrong interface id gives a different error, so the id is checked
    // before the named arguments.
    EXPECT_EQ(
        dispatch_->Invoke(4, ISample::iid, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, AFailingMemberFillsExcepInfo) {
    // The member's own code does not come back from Invoke. The caller sees DISP_E_EXCEPTION and
    // finds E_FAIL in scode, with the text and the source beside it.
    ASSERT_EQ(invoke(7, DISPATCH_METHOD, {Variant(std::int32_t{E_FAIL})}), DISP_E_EXCEPTION);
    EXPECT_EQ(excep_.scode, E_FAIL);
    EXPECT_EQ(Utf8FromBstr(excep_.bstrDescription), "Invalid port");
    EXPECT_EQ(Utf8FromBstr(excep_.bstrSource), "Sample.Fail");
    EXPECT_EQ(excep_.dwHelpContext, 0u);
    // The error information went into EXCEPINFO and is no longer on the thread.
    ComPtr<IErrorInfo> left;
    // S_FALSE means that the thread has no error object. Left there, it could be taken for the
    // cause of a later, unrelated failure.
    EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE);

    // A code of 0 means DISP_E_EXCEPTION, with the text.
    ASSERT_EQ(invoke(7, DISPATCH_METHOD, {Variant(std::int32_t{0})}), DISP_E_EXCEPTION);
    // A success code cannot describe a failure, so scode gets the general code instead of 0 while
    // the description is kept.
    EXPECT_EQ(excep_.scode, DISP_E_EXCEPTION);
    EXPECT_EQ(Utf8FromBstr(excep_.bstrDescription), "Invalid port");

    // Without an EXCEPINFO the error information stays on the thread.
    Variant code(std::int32_t{E_INVALIDARG});
    DISPPARAMS params{&code, nullptr, 1, 0};
    EXPECT_EQ(
        dispatch_->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        DISP_E_EXCEPTION);
    // Fetching the object also removes it from the thread, so nothing is left over for the tests
    // that follow.
    ASSERT_EQ(GetErrorInfo(0, left.put()), S_OK);
}

TEST_F(Dispatch, TypeInformation) {
    UINT count = 0;
    EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // A recognizable non-null value, never dereferenced: it shows that a failing GetTypeInfo sets
    // the output to null. Index 0 is the only valid one, as the count of 1 says.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(0x1);
    EXPECT_EQ(dispatch_->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(dispatch_->GetTypeInfo(0, 0, nullptr), E_POINTER);

    ComPtr<ITypeInfo> type;
    ASSERT_EQ(dispatch_->GetTypeInfo(0, 0, type.put()), S_OK);
    Bstr name;
    Bstr help;
    // MEMBERID_NIL asks about the interface itself and not one of its members. The last two
    // outputs are not wanted and may be null.
    ASSERT_EQ(type->GetDocumentation(MEMBERID_NIL, name.put(), help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.utf8(), "ISample");
    EXPECT_EQ(help.utf8(), "ISample Interface");
    ASSERT_EQ(type->GetDocumentation(5, name.put(), help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.utf8(), "PowerOn");
    EXPECT_EQ(help.utf8(), "method PowerOn");
    ASSERT_EQ(type->GetDocumentation(7, nullptr, help.put(), nullptr, nullptr), S_OK);
    // This member has no help text. help still held "method PowerOn" before the call, so null
    // shows that the old text was replaced.
    EXPECT_EQ(help.get(), nullptr);
    EXPECT_EQ(type->GetDocumentation(77, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"enabled")};
    MEMBERID id = 0;
    // The type information looks names up without regard to case, as the object does: "enabled"
    // finds Enabled with DISPID 2.
    ASSERT_EQ(type->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 2);
}
