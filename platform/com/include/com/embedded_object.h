#pragma once

#include "com/object.h"

namespace tq::com {

// An object that lives inside another one and has no count of its own: its
// references are its owner's. T may declare `virtual Owner* GetOwner() const = 0`.
template <class T, class Owner, class OwnerItf>
using CComEmbeddedObject = EmbeddedObject<T, Owner, OwnerItf>;

} // namespace tq::com
