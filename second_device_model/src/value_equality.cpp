#include "value_equality.h"

#include "com/bstr.h"

namespace tq::rv40data {

namespace {

bool SameTypeEqual(const VARIANT& a, const VARIANT& b) {
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    case VT_BOOL:
        return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_I2:
        return a.iVal == b.iVal;
    case VT_I4:
        return a.lVal == b.lVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return a.punkVal == b.punkVal;
    default: {
        // The other numbers compare by value.
        Variant x;
        Variant y;
        return SUCCEEDED(VariantChangeType(&x, &a, 0, VT_R8)) &&
               SUCCEEDED(VariantChangeType(&y, &b, 0, VT_R8)) && x.dblVal == y.dblVal;
    }
    }
}

// Two values neither of which is a reference.
bool DirectValuesEqual(const VARIANT& first, const VARIANT& second) {
    if (first.vt == second.vt) {
        return SameTypeEqual(first, second);
    }
    // A null is only ever equal to a null.
    if (first.vt == VT_EMPTY || second.vt == VT_EMPTY || first.vt == VT_NULL ||
        second.vt == VT_NULL) {
        return false;
    }
    Variant converted;
    if (FAILED(VariantChangeType(&converted, &second, 0, first.vt))) {
        return false;
    }
    return SameTypeEqual(first, converted);
}

} // namespace

bool ValuesEqual(const VARIANT& a, const VARIANT& b) {
    // Copied only to follow a reference: a range is compared with every value written.
    if ((a.vt & VT_BYREF) == 0 && (b.vt & VT_BYREF) == 0) {
        return DirectValuesEqual(a, b);
    }
    Variant first;
    Variant second;
    if (FAILED(VariantCopyInd(&first, &a)) || FAILED(VariantCopyInd(&second, &b))) {
        return false;
    }
    return DirectValuesEqual(first, second);
}

} // namespace tq::rv40data
