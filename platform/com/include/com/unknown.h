#pragma once

#include "com/guid.h"
#include "com/result.h"
#include "com/types.h"

// The root of every interface. Objects are destroyed through Release only,
// never through an interface pointer.
struct IUnknown {
    static constexpr IID iid = MakeGuid("00000000-0000-0000-C000-000000000046");
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;
// The automation interface is declared with the object templates; variants
// only need its identity (it derives from IUnknown, at the same address).
inline constexpr IID IID_IDispatch = MakeGuid("00020400-0000-0000-C000-000000000046");
struct IDispatch;
