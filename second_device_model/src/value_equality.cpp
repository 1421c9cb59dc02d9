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

} // namespace

bool ValuesEqual(const VARIANT& a, const VARIANT& b) {
    Variant first;
    Variant second;
    if (FAILED(VariantCopyInd(&first, &a)) || FAILED(VariantCopyInd(&second, &b))) {
        return false;
    }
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

} // namespace tq::rv40data
