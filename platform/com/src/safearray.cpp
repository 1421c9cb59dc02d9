/*
 * Implements one-dimensional safe arrays that remember their element type in a header in front of
 * the descriptor callers hold. Creation allocates header and descriptor as one block and the
 * elements as another, both zeroed; destruction clears the elements by type and frees both.
 * Elements go in and out as copies with their own ownership: texts are duplicated, interfaces gain
 * a reference and variants go through VariantCopy. A lock count bars destruction while data
 * pointers may be in use.
 */
#include "com/safearray.h"
#include "com/bstr.h"
#include "com/taskmem.h"
#include "com/variant.h"
#include "vartype.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

using tq::com::detail::AsUnknown;
using tq::com::detail::IsInterfaceType;
using tq::com::detail::ValueSize;

namespace {

// The element type lives just before the descriptor.
struct ArrayBlock {
    VARTYPE vt;
    SAFEARRAY desc;
};

// Steps back from the descriptor to the start of its block. The pointer must be one that
// SafeArrayCreateVector returned, since a descriptor built elsewhere has no header in front of it.
ArrayBlock* BlockOf(SAFEARRAY* array) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) -
                                         offsetof(ArrayBlock, desc));
}

VARTYPE TypeOf(SAFEARRAY* array) {
    return BlockOf(array)->vt;
}

// Currency, date and 64-bit integers are refused although they have a size. Refusing types of size
// zero also keeps the division in SafeArrayCreateVector from dividing by zero.
bool IsElementType(VARTYPE vt) {
    return ValueSize(vt) != 0 && vt != VT_CY && vt != VT_DATE && vt != VT_I8 && vt != VT_UI8;
}

USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Gives up what the element owns and zeroes the slot, so that it is again a valid empty value. The
// slot's memory stays with the array.
void ClearElement(VARTYPE vt, void* element) {
    if (vt == VT_VARIANT) {
        VariantClear(static_cast<VARIANT*>(element));
    } else if (vt == VT_BSTR) {
        SysFreeString(*static_cast<BSTR*>(element));
    } else if (IsInterfaceType(vt)) {
        if (void* object = *static_cast<void**>(element)) {
            AsUnknown(object)->Release();
        }
    }
    std::memset(element, 0, ValueSize(vt));
}

// Copies an element into raw memory (nothing there is freed).
HRESULT CopyElement(VARTYPE vt, void* dst, const void* src) {
    if (vt == VT_VARIANT) {
        VariantInit(static_cast<VARIANT*>(dst));
        return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    }
    if (vt == VT_BSTR) {
        BSTR text = *static_cast<const BSTR*>(src);
        BSTR copy = tq::com::detail::CopyBstr(text);
        // A null text is a valid element, so a null copy means lack of memory only when there was
        // a text to copy.
        if (text != nullptr && copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst, &copy, sizeof copy);
        return S_OK;
    }
    std::memcpy(dst, src, ValueSize(vt));
    if (IsInterfaceType(vt)) {
        if (void* object = *static_cast<void* const*>(src)) {
            // The bytes copied above share the object, so the copy needs a reference of its own;
            // ClearElement releases it later.
            AsUnknown(object)->AddRef();
        }
    }
    return S_OK;
}

void* ElementAt(SAFEARRAY* array, ULONG offset) {
    // Widened before multiplying, so that the byte offset isn't computed in the 32 bits of a
    // ULONG.
    return static_cast<char*>(array->pvData) + std::size_t{offset} * array->cbElements;
}

HRESULT Locate(SAFEARRAY* array, const LONG* indices, void** element) {
    if (array == nullptr || indices == nullptr) {
        return E_INVALIDARG;
    }
    // Computed in 64 bits because the difference can exceed a LONG. With lower bound 5 and 3
    // elements, indices 5 to 7 give offsets 0 to 2, while 4 gives -1 and 8 gives 3, both
    // DISP_E_BADINDEX.
    const auto offset = std::int64_t{indices[0]} - array->rgsabound[0].lLbound;
    if (offset < 0 || offset >= std::int64_t{array->rgsabound[0].cElements}) {
        return DISP_E_BADINDEX;
    }
    *element = ElementAt(array, static_cast<ULONG>(offset));
    return S_OK;
}

// Texts and interfaces are passed as themselves, everything else by address.
const void* ElementSource(VARTYPE vt, void* const& value) {
    // CopyElement wants the address of the stored form, which for a text or an interface is the
    // pointer itself. Taking value by reference makes &value the address of the caller's variable;
    // a by-value parameter would be gone on return.
    return (vt == VT_BSTR || IsInterfaceType(vt)) ? &value : value;
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
    if (!IsElementType(vt)) {
        return nullptr;
    }
    const std::size_t size = ValueSize(vt);
    // Tested by division because count * size could wrap round and lead to an allocation that is
    // too small.
    if (count > std::numeric_limits<std::size_t>::max() / size) {
        return nullptr;
    }
    auto* block = static_cast<ArrayBlock*>(CoTaskMemAlloc(sizeof(ArrayBlock)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, sizeof *block);
    block->vt = vt;
    SAFEARRAY& desc = block->desc;
    // An empty array keeps a null pvData. No index gets past Locate then, and freeing null does
    // nothing.
    if (count != 0) {
        desc.pvData = CoTaskMemAlloc(count * size);
        if (desc.pvData == nullptr) {
            CoTaskMemFree(block);
            return nullptr;
        }
        // All zero is VT_EMPTY, a null text and a null interface.
        std::memset(desc.pvData, 0, count * size);
    }
    desc.cDims = 1;
    desc.fFeatures = FeaturesOf(vt);
    desc.cbElements = static_cast<ULONG>(size);
    desc.rgsabound[0] = {count, lowerBound};
    return &desc;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    // Any number of dimensions but one is refused with null.
    if (dims != 1 || bounds == nullptr) {
        return nullptr;
    }
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) {
        return S_OK;
    }
    // Tested before anything is released, so a refused array remains whole and can be destroyed
    // after unlocking.
    if (array->cLocks != 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    const VARTYPE vt = TypeOf(array);
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
        ClearElement(vt, ElementAt(array, i));
    }
    CoTaskMemFree(array->pvData);
    CoTaskMemFree(BlockOf(array));
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (copy == nullptr) {
        return E_INVALIDARG;
    }
    *copy = nullptr;
    // A null array copies to a null array and counts as success. A real copy starts with no locks,
    // whatever the source has.
    if (array == nullptr) {
        return S_OK;
    }
    const VARTYPE vt = TypeOf(array);
    const SAFEARRAYBOUND bound = array->rgsabound[0];
    SAFEARRAY* result = SafeArrayCreateVector(vt, bound.lLbound, bound.cElements);
    if (result == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (ULONG i = 0; i < bound.cElements; ++i) {
        if (const HRESULT hr = CopyElement(vt, ElementAt(result, i), ElementAt(array, i));
            FAILED(hr)) {
            // Slots not yet filled are still zero, so destroying the partial array releases just
            // the copies made so far.
            SafeArrayDestroy(result);
            return hr;
        }
    }
    *copy = result;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* element = nullptr;
    if (const HRESULT hr = Locate(array, indices, &element); FAILED(hr)) {
        return hr;
    }
    const VARTYPE vt = TypeOf(array);
    // Null is a value to store for texts and interfaces; for other types it is a missing address
    // to read from.
    if (value == nullptr && !(vt == VT_BSTR || IsInterfaceType(vt))) {
        return E_INVALIDARG;
    }
    // Copy before clearing: the value may be the element itself.
    alignas(VARIANT) unsigned char copy[sizeof(VARIANT)];
    if (const HRESULT hr = CopyElement(vt, copy, ElementSource(vt, value)); FAILED(hr)) {
        return hr;
    }
    // Nothing can fail from here on. The buffer's bytes move into the slot together with what they
    // own, so the buffer must not be cleared afterwards.
    ClearElement(vt, element);
    std::memcpy(element, copy, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* element = nullptr;
    if (const HRESULT hr = Locate(array, indices, &element); FAILED(hr)) {
        return hr;
    }
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    // The caller gets a copy it must release. What value pointed at before is overwritten without
    // being freed.
    return CopyElement(TypeOf(array), value, element);
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cbElements;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lowerBound) {
    if (array == nullptr || lowerBound == nullptr) {
        return E_INVALIDARG;
    }
    if (dim != 1) {
        return DISP_E_BADINDEX;
    }
    *lowerBound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* upperBound) {
    LONG lower = 0;
    // The upper bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty array
    // gives one less than its lower bound, so 0 gives -1.
    if (const HRESULT hr = SafeArrayGetLBound(array, dim, &lower); FAILED(hr)) {
        return hr;
    }
    *upperBound = static_cast<LONG>(std::int64_t{lower} + array->rgsabound[0].cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (array == nullptr || vt == nullptr) {
        return E_INVALIDARG;
    }
    *vt = TypeOf(array);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    // A count that wrapped to zero would let SafeArrayDestroy free an array still in use.
    if (array->cLocks == std::numeric_limits<ULONG>::max()) {
        return E_UNEXPECTED;
    }
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --array->cLocks;
    return S_OK;
}

// The lock taken here keeps the data from being destroyed until the matching
// SafeArrayUnaccessData. An empty array succeeds with a null pointer.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (data == nullptr) {
        return E_INVALIDARG;
    }
    if (const HRESULT hr = SafeArrayLock(array); FAILED(hr)) {
        return hr;
    }
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}
