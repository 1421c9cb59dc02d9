/*
 * Carries the details of a failure from callee to caller through one slot per thread. ReportError
 * fills a new error object through ICreateErrorInfo and stores it with SetErrorInfo; GetErrorInfo
 * hands it over and empties the slot, so each stored error is fetched at most once.
 */
#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <new>
#include <string>

namespace {

// The error object: written once through ICreateErrorInfo by the callee, read
// through IErrorInfo by the caller.
class ErrorObject : public IErrorInfo, public ICreateErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<IErrorInfo, ICreateErrorInfo>;

    HRESULT GetGUID(GUID* guid) override {
        if (guid == nullptr) {
            return E_INVALIDARG;
        }
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Give(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Give(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Give(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (helpContext == nullptr) {
            return E_INVALIDARG;
        }
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return Take(source, source_); }
    HRESULT SetDescription(LPOLESTR description) override {
        return Take(description, description_);
    }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return Take(helpFile, helpFile_); }
    HRESULT SetHelpContext(DWORD helpContext) override {
        helpContext_ = helpContext;
        return S_OK;
    }

protected:
    ~ErrorObject() = default;

private:
    // An unset text is handed out as a null BSTR.
    static HRESULT Give(const std::u16string& text, BSTR* out) {
        // Each non-empty text is copied into a new BSTR that the caller frees. The output is
        // nulled first, so it holds no stale pointer when the allocation fails.
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        *out = nullptr;
        if (text.empty()) {
            return S_OK;
        }
        *out = SysAllocStringView(text);
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    // Null text empties the field. Running out of memory becomes a result code, because an
    // exception must not leave an interface method.
    static HRESULT Take(LPOLESTR text, std::u16string& field) {
        try {
            field = text == nullptr ? std::u16string() : std::u16string(text);
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    GUID guid_{};
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    DWORD helpContext_ = 0;
};

// Holds a reference of its own, released when it is replaced or when the thread ends.
thread_local ComPtr<IErrorInfo> t_errorInfo;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    return tq::com::ComObject<ErrorObject>::Create(IID_ICreateErrorInfo,
                                                   reinterpret_cast<void**>(out));
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    // Releases the previous error; a null info just clears the slot.
    t_errorInfo = info;
    return S_OK;
}

// The slot's reference passes to the caller, who has to release it. An empty slot gives S_FALSE,
// which is a success code, so callers must compare with S_OK.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out) {
    if (out == nullptr || reserved != 0) {
        return E_INVALIDARG;
    }
    *out = t_errorInfo.detach();
    return *out == nullptr ? S_FALSE : S_OK;
}

// Returns the code to pass on: 0 becomes DISP_E_EXCEPTION, so a reported error does not look like
// S_OK, and other codes come back unchanged. Running out of memory loses the description but not
// the code.
HRESULT ReportError(HRESULT hr, std::string_view description, REFIID iid, std::string_view source) {
    const HRESULT result = hr == 0 ? DISP_E_EXCEPTION : hr;
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) {
        return result;
    }
    try {
        // Both conversions can throw, so they come before the first setter. The setters read up to
        // the first zero character.
        std::u16string text = Utf16FromUtf8(description);
        std::u16string from = Utf16FromUtf8(source);
        create->SetGUID(iid);
        create->SetDescription(text.data());
        create->SetSource(from.data());
        create->SetHelpFile(nullptr);
        create->SetHelpContext(0);
    } catch (const std::bad_alloc&) {
        return result;
    }
    // The queried pointer is a temporary that ends with this statement; the slot keeps the object
    // alive from then on.
    SetErrorInfo(0, ComPtr<IErrorInfo>::query(create.get()).get());
    return result;
}
