#pragma once

#include "com/variant.h"

#include <cstddef>

namespace tq::com::detail {

// Bytes of a value of base type vt as stored in a variant or an array
// element; 0 for a type that has no such value (VT_EMPTY, VT_NULL, unknown).
inline std::size_t ValueSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// A copy of the whole counted text (null stays null; null also when out of memory).
BSTR CopyBstr(BSTR text);

inline bool IsInterfaceType(VARTYPE vt) {
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

// VT_DISPATCH pointers are released through their IUnknown base, which sits
// at the same address (single inheritance, as the binary convention requires).
inline IUnknown* AsUnknown(void* pointer) {
    return static_cast<IUnknown*>(pointer);
}

} // namespace tq::com::detail
