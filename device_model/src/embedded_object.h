#pragma once

#include "com/object.h"
#include "com/result.h"
#include "com/unknown.h"

#include <utility>

namespace tq::device_model {

// An object that lives inside another one and has no count of its own: its
// references are its owner's, so holding any of its interfaces keeps the
// whole top-level object alive. The owner makes it with new and destroys it
// with delete; Release never destroys it. QueryInterface looks only at T's
// own interfaces. T may declare `virtual Owner* GetOwner() const = 0`.
template <class T, class Owner, class OwnerItf>
class CComEmbeddedObject final : public T {
public:
    template <class... A>
    explicit CComEmbeddedObject(OwnerItf* owner, A&&... args)
        : T(std::forward<A>(args)...), m_pOwner(owner) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return tq::com::detail::QueryObject(static_cast<T*>(this), iid, out);
    }
    ULONG AddRef() override { return m_pOwner->AddRef(); }
    ULONG Release() override { return m_pOwner->Release(); }

    Owner* GetOwner() const { return static_cast<Owner*>(m_pOwner); }

private:
    OwnerItf* const m_pOwner;
};

} // namespace tq::device_model
