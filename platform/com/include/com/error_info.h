#pragma once

#include "com/bstr.h"
#include "com/export.h"
#include "com/guid.h"
#include "com/result.h"
#include "com/unknown.h"

#include <string_view>

struct IErrorInfo : IUnknown {
    static constexpr IID iid = MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID iid = MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::iid;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::iid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;

// A new, empty error object (it also answers IErrorInfo).
TQ_COM_API HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// The calling thread's error information; reserved must be 0. Setting null clears it.
TQ_COM_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Takes the calling thread's error information (and clears it); S_FALSE and a
// null pointer when there is none.
TQ_COM_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out);

// Sets the thread's error information (description and source as given, the
// interface, help context 0, no help file) and returns hr, or
// DISP_E_EXCEPTION when hr is 0.
TQ_COM_API HRESULT ReportError(HRESULT hr, std::string_view description, REFIID iid,
                               std::string_view source = {});
