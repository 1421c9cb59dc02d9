#include "com/enum_variant.h"
#include "com/ref_count.h"

#include <memory>
#include <mutex>
#include <new>

namespace tq::com {

namespace {

struct Snapshot {
    std::vector<Variant> items;
    ComPtr<IUnknown> owner;
};

class EnumVariant final : public IEnumVARIANT {
public:
    EnumVariant(std::shared_ptr<const Snapshot> snapshot, std::size_t position)
        : snapshot_(std::move(snapshot)), position_(position) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IEnumVARIANT::iid) {
            *out = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.add(); }
    ULONG Release() override {
        const ULONG left = refs_.release();
        if (left == 0) {
            delete this;
        }
        return left;
    }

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
        *copy = new (std::nothrow) EnumVariant(snapshot_, position_);
        return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~EnumVariant() = default;

    std::shared_ptr<const Snapshot> snapshot_;
    std::mutex mutex_;
    std::size_t position_;
    RefCount refs_{1};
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
        *out = new EnumVariant(std::move(snapshot), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace tq::com
