#pragma once

#include "com/export.h"
#include "com/result.h"
#include "com/types.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// Array descriptor. Only one-dimensional arrays are made here; the element
// type is kept with the descriptor (SafeArrayGetVartype).
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// Element types: VT_VARIANT, VT_BSTR, VT_UNKNOWN, VT_DISPATCH, VT_BOOL, VT_I1,
// VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4, VT_R8, VT_ERROR.
// A zero-element array is valid. Null for an unsupported type or dimension count.
TQ_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
TQ_COM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
TQ_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
TQ_COM_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// value points to the element for most types; for VT_BSTR, VT_UNKNOWN and
// VT_DISPATCH it is the text or the interface itself. The element is copied.
TQ_COM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// Copies the element out; the caller owns the copy (for VT_VARIANT the
// destination is overwritten, not cleared).
TQ_COM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);

TQ_COM_API UINT SafeArrayGetDim(SAFEARRAY* array);
TQ_COM_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
TQ_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lowerBound);
TQ_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* upperBound);
TQ_COM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

TQ_COM_API HRESULT SafeArrayLock(SAFEARRAY* array);
TQ_COM_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
TQ_COM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
TQ_COM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
