#pragma once

#include "com/bstr.h"
#include "com/result.h"

#include <mutex>
#include <string_view>

namespace tq::com {

// An interface of an object inside the model, counted for the caller.
template <class I, class Object>
HRESULT HandOut(Object& object, I** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<I*>(&object);
    (*out)->AddRef();
    return S_OK;
}

// A NUL inside a client's text: refused, since files and lines end a text there.
inline bool HasNul(BSTR text) {
    return BstrView(text).find(u'\0') != std::u16string_view::npos;
}

// A copy of a text of the model for the caller.
inline HRESULT CopyText(std::u16string_view text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringView(text);
    return *out == nullptr && !text.empty() ? E_OUTOFMEMORY : S_OK;
}

template <class T>
HRESULT CopyField(std::recursive_mutex& lock, const T& field, T* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    std::lock_guard guard(lock);
    *out = field;
    return S_OK;
}

} // namespace tq::com
