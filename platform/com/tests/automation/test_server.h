/*
 * Shares one interface and one set of identifiers between the server and its callers, so a class
 * can be requested by CLSID and used through IWidget.
 */
#pragma once

// The identities of the test server library's classes.

#include "com/dispatch.h"

struct IWidget : IDispatch {
    static constexpr IID iid = MakeGuid("3E0C8F61-2A5B-4D97-B1E4-7C9A0D2F6E18");
    virtual HRESULT get_Number(LONG* number) = 0;

protected:
    ~IWidget() = default;
};

inline constexpr CLSID kWidgetClsid = MakeGuid("5D2A9C04-7E31-4B6F-9A82-C1E0F3B7D465");
inline constexpr CLSID kGadgetClsid = MakeGuid("A7F3E1B9-0C4D-4E28-B6A5-93D1C2E8F074");
inline constexpr GUID kTestLibid = MakeGuid("E4B19D7A-5C62-4F03-8D1E-2A7B6C9F0135");
