#pragma once

#include "com/object.h"
#include "com/ptr.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace tq::com::detail {

// The standard enumerator (Next, Skip, Reset, Clone) of Interface over items
// taken when it was made. Traits give the stored form of an item (Held), the
// form handed out (Item), `HRESULT copy(const Held&, Item*)` into an
// uninitialised Item, and `void clear(Item*)` to take a handed-out copy back.
// Clones share the items; each has its own position.
template <class Interface, class Traits>
class SnapshotEnumerator : public Interface {
public:
    using Interfaces = InterfaceList<Interface>;
    using Held = typename Traits::Held;
    using Item = typename Traits::Item;

    struct Snapshot {
        std::vector<Held> items;
        ComPtr<IUnknown> owner;
    };

    SnapshotEnumerator(std::shared_ptr<const Snapshot> snapshot, std::size_t position)
        : snapshot_(std::move(snapshot)), position_(position) {}

    // A new enumerator at the first item; owner, when given, is held as long
    // as the enumerator and its clones.
    static HRESULT Create(std::vector<Held> items, IUnknown* owner, Interface** out) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        try {
            auto snapshot = std::make_shared<Snapshot>();
            snapshot->items = std::move(items);
            snapshot->owner = owner;
            return ComObject<SnapshotEnumerator>::Create(uuidof<Interface>(),
                                                         reinterpret_cast<void**>(out),
                                                         std::move(snapshot), std::size_t{0});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Next(ULONG count, Item* items, ULONG* fetched) override {
        if (fetched != nullptr) {
            *fetched = 0;
        }
        if (count == 0) {
            return S_OK;
        }
        if (items == nullptr) {
            return E_POINTER;
        }
        // Without a place for the number fetched, one element at a time only.
        if (fetched == nullptr && count > 1) {
            return E_INVALIDARG;
        }
        std::lock_guard lock(mutex_);
        const std::vector<Held>& all = snapshot_->items;
        ULONG done = 0;
        for (; done < count && position_ < all.size(); ++done, ++position_) {
            HRESULT hr = Traits::copy(all[position_], &items[done]);
            if (FAILED(hr)) {
                for (ULONG i = 0; i < done; ++i) {
                    Traits::clear(&items[i]);
                }
                position_ -= done;
                return hr;
            }
        }
        if (fetched != nullptr) {
            *fetched = done;
        }
        return done == count ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override {
        std::lock_guard lock(mutex_);
        std::size_t left = snapshot_->items.size() - position_;
        if (count > left) {
            position_ = snapshot_->items.size();
            return S_FALSE;
        }
        position_ += count;
        return S_OK;
    }

    HRESULT Reset() override {
        std::lock_guard lock(mutex_);
        position_ = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** copy) override {
        if (copy == nullptr) {
            return E_POINTER;
        }
        std::lock_guard lock(mutex_);
        return ComObject<SnapshotEnumerator>::Create(
            uuidof<Interface>(), reinterpret_cast<void**>(copy), snapshot_, position_);
    }

protected:
    ~SnapshotEnumerator() = default;

private:
    std::shared_ptr<const Snapshot> snapshot_;
    std::mutex mutex_;
    std::size_t position_;
};

} // namespace tq::com::detail
