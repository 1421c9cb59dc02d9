/*
 * Converts a variant to another type: the source is copied with references resolved, one route is
 * chosen by the two types, and the destination is replaced only after success. Numbers and
 * booleans pass through a middle form, an integer or a double, which is range-checked before it is
 * stored. Texts are parsed into that form or formatted from the source value, and interfaces are
 * queried for the wanted one. Since the source is copied first, source and destination may be the
 * same variant.
 */
#include "com/variant.h"
#include "vartype.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using tq::com::detail::AsUnknown;
using tq::com::detail::IsInterfaceType;

// Every text conversion here is done by hand with from_chars/to_chars so that
// the result never depends on the process locale.

namespace {

// Limits are kept in 64 bits so that the signed and unsigned 32-bit ranges both fit. Being in the
// table is also what makes a type an integer for FindInteger and IsScalar.
struct IntegerType {
    VARTYPE vt;
    std::int64_t min;
    std::int64_t max;
};

constexpr std::array kIntegerTypes{
    IntegerType{VT_I1, INT8_MIN, INT8_MAX},    IntegerType{VT_UI1, 0, UINT8_MAX},
    IntegerType{VT_I2, INT16_MIN, INT16_MAX},  IntegerType{VT_UI2, 0, UINT16_MAX},
    IntegerType{VT_I4, INT32_MIN, INT32_MAX},  IntegerType{VT_UI4, 0, UINT32_MAX},
    IntegerType{VT_INT, INT32_MIN, INT32_MAX}, IntegerType{VT_UINT, 0, UINT32_MAX},
};

const IntegerType* FindInteger(VARTYPE vt) {
    for (const auto& type : kIntegerTypes) {
        if (type.vt == vt) {
            return &type;
        }
    }
    return nullptr;
}

// A scalar source value: an integer (booleans are -1/0, empty is 0) or a double.
struct Number {
    bool isDouble = false;
    std::int64_t integer = 0;
    double real = 0;

    // NaN counts as nonzero, because it compares unequal to 0, and so converts to VARIANT_TRUE.
    bool nonzero() const { return isDouble ? real != 0 : integer != 0; }
};

// Widens the member chosen by the type. Call it only for the integer types and VT_BOOL, since any
// other type would be read through ulVal.
std::int64_t ReadInteger(const VARIANT& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
    case VT_INT:
        return v.lVal;
    case VT_BOOL:
        return v.boolVal;
    default: // VT_UI4, VT_UINT
        return v.ulVal;
    }
}

// Sets the type and the matching member together. The value must already be in range, because the
// casts would silently cut it down.
void WriteInteger(VARIANT& v, VARTYPE vt, std::int64_t value) {
    v.vt = vt;
    switch (vt) {
    case VT_I1:
        v.cVal = static_cast<CHAR>(value);
        break;
    case VT_UI1:
        v.bVal = static_cast<BYTE>(value);
        break;
    case VT_I2:
        v.iVal = static_cast<SHORT>(value);
        break;
    case VT_UI2:
        v.uiVal = static_cast<USHORT>(value);
        break;
    case VT_I4:
    case VT_INT:
        v.lVal = static_cast<LONG>(value);
        break;
    default:
        v.ulVal = static_cast<ULONG>(value);
        break;
    }
}

// Rounds half to even, as the platform does when a double becomes an integer.
double RoundHalfEven(double x) {
    // floor goes towards minus infinity, so the fraction isn't negative even when x is. 2.5 gives
    // floor 2, which is even, so 2; 3.5 gives 4; -2.5 gives floor -3, which is odd, so -2. NaN and
    // the infinities come out unchanged and are left to the caller's range check.
    const double floor = std::floor(x);
    const double fraction = x - floor;
    if (fraction > 0.5) {
        return floor + 1;
    }
    if (fraction < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::string IntegerText(std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion can't run out
    // of room. No terminator is needed, as the string is built from the end pointer.
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds only the ASCII capitals of text, so word must be given in lower case.
bool EqualsIgnoringCase(std::u16string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != static_cast<char16_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// A decimal number: blanks, an optional sign, digits with an optional "."
// fraction and an optional exponent, blanks.
HRESULT ParseNumber(std::u16string_view text, double& out) {
    text = Trim(text);
    std::string ascii;
    for (char16_t c : text) {
        // Tested before the cast below, which would cut a wider character down to an unrelated
        // ASCII one.
        if (c > 0x7F) {
            return DISP_E_TYPEMISMATCH;
        }
        ascii += static_cast<char>(c);
    }
    std::string_view body = ascii;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and applied to the
    // finished value.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (body.empty() || !(body.front() == '.' || (body.front() >= '0' && body.front() <= '9'))) {
        return DISP_E_TYPEMISMATCH;
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole text has to be used up: "12abc" stops at the "a" and is a type mismatch. This goes
    // before the range test, so text with a huge number and trailing characters is also a mismatch
    // and not an overflow.
    if (end != body.data() + body.size() || ec == std::errc::invalid_argument) {
        return DISP_E_TYPEMISMATCH;
    }
    if (ec == std::errc::result_out_of_range) {
        const auto e = body.find_first_of("eE");
        // from_chars gives the same error for too large and too small. A minus after the exponent
        // letter selects too small, so "1e-400" becomes 0 while "1e400" is DISP_E_OVERFLOW.
        const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        if (!tiny) {
            return DISP_E_OVERFLOW;
        }
        value = 0;
    }
    out = negative ? -value : value;
    return S_OK;
}

// Up to `digits` significant digits, trailing zeros dropped; exponent form
// ("1E-12", "1E-05", "1.5E+20") for exponents below -4 or from `digits` up.
std::string FormatReal(double x, int digits) {
    // Negative zero compares equal to 0 as well, so it loses its sign.
    if (x == 0) {
        return "0";
    }
    if (!std::isfinite(x)) {
        return std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
    }
    char buffer[64];
    // One digit before the point and digits - 1 after it make exactly `digits` significant ones.
    // The exponent is read after rounding: with 7 digits, 9999999.9 becomes "1.000000e+07", so its
    // exponent is 7 and the result is "1E+07".
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, digits - 1)
            .ptr;
    const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const auto ePos = sci.find('e');
    int exponent = 0;
    // Skips a plus, which from_chars would reject, but keeps a minus: "e+07" is read as 7 and
    // "e-05" as -5.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    const bool negative = sci.front() == '-';
    std::string mantissa; // significant digits only
    for (char c : sci.substr(0, ePos)) {
        if (c >= '0' && c <= '9') {
            mantissa += c;
        }
    }
    // At least one digit stays. "1.500000" was gathered as "1500000" and is now "15"; the point is
    // put back from the exponent.
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    std::string text = negative ? "-" : "";
    if (exponent < -4 || exponent >= digits) {
        text += mantissa.front();
        if (mantissa.size() > 1) {
            text += '.';
            text += mantissa.substr(1);
        }
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text += magnitude < 10 ? "0" : "";
        text += IntegerText(magnitude);
    } else if (exponent < 0) {
        text += "0.";
        // For 0.00125 the digits are "125" and the exponent is -3, so two zeros follow the point.
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += mantissa;
    } else {
        // The number of digits before the point. 1200 has digits "12" and exponent 3, so whole is
        // 4 and two zeros are added; 12.5 has "125" and exponent 1, so whole is 2 and the point
        // goes after "12".
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (mantissa.size() <= whole) {
            text += mantissa;
            text.append(whole - mantissa.size(), '0');
        } else {
            text += mantissa.substr(0, whole);
            text += '.';
            text += mantissa.substr(whole);
        }
    }
    return text;
}

HRESULT MakeText(VARIANT& out, const std::string& ascii) {
    out.bstrVal = SysAllocStringUtf8(ascii);
    if (out.bstrVal == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Set only once the text exists, so that after a failure out still counts as empty and can be
    // cleared.
    out.vt = VT_BSTR;
    return S_OK;
}

HRESULT ToText(const VARIANT& src, USHORT flags, VARIANT& out) {
    switch (src.vt) {
    case VT_EMPTY:
        return MakeText(out, "");
    case VT_R8:
        return MakeText(out, FormatReal(src.dblVal, 15));
    case VT_R4:
        // A float carries fewer true digits than a double. The float nearest 0.1 would show as
        // 0.100000001490116 with 15 digits; with 7 it is "0.1".
        return MakeText(out, FormatReal(src.fltVal, 7));
    case VT_BOOL:
        if ((flags & VARIANT_ALPHABOOL) != 0) {
            return MakeText(out, src.boolVal != 0 ? "True" : "False");
        }
        return MakeText(out, src.boolVal != 0 ? "-1" : "0");
    default:
        // Coerce has already dealt with texts, nulls and interfaces, so what remains here is an
        // integer type.
        return MakeText(out, IntegerText(ReadInteger(src)));
    }
}

HRESULT TextToBool(BSTR text, VARIANT& out) {
    const auto trimmed = Trim(BstrView(text));
    bool value = false;
    // The two words are tried before a number is: " TRUE " gives true, "0.0" false and "-3" true.
    // Text that is neither, empty text included, fails with ParseNumber's error.
    if (EqualsIgnoringCase(trimmed, "true")) {
        value = true;
    } else if (!EqualsIgnoringCase(trimmed, "false")) {
        double number = 0;
        if (const HRESULT hr = ParseNumber(trimmed, number); FAILED(hr)) {
            return hr;
        }
        value = number != 0;
    }
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT FromNumber(const Number& n, VARTYPE vt, VARIANT& out) {
    if (vt == VT_BOOL) {
        out.vt = VT_BOOL;
        out.boolVal = n.nonzero() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (vt == VT_R8 || vt == VT_R4) {
        const double value = n.isDouble ? n.real : static_cast<double>(n.integer);
        if (vt == VT_R8) {
            out.vt = VT_R8;
            out.dblVal = value;
            return S_OK;
        }
        // Only finite values can overflow here; infinities and NaN have a float form and pass.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
            return DISP_E_OVERFLOW;
        }
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(value);
        return S_OK;
    }
    // Not null here: Coerce admits only scalar targets and has handled VT_EMPTY and VT_BSTR, and
    // the branches above took the boolean and the reals.
    const IntegerType* type = FindInteger(vt);
    std::int64_t value = n.integer;
    if (n.isDouble) {
        const double rounded = RoundHalfEven(n.real);
        // Compared after rounding: for VT_UI1, 255.4 becomes 255 and fits, 255.5 becomes 256 and
        // fails, and -0.5 becomes 0 and fits. It must precede the cast, which is undefined for a
        // double outside the integer's range.
        if (!(rounded >= static_cast<double>(type->min) &&
              rounded <= static_cast<double>(type->max))) {
            return DISP_E_OVERFLOW; // also NaN
        }
        value = static_cast<std::int64_t>(rounded);
    }
    if (value < type->min || value > type->max) {
        return DISP_E_OVERFLOW;
    }
    WriteInteger(out, vt, value);
    return S_OK;
}

// Types that can be converted through text or Number. VT_NULL is not among them, so converting a
// null to a number or a text is a type mismatch.
bool IsScalar(VARTYPE vt) {
    return vt == VT_EMPTY || vt == VT_BOOL || vt == VT_R4 || vt == VT_R8 || vt == VT_BSTR ||
           FindInteger(vt) != nullptr;
}

HRESULT ToInterface(const VARIANT& src, VARTYPE vt, VARIANT& out) {
    if (!IsInterfaceType(src.vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = vt;
    out.punkVal = nullptr;
    // A null interface becomes a null of the wanted type, with no object to ask.
    if (src.punkVal == nullptr) {
        return S_OK;
    }
    void* object = nullptr;
    const HRESULT hr =
        AsUnknown(src.punkVal)
            ->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object);
    if (FAILED(hr)) {
        out.vt = VT_EMPTY;
        return hr;
    }
    // QueryInterface has already added the reference that out now owns, so no AddRef follows.
    out.punkVal = AsUnknown(object);
    return S_OK;
}

// src holds no reference; out is empty.
HRESULT Coerce(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
    // A plain copy also serves types that have no conversion of their own, among them arrays,
    // which reach this function only when both types are equal.
    if (src.vt == vt) {
        return VariantCopy(&out, &src);
    }
    if (vt == VT_EMPTY) {
        // out is empty already, so success needs no write.
        return src.vt == VT_NULL ? DISP_E_TYPEMISMATCH : S_OK;
    }
    if (vt == VT_NULL) {
        if (src.vt != VT_EMPTY) {
            return DISP_E_TYPEMISMATCH;
        }
        out.vt = VT_NULL;
        return S_OK;
    }
    if (IsInterfaceType(vt)) {
        return ToInterface(src, vt, out);
    }
    if (!IsScalar(src.vt) || !IsScalar(vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_BSTR) {
        return ToText(src, flags, out);
    }
    if (src.vt == VT_BSTR && vt == VT_BOOL) {
        return TextToBool(src.bstrVal, out);
    }
    // Starts as integer 0, which is what a VT_EMPTY source keeps: it becomes 0 or false.
    Number n;
    if (src.vt == VT_BSTR) {
        n.isDouble = true;
        if (const HRESULT hr = ParseNumber(BstrView(src.bstrVal), n.real); FAILED(hr)) {
            return hr;
        }
    } else if (src.vt == VT_R8 || src.vt == VT_R4) {
        n.isDouble = true;
        n.real = src.vt == VT_R8 ? src.dblVal : src.fltVal;
    } else if (src.vt != VT_EMPTY) {
        n.integer = ReadInteger(src);
    }
    return FromNumber(n, vt, out);
}

// VT_ARRAY is the one flag a target may carry, so a reference is refused. The last test refuses a
// plain VT_VARIANT but not an array of them.
bool IsKnownTarget(VARTYPE vt) {
    return (vt & ~(VT_ARRAY | VT_TYPEMASK)) == 0 &&
           (vt == VT_EMPTY || vt == VT_NULL || tq::com::detail::ValueSize(vt & VT_TYPEMASK) != 0) &&
           vt != VT_VARIANT;
}

} // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* dst, const VARIANTARG* src, LCID /*lcid*/, USHORT flags,
                            VARTYPE vt) {
    if (dst == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsKnownTarget(vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value; // src with any reference resolved
    VariantInit(&value);
    if (const HRESULT hr = VariantCopyInd(&value, src); FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    VariantInit(&result);
    // Array elements are never converted: if either side is an array, the types must be equal, and
    // the array is then copied.
    HRESULT hr = ((vt | value.vt) & VT_ARRAY) != 0 && vt != value.vt
                     ? DISP_E_TYPEMISMATCH
                     : Coerce(value, flags, vt, result);
    VariantClear(&value);
    if (SUCCEEDED(hr)) {
        hr = VariantClear(dst);
        if (SUCCEEDED(hr)) {
            *dst = result;
            return S_OK;
        }
    }
    // Reached when the conversion failed or dst couldn't be cleared. In the second case result
    // holds a finished value that nobody else would free; dst is unchanged in both.
    VariantClear(&result);
    return hr;
}

HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    // The locale argument is ignored, so zero serves as well as any.
    return VariantChangeTypeEx(dst, src, 0, flags, vt);
}
