/*
 * Keeps one reference for as long as the smart pointer holds a non-null address, and gives it back
 * with Release. Copies and raw pointers add a reference, moves and attach take over an existing
 * one, and put, putVoid and query receive one that the callee has already counted.
 */
#pragma once

#include "com/unknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// A counted interface pointer.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Adds its own reference, so a pointer that already carries one for the caller belongs in
    // attach; here that count would never be given back.
    ComPtr(T* p) noexcept : p_(p) { addRef(); }
    ComPtr(const ComPtr& other) noexcept : p_(other.p_) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other)
    noexcept : p_(other.get()) { addRef(); }
    ~ComPtr() { release(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        // The new reference is taken before the temporary's destructor drops the old one, so
        // assigning the pointer already held cannot bring its count to zero.
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept {
        ComPtr(p).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // For out parameters: drops the current pointer and gives its address.
    T** put() noexcept {
        // Without the reset the callee would overwrite a held pointer and its reference would be
        // lost.
        reset();
        return &p_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

    // Takes over a reference without adding one.
    void attach(T* p) noexcept {
        release();
        p_ = p;
    }
    // Gives up the reference without releasing it.
    T* detach() noexcept { return std::exchange(p_, nullptr); }
    void reset() noexcept { release(); }
    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    // Hands out a new reference through an out parameter.
    HRESULT copyTo(T** out) const noexcept {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = p_;
        // An empty pointer is handed out as null, still with S_OK.
        addRef();
        return S_OK;
    }

    template <class U>
    HRESULT queryInterface(ComPtr<U>* out) const noexcept {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (p_ == nullptr) {
            out->reset();
            return E_POINTER;
        }
        return p_->QueryInterface(uuidof<U>(), out->putVoid());
    }

    // The interface T of an object, or null when it has none.
    static ComPtr query(IUnknown* object) noexcept {
        ComPtr result;
        if (object != nullptr) {
            object->QueryInterface(uuidof<T>(), result.putVoid());
        }
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, const T* b) noexcept { return a.p_ == b; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void addRef() const noexcept {
        if (p_ != nullptr) {
            p_->AddRef();
        }
    }
    void release() noexcept {
        // The member is cleared before the call because Release may destroy the object and run
        // code that reaches this pointer again; it then finds null and does not release twice.
        if (T* p = std::exchange(p_, nullptr)) {
            p->Release();
        }
    }

    T* p_ = nullptr;
};
