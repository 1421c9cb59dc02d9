#pragma once

#include "com/bstr.h"
#include "com/export.h"
#include "com/result.h"
#include "com/types.h"
#include "com/unknown.h"

#include <concepts>
#include <cstdint>
#include <string_view>

struct SAFEARRAY;

// Type codes of variants, with the platform's values.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType(Ex).
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

struct VARIANT;

// Keeps the value part 16 bytes wide, as on the platform.
struct VARIANT_RECORD {
    void* pvRecord;
    void* pRecInfo;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        INT* pintVal;
        UINT* puintVal;
        VARIANT_RECORD record;
    };
};
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;

TQ_COM_API void VariantInit(VARIANTARG* v);
// Frees what the variant owns (texts, interface references, arrays; nothing
// behind a VT_BYREF) and leaves it VT_EMPTY.
TQ_COM_API HRESULT VariantClear(VARIANTARG* v);
// Deep copy; the destination is cleared first.
TQ_COM_API HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src);
// As VariantCopy, with a VT_BYREF source copied as the value it points to.
TQ_COM_API HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src);
// Coerces src to type vt into dst (dst may be src). Texts are read and written
// in the C locale whatever the process locale: "." is the decimal point.
TQ_COM_API HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags,
                                     VARTYPE vt);
// The locale identifier is accepted and ignored: conversions use the C locale.
TQ_COM_API HRESULT VariantChangeTypeEx(VARIANTARG* dst, const VARIANTARG* src, LCID lcid,
                                       USHORT flags, VARTYPE vt);

class Bstr;

// Owns one VARIANT; usable wherever a VARIANT* is expected.
class TQ_COM_API Variant : public VARIANT {
public:
    Variant() noexcept { VariantInit(this); }
    Variant(std::int16_t value) noexcept;
    Variant(std::int32_t value) noexcept;
    Variant(double value) noexcept;
    // Only a real bool: a pointer must not turn into a boolean silently.
    template <class B>
    requires std::same_as<B, bool> Variant(B value)
    noexcept {
        VariantInit(this);
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    Variant(const char* utf8);
    Variant(const char16_t* text);
    Variant(std::string_view utf8);
    Variant(std::u16string_view text);
    Variant(const Bstr& text);
    // Copies the text.
    explicit Variant(BSTR text);
    // Adds a reference (a null pointer gives a null VT_UNKNOWN / VT_DISPATCH).
    Variant(IUnknown* object) noexcept;
    Variant(IDispatch* object) noexcept;
    // Deep copies.
    Variant(const VARIANT& other);
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const VARIANT& other);
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    HRESULT clear() noexcept { return VariantClear(this); }
    // Converts in place.
    HRESULT changeType(VARTYPE vt, USHORT flags = 0);
    // Converts into out (cleared first), leaving this one as it is.
    HRESULT changeType(VARTYPE vt, VARIANT* out, USHORT flags = 0) const;
    // For out parameters: clears and gives the address.
    VARIANT* put() noexcept;
    // Moves the value into out (cleared first) and leaves this one empty.
    HRESULT detach(VARIANT* out) noexcept;
    // Takes over the value of v, leaving v empty.
    void attach(VARIANT* v) noexcept;
};
