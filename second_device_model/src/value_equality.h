#pragma once

#include "com/variant.h"

namespace tq::rv40data {

// Whether a parameter value equals another (a range element, the current or the previous
// value): of one type, when their values are equal (two nulls are; texts compare
// case-sensitively); of two types, when neither is empty and b converted to a's type (in the
// C locale) equals a. A failed conversion makes them unequal. Values by reference count as
// the values they point to.
bool ValuesEqual(const VARIANT& a, const VARIANT& b);

} // namespace tq::rv40data
