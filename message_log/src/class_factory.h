#pragma once

#include "com/unknown.h"

namespace message_log {

// The class object's interface, laid out as clients call it.
struct IClassFactory : IUnknown {
    static constexpr IID iid = MakeGuid("00000001-0000-0000-C000-000000000046");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

} // namespace message_log
