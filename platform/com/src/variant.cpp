/*
 * Keeps the ownership rules of VARIANT: a variant owns what it holds by value and merely points at
 * what it holds by reference. The copying functions build the complete result in a local before
 * clearing the destination, so a failed copy leaves the destination as it was. The Variant class
 * puts these functions behind constructors, assignment and a destructor, and moves a value by
 * taking its bits and resetting the source.
 */
#include "com/variant.h"
#include "com/safearray.h"
#include "vartype.h"

#include <cstring>
#include <new>
#include <utility>

using tq::com::detail::AsUnknown;
using tq::com::detail::IsInterfaceType;
using tq::com::detail::ValueSize;

namespace {

// A type a variant may hold by value.
bool IsValueType(VARTYPE vt) {
    // VT_EMPTY and VT_NULL carry no value, so they are accepted by name and not by size. A variant
    // directly inside a variant is refused; it needs VT_BYREF or VT_ARRAY.
    return vt == VT_EMPTY || vt == VT_NULL || (ValueSize(vt) != 0 && vt != VT_VARIANT);
}

bool IsValidType(VARTYPE vt) {
    if ((vt & (VT_VECTOR | VT_RESERVED)) != 0) {
        return false;
    }
    const VARTYPE base = vt & VT_TYPEMASK;
    if ((vt & (VT_BYREF | VT_ARRAY)) != 0) {
        return base == VT_VARIANT || ValueSize(base) != 0;
    }
    return IsValueType(vt);
}

// Releases nothing, so it is for memory without a value or one whose value has moved elsewhere.
void Reset(VARIANT* v) {
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

} // namespace

void VariantInit(VARIANTARG* v) {
    if (v != nullptr) {
        Reset(v);
    }
}

HRESULT VariantClear(VARIANTARG* v) {
    if (v == nullptr) {
        return E_INVALIDARG;
    }
    // The type decides which union member is read, so an unknown one is refused before any is
    // touched.
    if (!IsValidType(v->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if ((v->vt & VT_BYREF) == 0) {
        if ((v->vt & VT_ARRAY) != 0) {
            if (const HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr)) {
                // A locked array can't be destroyed. The variant keeps it, so that the caller can
                // unlock it and try again.
                return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if (IsInterfaceType(v->vt) && v->punkVal != nullptr) {
            AsUnknown(v->punkVal)->Release();
        }
    }
    Reset(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src) {
    if (dst == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if (dst == src) {
        return S_OK;
    }
    if (!IsValidType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // Copy first: src may live inside what dst owns.
    VARIANT copy = *src;
    // At this point copy shares src's pointers. Each kind of owned value is now duplicated or
    // given a reference; plain numbers and references are complete as they are.
    if ((src->vt & VT_BYREF) == 0) {
        if ((src->vt & VT_ARRAY) != 0) {
            copy.parray = nullptr;
            if (src->parray != nullptr) {
                if (const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray); FAILED(hr)) {
                    return hr;
                }
            }
        } else if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
            copy.bstrVal = tq::com::detail::CopyBstr(src->bstrVal);
            if (copy.bstrVal == nullptr) {
                return E_OUTOFMEMORY;
            }
        } else if (IsInterfaceType(src->vt) && src->punkVal != nullptr) {
            AsUnknown(src->punkVal)->AddRef();
        }
    }
    // Clearing fails if dst holds a locked array, for example. The finished copy is then released
    // and dst keeps its value.
    if (const HRESULT hr = VariantClear(dst); FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dst = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src) {
    if (dst == nullptr || src == nullptr) {
        return E_INVALIDARG;
    }
    if ((src->vt & VT_BYREF) == 0) {
        return VariantCopy(dst, src);
    }
    if (!IsValidType(src->vt) || src->byref == nullptr) {
        // When the reference is null and the type is bad as well, the null reference decides the
        // error.
        return src->byref == nullptr ? E_INVALIDARG : DISP_E_BADVARTYPE;
    }
    const auto target = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
    // Borrows what src refers to: the bits are taken without a duplicate or a reference, so value
    // must never be cleared. The owned version is made in copy below.
    VARIANT value;
    VariantInit(&value);
    if (target == VT_VARIANT) {
        // A reference to a reference to a variant has no value of its own.
        if (src->pvarVal->vt == (VT_BYREF | VT_VARIANT)) {
            return E_INVALIDARG;
        }
        value = *src->pvarVal;
    } else {
        value.vt = target;
        // The union members share one address, so copying the target's size into llVal fills
        // whichever member the type selects. A referenced array is stored as a pointer to its
        // descriptor.
        std::memcpy(&value.llVal, src->byref,
                    (target & VT_ARRAY) != 0 ? sizeof(SAFEARRAY*) : ValueSize(target));
    }
    VARIANT copy;
    VariantInit(&copy);
    // The inner variant may itself be a reference, such as VT_BYREF with VT_I4, which takes one
    // more round. A further variant reference was refused above, so the recursion ends there.
    const HRESULT hr =
        (value.vt & VT_BYREF) != 0 ? VariantCopyInd(&copy, &value) : VariantCopy(&copy, &value);
    if (FAILED(hr)) {
        return hr;
    }
    // Done last because src may refer to something dst owns.
    if (const HRESULT clear = VariantClear(dst); FAILED(clear)) {
        VariantClear(&copy);
        return clear;
    }
    *dst = copy;
    return S_OK;
}

// Variant

Variant::Variant(std::int16_t value) noexcept {
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
}

Variant::Variant(std::int32_t value) noexcept {
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(double value) noexcept {
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}

// A null pointer is treated as an empty text, so the variant is still a VT_BSTR.
Variant::Variant(const char* utf8) : Variant(std::string_view(utf8 == nullptr ? "" : utf8)) {}

Variant::Variant(const char16_t* text)
    : Variant(text == nullptr ? std::u16string_view() : std::u16string_view(text)) {}

Variant::Variant(std::string_view utf8) {
    VariantInit(this);
    // detach gives the string to the variant, whose VariantClear frees it.
    bstrVal = Bstr(utf8).detach();
    vt = VT_BSTR;
}

Variant::Variant(std::u16string_view text) {
    VariantInit(this);
    bstrVal = Bstr(text).detach();
    vt = VT_BSTR;
}

Variant::Variant(const Bstr& text) {
    VariantInit(this);
    bstrVal = text.copy();
    vt = VT_BSTR;
}

Variant::Variant(BSTR text) {
    VariantInit(this);
    bstrVal = Bstr(text).detach();
    vt = VT_BSTR;
}

Variant::Variant(IUnknown* object) noexcept {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = object;
    // The variant holds a reference of its own, given back by the destructor. A null object is
    // kept as a null VT_UNKNOWN, not as VT_EMPTY.
    if (object != nullptr) {
        object->AddRef();
    }
}

Variant::Variant(IDispatch* object) noexcept {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object != nullptr) {
        AsUnknown(object)->AddRef();
    }
}

Variant::Variant(const VARIANT& other) {
    VariantInit(this);
    // Any failure, a bad type included, is reported as std::bad_alloc.
    if (FAILED(VariantCopy(this, &other))) {
        throw std::bad_alloc();
    }
}

Variant::Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}

Variant::Variant(Variant&& other) noexcept : VARIANT(other) {
    // Without this both destructors would release the same value.
    Reset(&other);
}

Variant& Variant::operator=(const VARIANT& other) {
    if (FAILED(VariantCopy(this, &other))) {
        throw std::bad_alloc();
    }
    return *this;
}

Variant& Variant::operator=(const Variant& other) {
    // The cast selects the VARIANT overload; without it this operator would call itself for ever.
    return *this = static_cast<const VARIANT&>(other);
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // attach clears the current value first, so moving a variant onto itself would lose it.
    if (this != &other) {
        attach(&other);
    }
    return *this;
}

Variant::~Variant() {
    VariantClear(this);
}

HRESULT Variant::changeType(VARTYPE type, USHORT flags) {
    // Source and destination may be the same, because the result is complete before the
    // destination is cleared. On failure the old value stays.
    return VariantChangeType(this, this, flags, type);
}

HRESULT Variant::changeType(VARTYPE type, VARIANT* out, USHORT flags) const {
    return VariantChangeType(out, this, flags, type);
}

VARIANT* Variant::put() noexcept {
    // Cleared before the address is handed out, because whoever fills the variant through it
    // overwrites the old value without releasing it.
    VariantClear(this);
    return this;
}

// Moves the value to out and leaves this one empty. out must already be a valid variant, since it
// is cleared first; if that fails, neither side changes.
HRESULT Variant::detach(VARIANT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (const HRESULT hr = VariantClear(out); FAILED(hr)) {
        return hr;
    }
    *out = *this;
    Reset(this);
    return S_OK;
}

// Takes over v's value without a copy and leaves v empty, so just one owner remains. v must be
// neither null nor this variant.
void Variant::attach(VARIANT* v) noexcept {
    VariantClear(this);
    *static_cast<VARIANT*>(this) = *v;
    Reset(v);
}
