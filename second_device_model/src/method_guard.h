#pragma once

// How every interface method of the server reports failure: a null out pointer gives
// E_POINTER before any work; the body raises, and nothing it raises leaves the method. A
// failure with one of the model's texts returns E_FAIL (or the code it names) with the text;
// a failure that carries a result code (a call into the platform, the message log, an XML
// document) returns that code with its description. The error information names the
// failing method as its source ("PutValue", "TQController.GetPort") and its interface.

#include "com/guid.h"
#include "com/result.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace tq::rv40data {

class ModelError : public std::exception {
public:
    explicit ModelError(std::string text, HRESULT hr = E_FAIL) : text_(std::move(text)), hr_(hr) {}
    HRESULT hr() const noexcept { return hr_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
    HRESULT hr_;
};

// The method a failure is reported for.
struct MethodName {
    const char* source;
    const IID& iid;
};

// The result of the exception being handled, with the thread's error information set for
// method. Call it only inside a handler.
HRESULT ReportCurrentFailure(const MethodName& method) noexcept;

// True when any of the out pointers is null.
template <class... P>
bool AnyNull(P*... out) noexcept {
    return ((out == nullptr) || ...);
}

template <class F>
HRESULT RunMethod(const MethodName& method, F&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(std::forward<F>(body)())>) {
            std::forward<F>(body)();
            return S_OK;
        } else {
            return std::forward<F>(body)();
        }
    } catch (...) {
        return ReportCurrentFailure(method);
    }
}

} // namespace tq::rv40data
