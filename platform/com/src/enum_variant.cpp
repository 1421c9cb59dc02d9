#include "com/enum_variant.h"
#include "com/object.h"

#include <memory>
#include <mutex>
#include <new>

namespace tq::com {

namespace {

struct Snapshot {
    std::vector<Variant> items;
    ComPtr<IUnknown> owner;
};

class EnumVariant : public IEnumVARIANT {
public:
    using Interfaces = InterfaceList<IEnumVARIANT>;

    EnumVariant(std::shared_ptr<const Snapshot> snapshot, std::size_t position)
        : snapshot_(std::move(snapshot)), position_(position) {}

    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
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
        const std::vector<Variant>& all = snapshot_->items;
        ULONG done = 0;
        for (; done < count && position_ < all.size(); ++done, ++position_) {
            VariantInit(&items[done]);
            HRESULT hr = VariantCopy(&items[done], &all[position_]);
            if (FAILED(hr)) {
                for (ULONG i = 0; i < done; ++i) {
                    VariantClear(&items[i]);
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

    HRESULT Clone(IEnumVARIANT** copy) override {
        if (copy == nullptr) {
            return E_POINTER;
        }
        std::lock_guard lock(mutex_);
        return ComObject<EnumVariant>::Create(IEnumVARIANT::iid, reinterpret_cast<void**>(copy),
                                              snapshot_, position_);
    }

protected:
    ~EnumVariant() = default;

private:
    std::shared_ptr<const Snapshot> snapshot_;
    std::mutex mutex_;
    std::size_t position_;
};

} // namespace

HRESULT CreateEnumVariant(std::vector<Variant> items, IUnknown* owner, IEnumVARIANT** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    try {
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->items = std::move(items);
        snapshot->owner = owner;
        return ComObject<EnumVariant>::Create(IEnumVARIANT::iid, reinterpret_cast<void**>(out),
                                              std::move(snapshot), std::size_t{0});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace tq::com
