#pragma once

#include "com/error_info.h"
#include "com/export.h"
#include "com/ptr.h"
#include "com/result.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// A failed call as an exception: its result code and, when the callee gave
// any, its error information.
class TQ_COM_API ComError : public std::exception {
public:
    explicit ComError(HRESULT hr, ComPtr<IErrorInfo> info = nullptr);

    // The error of a failed call to callee's interface iid: takes the thread's
    // error information only when the callee says it supports it for iid.
    static ComError fromCall(HRESULT hr, IUnknown* callee, REFIID iid);

    HRESULT hr() const noexcept { return hr_; }
    const ComPtr<IErrorInfo>& errorInfo() const noexcept { return info_; }
    // The error object's texts (UTF-8); empty without error information.
    std::string description() const;
    std::string source() const;
    // The description, or the standard text of the code when there is none.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    HRESULT hr_;
    ComPtr<IErrorInfo> info_;
    std::string what_;
};

// Throws ComError(hr) for a failure; returns hr otherwise.
TQ_COM_API HRESULT ThrowIfFailed(HRESULT hr);
// Throws ComError::fromCall(hr, callee, iid) for a failure; returns hr otherwise.
TQ_COM_API HRESULT ThrowIfFailed(HRESULT hr, IUnknown* callee, REFIID iid);

// The result code of the exception being handled, for the catch (...) of a
// method that turns everything it raises into its result: a ComError gives its
// code (its error information set again on the thread), std::bad_alloc
// E_OUTOFMEMORY, anything else E_UNEXPECTED. Call it only inside a handler.
TQ_COM_API HRESULT ResultOfCurrentException() noexcept;

// Runs the body of an interface method so that nothing escapes it: the body's
// result (S_OK for a void body), or what it raised as ResultOfCurrentException
// gives it.
//
//     HRESULT CPort::Probe(VARIANT_BOOL wait) {
//         return GuardComMethod([&] { ThrowIfFailed(link_->Probe(wait)); });
//     }
template <class F>
HRESULT GuardComMethod(F&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(std::forward<F>(body)())>) {
            std::forward<F>(body)();
            return S_OK;
        } else {
            return std::forward<F>(body)();
        }
    } catch (...) {
        return ResultOfCurrentException();
    }
}
