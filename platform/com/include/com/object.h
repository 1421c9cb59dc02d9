#pragma once

#include "com/com_error.h"
#include "com/ref_count.h"
#include "com/result.h"
#include "com/unknown.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

// Templates for objects with a reference count of their own. A class T lists
// the interfaces it answers, in QueryInterface order:
//
//     using Interfaces = tq::com::InterfaceList<IPort, IDispatch, ISupportErrorInfo>;
//
// or, where it answers something a list cannot say, defines
// `HRESULT queryInterface(REFIID, void**)` (for instance with QueryInterfaces
// after its own checks). T leaves QueryInterface, AddRef and Release to the
// template it is instantiated with, and may define `HRESULT FinalConstruct()`
// (a failure ends the creation) and `void FinalRelease()`.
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

// Looks iid up among the interfaces of object (IUnknown is the first one's);
// on a hit stores the pointer and adds a reference through it.
template <class T, class First, class... Rest>
HRESULT QueryInterfaces(T* object, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
        found = static_cast<First*>(object);
    } else if (iid == uuidof<First>()) {
        found = static_cast<First*>(object);
    } else {
        ((found == nullptr && iid == uuidof<Rest>() ? (void)(found = static_cast<Rest*>(object))
                                                    : (void)0),
         ...);
    }
    if (found == nullptr) {
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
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
    } catch (const ComError& e) {
        *hr = e.hr();
    } catch (const std::bad_alloc&) {
        *hr = E_OUTOFMEMORY;
    } catch (...) {
        *hr = E_UNEXPECTED;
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

} // namespace tq::com
