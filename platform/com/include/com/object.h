#pragma once

#include "com/com_error.h"
#include "com/ref_count.h"
#include "com/result.h"
#include "com/unknown.h"

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Templates that make a class T an object: ComObject (a heap object with its
// own count), AggregatedObject (T inside an outer object that aggregates it)
// and EmbeddedObject (T inside its owner, counted by the owner). T lists the
// interfaces it answers, in QueryInterface order:
//
//     using Interfaces = tq::com::InterfaceList<IPort, IDispatch, ISupportErrorInfo>;
//
// or, where it answers something a list cannot say, defines
// `HRESULT queryInterface(REFIID, void**)` (for instance with QueryInterfaces
// after its own checks). T leaves QueryInterface, AddRef and Release to the
// template it is instantiated with, and may define `HRESULT FinalConstruct()`
// (a failure ends the creation) and `void FinalRelease()`. An entry
// QueryImplementation in the list answers GUID_NULL with T itself.
//
//     ComPtr<ICondAmpRC> root;
//     HRESULT hr = ComObject<CTQCondAmpRC>::Create(ICondAmpRC::iid, root.putVoid());
namespace tq::com {

// The lock count of the library that includes this: live objects and class
// factory locks. Each shared library has its own (symbols are hidden by
// default), which DllCanUnloadNow reads.
class ModuleLock {
public:
    void lock() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void unlock() noexcept { count_.fetch_sub(1, std::memory_order_acq_rel); }
    long count() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<long> count_{0};
};

inline ModuleLock& ThisModule() {
    static ModuleLock module;
    return module;
}

template <class... I>
struct InterfaceList {};

// An entry of an InterfaceList for GUID_NULL: QueryInterface answers with the
// implementing object itself (the T* of the class, not an interface), S_OK
// and no reference added, so that the server reaches the object behind one of
// its own interface pointers. Only meaningful for an object of the same server
// in the same process; the pointer is never released.
//
//     using Interfaces = InterfaceList<IAmplifier, IDispatch, QueryImplementation>;
//     void* raw = nullptr;
//     if (amp->QueryInterface(GUID_NULL, &raw) == S_OK) {
//         CAmplifier* impl = static_cast<CAmplifier*>(raw);
//     }
struct QueryImplementation {};

namespace detail {

template <class Entry, class T>
HRESULT QueryEntry(T* object, REFIID iid, void** out) {
    if constexpr (std::is_same_v<Entry, QueryImplementation>) {
        if (iid != GUID_NULL) {
            return E_NOINTERFACE;
        }
        *out = object;
    } else {
        if (iid != uuidof<Entry>()) {
            return E_NOINTERFACE;
        }
        Entry* found = static_cast<Entry*>(object);
        found->AddRef();
        *out = found;
    }
    return S_OK;
}

} // namespace detail

// Looks iid up among the entries of object (IUnknown is the first one's);
// on a hit stores the pointer and, for an interface, adds a reference through it.
template <class T, class First, class... Rest>
HRESULT QueryInterfaces(T* object, REFIID iid, void** out) {
    static_assert(!std::is_same_v<First, QueryImplementation>,
                  "the first entry is an interface: it is the object's IUnknown");
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (iid == IID_IUnknown) {
        return detail::QueryEntry<First>(object, uuidof<First>(), out);
    }
    HRESULT hr = detail::QueryEntry<First>(object, iid, out);
    ((hr == E_NOINTERFACE ? (void)(hr = detail::QueryEntry<Rest>(object, iid, out)) : (void)0),
     ...);
    return hr;
}

namespace detail {

template <class T, class... I>
HRESULT QueryList(T* object, REFIID iid, void** out, InterfaceList<I...>*) {
    return QueryInterfaces<T, I...>(object, iid, out);
}

template <class T>
HRESULT QueryObject(T* object, REFIID iid, void** out) {
    if constexpr (requires { object->queryInterface(iid, out); }) {
        return object->queryInterface(iid, out);
    } else {
        return QueryList(object, iid, out, static_cast<typename T::Interfaces*>(nullptr));
    }
}

template <class T>
HRESULT RunFinalConstruct(T* object) {
    if constexpr (requires { object->FinalConstruct(); }) {
        return GuardComMethod([&] { return object->FinalConstruct(); });
    } else {
        return S_OK;
    }
}

template <class T>
void RunFinalRelease(T* object) {
    if constexpr (requires { object->FinalRelease(); }) {
        object->FinalRelease();
    }
}

// A new object, or null with the reason in *hr; nothing escapes.
template <class Object, class... A>
Object* Construct(HRESULT* hr, A&&... args) {
    try {
        return new Object(std::forward<A>(args)...);
    } catch (...) {
        *hr = ResultOfCurrentException();
    }
    return nullptr;
}

// Runs FinalConstruct on a new object held by unknown (one reference, which
// is given up again) and hands out iid; the object dies when either fails.
template <class Object>
HRESULT Finish(Object* object, IUnknown* unknown, REFIID iid, void** out) {
    unknown->AddRef();
    HRESULT hr = RunFinalConstruct(static_cast<typename Object::Base*>(object));
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(iid, out);
    }
    unknown->Release();
    return hr;
}

} // namespace detail

// A heap object with its own atomic count; it holds the module while it lives.
template <class T>
class ComObject final : public T {
public:
    using Base = T;

    template <class... A>
    explicit ComObject(A&&... args) : T(std::forward<A>(args)...) {
        ThisModule().lock();
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return detail::QueryObject(static_cast<T*>(this), iid, out);
    }
    ULONG AddRef() override { return refs_.add(); }
    ULONG Release() override {
        const ULONG left = refs_.release();
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Makes an object and asks it for iid; out is null on failure.
    template <class... A>
    static HRESULT Create(REFIID iid, void** out, A&&... args) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        ComObject* object = nullptr;
        HRESULT hr = CreateInstance(&object, std::forward<A>(args)...);
        if (SUCCEEDED(hr)) {
            hr = object->QueryInterface(iid, out);
            object->Release();
        }
        return hr;
    }

    // Makes an object (FinalConstruct run) and hands out one counted
    // reference to the class itself, for the server's own use.
    template <class... A>
    static HRESULT CreateInstance(ComObject** out, A&&... args) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        HRESULT hr = S_OK;
        ComObject* object = detail::Construct<ComObject>(&hr, std::forward<A>(args)...);
        if (object == nullptr) {
            return hr;
        }
        object->AddRef();
        hr = detail::RunFinalConstruct(static_cast<T*>(object));
        if (FAILED(hr)) {
            object->Release();
            return hr;
        }
        *out = object;
        return S_OK;
    }

private:
    ~ComObject() {
        detail::RunFinalRelease(static_cast<T*>(this));
        ThisModule().unlock();
    }

    RefCount refs_{0};
};

// The form of T that another object (the outer one) can aggregate: T's
// interfaces hand QueryInterface, AddRef and Release to the outer object,
// and the outer object holds T through its inner, non-delegating unknown.
template <class T>
class AggregatedObject final : public T {
public:
    using Base = T;

    template <class... A>
    explicit AggregatedObject(IUnknown* outer, A&&... args)
        : T(std::forward<A>(args)...), inner_(this), outer_(outer) {
        ThisModule().lock();
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return outer_->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

    IUnknown* innerUnknown() noexcept { return &inner_; }

    // Makes the object for outer; only IUnknown (the inner one) may be asked for.
    template <class... A>
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out, A&&... args) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (outer == nullptr) {
            return E_INVALIDARG;
        }
        if (iid != IID_IUnknown) {
            return CLASS_E_NOAGGREGATION;
        }
        HRESULT hr = S_OK;
        auto* object = detail::Construct<AggregatedObject>(&hr, outer, std::forward<A>(args)...);
        if (object == nullptr) {
            return hr;
        }
        return detail::Finish(object, object->innerUnknown(), iid, out);
    }

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(AggregatedObject* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            if (out == nullptr) {
                return E_POINTER;
            }
            if (iid == IID_IUnknown) {
                *out = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            return detail::QueryObject(static_cast<T*>(owner_), iid, out);
        }
        ULONG AddRef() override { return refs_.add(); }
        ULONG Release() override {
            const ULONG left = refs_.release();
            if (left == 0) {
                delete owner_;
            }
            return left;
        }

    private:
        AggregatedObject* owner_;
        RefCount refs_{0};
    };

    ~AggregatedObject() {
        detail::RunFinalRelease(static_cast<T*>(this));
        ThisModule().unlock();
    }

    Inner inner_;
    IUnknown* outer_; // not counted: the outer object owns this one
};

namespace detail {

// Whether T declares GetOwner, also as a protected member.
template <class T>
struct OwnerProbe : T {
    static constexpr bool kDeclared = requires { &OwnerProbe::GetOwner; };
};

// Holds the owner for EmbeddedObject and, when T declares
// `virtual Owner* GetOwner() const = 0;`, answers it.
template <class T, class Owner, class OwnerItf>
class EmbeddedBase : public T {
protected:
    template <class... A>
    explicit EmbeddedBase(OwnerItf* owner, A&&... args)
        : T(std::forward<A>(args)...), owner_(owner) {}
    ~EmbeddedBase() = default;

    OwnerItf* const owner_;
};

template <class T, class Owner, class OwnerItf>
requires OwnerProbe<T>::kDeclared class EmbeddedBase<T, Owner, OwnerItf> : public T {
public:
    // A null owner stays null.
    Owner* GetOwner() const override { return static_cast<Owner*>(owner_); }

protected:
    template <class... A>
    explicit EmbeddedBase(OwnerItf* owner, A&&... args)
        : T(std::forward<A>(args)...), owner_(owner) {}
    ~EmbeddedBase() = default;

    OwnerItf* const owner_;
};

} // namespace detail

// An object that lives inside another one, its owner, and has no count of its
// own: AddRef and Release go to the owner, so any interface of the embedded
// object held by a client keeps the whole owner alive, and Release never
// destroys it. QueryInterface looks in T's own list only (Interfaces or
// queryInterface, as for ComObject), never in the owner's: the embedded
// object's IUnknown is its own first interface, not the owner's.
//
// The owner makes it as a member by value, or with New and a unique_ptr, and
// destroys it with itself; FinalRelease, where T has one, runs then. The owner
// pointer is given at construction and never changes. A T that needs its
// owner declares `virtual Owner* GetOwner() const = 0;`, which this template
// answers (not yet inside T's own constructor). T's destructor may be protected.
//
//     class CChannel : public DispatchImpl<IChannel, kChannelTable>,
//                      public ISupportErrorInfo,
//                      public ConnectionPointContainer<FanOut::StopAtFirstFailure,
//                                                      IChannelEvents, IParameterOwnerEvents> {
//     public:
//         using Interfaces = InterfaceList<IChannel, IDispatch, ISupportErrorInfo,
//                                          QueryImplementation, IConnectionPointContainer>;
//         explicit CChannel(long number);
//     protected:
//         virtual CAmplifier* GetOwner() const = 0;
//     };
//
//     class CAmplifier : ... {
//         EmbeddedObject<CChannel, CAmplifier, IAmplifier> channel_{this, 1};
//     };
//
//     std::unique_ptr<EmbeddedObject<CPort>> port;
//     HRESULT hr = EmbeddedObject<CPort>::New(&port, rootUnknown, portNumber);
template <class T, class Owner = IUnknown, class OwnerItf = IUnknown>
class EmbeddedObject final : public detail::EmbeddedBase<T, Owner, OwnerItf> {
    using Holder = detail::EmbeddedBase<T, Owner, OwnerItf>;

public:
    using Base = T;

    template <class... A>
    explicit EmbeddedObject(OwnerItf* owner, A&&... args)
        : Holder(owner, std::forward<A>(args)...) {}
    ~EmbeddedObject() { detail::RunFinalRelease(static_cast<T*>(this)); }
    EmbeddedObject(const EmbeddedObject&) = delete;
    EmbeddedObject& operator=(const EmbeddedObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return detail::QueryObject(static_cast<T*>(this), iid, out);
    }
    ULONG AddRef() override { return this->owner_->AddRef(); }
    ULONG Release() override { return this->owner_->Release(); }

    OwnerItf* ownerInterface() const noexcept { return this->owner_; }

    // Makes one on the heap and runs FinalConstruct; out stays empty on failure.
    template <class... A>
    static HRESULT New(std::unique_ptr<EmbeddedObject>* out, OwnerItf* owner, A&&... args) {
        if (out == nullptr) {
            return E_POINTER;
        }
        out->reset();
        HRESULT hr = S_OK;
        std::unique_ptr<EmbeddedObject> object(
            detail::Construct<EmbeddedObject>(&hr, owner, std::forward<A>(args)...));
        if (!object) {
            return hr;
        }
        hr = detail::RunFinalConstruct(static_cast<T*>(object.get()));
        if (SUCCEEDED(hr)) {
            *out = std::move(object);
        }
        return hr;
    }
};

} // namespace tq::com
