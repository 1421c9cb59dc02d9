#pragma once

// A dual interface with the argument forms beyond the plain ones: arrays in
// and out, [out] arguments beside the result, variants by reference, and more
// than eight arguments; and an object implementing it.

#include "com/com.h"
#include "com/dispatch.h"
#include "com/object.h"

#include <string>

struct IKit : IDispatch {
    static constexpr IID iid = MakeGuid("8B3F6D20-14C7-4A9E-B5D2-6E0A7C9F3B41");
    // The smallest and largest of an array of numbers, and how many there are.
    virtual HRESULT Bounds(SAFEARRAY* values, double* low, double* high, LONG* count) = 0;
    // The text before and after its first blank; no result.
    virtual HRESULT Split(BSTR text, BSTR* head, BSTR* tail) = 0;
    // n lower limits through an argument, n upper ones as the result.
    virtual HRESULT Ranges(LONG n, SAFEARRAY** lows, SAFEARRAY** highs) = 0;
    // Adds one to a number held by the caller's variant; whether it did.
    virtual HRESULT Bump(VARIANT* value, VARIANT_BOOL* bumped) = 0;
    virtual HRESULT Echo(VARIANT value, VARIANT* copy) = 0;
    virtual HRESULT Sum(LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h, LONG i,
                        LONG j, LONG k, LONG l, LONG* sum) = 0;
    // The object itself and a flag, both through arguments.
    virtual HRESULT Status(IKit** self, VARIANT_BOOL* ok) = 0;

protected:
    ~IKit() = default;
};

inline constexpr DISPID kBounds = 1;
inline constexpr DISPID kSplit = 2;
inline constexpr DISPID kRanges = 3;
inline constexpr DISPID kBump = 4;
inline constexpr DISPID kEcho = 5;
inline constexpr DISPID kSum = 6;
inline constexpr DISPID kStatus = 7;

inline constexpr tq::com::DispatchMember kKitMembers[] = {
    {"Bounds", kBounds, tq::com::MemberKind::Method, tq::com::MakeThunk<&IKit::Bounds>()},
    {"Split", kSplit, tq::com::MemberKind::Method,
     tq::com::MakeThunk<&IKit::Split, VT_EMPTY, VT_EMPTY, VT_BYREF>()},
    {"Ranges", kRanges, tq::com::MemberKind::Method, tq::com::MakeThunk<&IKit::Ranges>()},
    {"Bump", kBump, tq::com::MemberKind::Method,
     tq::com::MakeThunk<&IKit::Bump, VT_EMPTY, VT_BOOL>()},
    {"Echo", kEcho, tq::com::MemberKind::Method, tq::com::MakeThunk<&IKit::Echo>()},
    {"Sum", kSum, tq::com::MemberKind::Method, tq::com::MakeThunk<&IKit::Sum>()},
    {"Status", kStatus, tq::com::MemberKind::Method,
     tq::com::MakeThunk<&IKit::Status, VT_EMPTY, VARTYPE{VT_BYREF | VT_BOOL}>()},
};

inline constexpr tq::com::DispatchTable kKitTable{"IKit", "IKit Interface", kKitMembers};

class Kit : public tq::com::DispatchImpl<IKit, kKitTable> {
public:
    using Interfaces = tq::com::InterfaceList<IKit, IDispatch>;

    HRESULT Bounds(SAFEARRAY* values, double* low, double* high, LONG* count) override {
        LONG first = 0;
        LONG last = -1;
        if (values == nullptr || FAILED(SafeArrayGetLBound(values, 1, &first)) ||
            FAILED(SafeArrayGetUBound(values, 1, &last)) || last < first) {
            return E_INVALIDARG;
        }
        for (LONG i = first; i <= last; ++i) {
            Variant item;
            if (FAILED(SafeArrayGetElement(values, &i, item.put())) ||
                FAILED(item.changeType(VT_R8))) {
                return DISP_E_TYPEMISMATCH;
            }
            *low = i == first ? item.dblVal : std::min(*low, item.dblVal);
            *high = i == first ? item.dblVal : std::max(*high, item.dblVal);
        }
        *count = last - first + 1;
        lastArray = values;
        return S_OK;
    }
    HRESULT Split(BSTR text, BSTR* head, BSTR* tail) override {
        const std::string whole = Utf8FromBstr(text);
        const std::size_t blank = whole.find(' ');
        *head = SysAllocStringUtf8(whole.substr(0, blank));
        *tail = SysAllocStringUtf8(blank == std::string::npos ? "" : whole.substr(blank + 1));
        return S_OK;
    }
    HRESULT Ranges(LONG n, SAFEARRAY** lows, SAFEARRAY** highs) override {
        *lows = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n));
        *highs = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n));
        for (LONG i = 0; i < n; ++i) {
            Variant low(i * 10);
            Variant high(i * 10 + 9);
            SafeArrayPutElement(*lows, &i, &low);
            SafeArrayPutElement(*highs, &i, &high);
        }
        return S_OK;
    }
    HRESULT Bump(VARIANT* value, VARIANT_BOOL* bumped) override {
        *bumped = VARIANT_FALSE;
        if (value->vt == VT_I4) {
            ++value->lVal;
            *bumped = VARIANT_TRUE;
        }
        return S_OK;
    }
    HRESULT Echo(VARIANT value, VARIANT* copy) override { return VariantCopy(copy, &value); }
    HRESULT Sum(LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h, LONG i, LONG j,
                LONG k, LONG l, LONG* sum) override {
        // Weighted, so that arguments in the wrong order show.
        *sum = a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k +
               12 * l;
        return S_OK;
    }
    HRESULT Status(IKit** self, VARIANT_BOOL* ok) override {
        *self = this;
        AddRef();
        *ok = VARIANT_TRUE;
        return S_OK;
    }

    SAFEARRAY* lastArray = nullptr;
};
