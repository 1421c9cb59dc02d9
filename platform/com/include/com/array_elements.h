#pragma once

// One-dimensional arrays of variants as a server hands them out and reads them back.

#include "com/com_error.h"
#include "com/safearray.h"
#include "com/variant.h"

#include <string_view>
#include <utility>
#include <vector>

namespace tq::com {

namespace detail {

// A new array with one element per value, made by element(value).
template <class Values, class Element>
SAFEARRAY* ArrayOf(LONG lowerBound, const Values& values, Element element) {
    SAFEARRAY* array =
        SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(std::size(values)));
    if (array == nullptr) {
        throw ComError(E_OUTOFMEMORY);
    }
    LONG index = lowerBound;
    for (const auto& value : values) {
        Variant item = element(value);
        if (const HRESULT hr = SafeArrayPutElement(array, &index, &item); FAILED(hr)) {
            SafeArrayDestroy(array);
            throw ComError(hr);
        }
        ++index;
    }
    return array;
}

} // namespace detail

// A new array of texts with the given lower bound; ComError when it cannot be made.
template <class Texts>
SAFEARRAY* TextArray(LONG lowerBound, const Texts& texts) {
    return detail::ArrayOf(lowerBound, texts,
                           [](const auto& text) { return Variant(std::u16string_view(text)); });
}

// A new array holding copies of the values; ComError when it cannot be made.
inline SAFEARRAY* VariantArray(LONG lowerBound, const std::vector<Variant>& values) {
    return detail::ArrayOf(lowerBound, values, [](const Variant& value) { return value; });
}

inline SAFEARRAY* TextArray(LONG lowerBound, std::initializer_list<std::u16string_view> texts) {
    return TextArray<std::initializer_list<std::u16string_view>>(lowerBound, texts);
}

// The elements of a one-dimensional array, with its lower bound; ComError when it cannot be
// read.
struct ArrayElements {
    LONG lowerBound = 0;
    std::vector<Variant> items;
};

inline ArrayElements ElementsOf(SAFEARRAY* array) {
    ArrayElements result;
    LONG upper = -1;
    ThrowIfFailed(SafeArrayGetLBound(array, 1, &result.lowerBound));
    ThrowIfFailed(SafeArrayGetUBound(array, 1, &upper));
    for (LONG i = result.lowerBound; i <= upper; ++i) {
        Variant element;
        ThrowIfFailed(SafeArrayGetElement(array, &i, element.put()));
        result.items.push_back(std::move(element));
    }
    return result;
}

// Owns an array until it is handed out.
class ArrayHolder {
public:
    ArrayHolder() = default;
    ArrayHolder(const ArrayHolder&) = delete;
    ArrayHolder& operator=(const ArrayHolder&) = delete;
    ~ArrayHolder() {
        if (array_ != nullptr) {
            SafeArrayDestroy(array_);
        }
    }
    SAFEARRAY** put() { return &array_; }
    SAFEARRAY* get() const { return array_; }
    SAFEARRAY* detach() { return std::exchange(array_, nullptr); }

private:
    SAFEARRAY* array_ = nullptr;
};

} // namespace tq::com
