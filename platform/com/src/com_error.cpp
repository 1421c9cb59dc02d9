/*
 * Carries failed result codes as C++ exceptions and turns exceptions back into result codes at an
 * interface boundary. ThrowIfFailed raises a ComError, with the callee's error information when
 * the callee vouches for it, and ResultOfCurrentException puts that information back on the thread
 * for the next caller.
 */
#include "com/com_error.h"
#include "com/bstr.h"

#include <new>
#include <utility>

namespace {

std::string InfoText(const ComPtr<IErrorInfo>& info, HRESULT (IErrorInfo::*getter)(BSTR*)) {
    if (!info) {
        return {};
    }
    Bstr text;
    if (FAILED(((*info).*getter)(text.put()))) {
        return {};
    }
    return text.utf8();
}

} // namespace

ComError::ComError(HRESULT hr, ComPtr<IErrorInfo> info) : hr_(hr), info_(std::move(info)) {
    // Reads info_, which the initializer list has already set; without a description the text
    // comes from the code.
    what_ = description();
    if (what_.empty()) {
        what_ = ResultText(hr_);
    }
}

ComError ComError::fromCall(HRESULT hr, IUnknown* callee, REFIID iid) {
    // Error information left on the thread by someone else must not be taken
    // for the callee's: only a callee that says it sets it is believed.
    const auto support = ComPtr<ISupportErrorInfo>::query(callee);
    // The exact comparison matters: S_FALSE is a success code but does not confirm support.
    if (support && support->InterfaceSupportsErrorInfo(iid) == S_OK) {
        ComPtr<IErrorInfo> info;
        if (GetErrorInfo(0, info.put()) == S_OK) {
            return ComError(hr, std::move(info));
        }
    }
    return ComError(hr);
}

std::string ComError::description() const {
    return InfoText(info_, &IErrorInfo::GetDescription);
}

std::string ComError::source() const {
    return InfoText(info_, &IErrorInfo::GetSource);
}

HRESULT ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) {
        throw ComError(hr);
    }
    // Returned so that callers can still tell S_FALSE from S_OK.
    return hr;
}

HRESULT ThrowIfFailed(HRESULT hr, IUnknown* callee, REFIID iid) {
    if (FAILED(hr)) {
        throw ComError::fromCall(hr, callee, iid);
    }
    return hr;
}

// Must be called from inside a catch handler, since rethrowing with no current exception ends the
// program.
HRESULT ResultOfCurrentException() noexcept {
    try {
        throw;
    } catch (const ComError& e) {
        if (e.errorInfo()) {
            SetErrorInfo(0, e.errorInfo().get());
        }
        return e.hr();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
