#pragma once

// Calls into an object model from a program: a failing call becomes a thrown ComError with
// the callee's error text, and an event handler turns such an error back into its result.

#include "com/com_error.h"
#include "com/ptr.h"

#include <utility>

namespace tq::program_core {

// Calls a member of the object model: a failure is thrown as ComError with the callee's text.
template <class T>
void Check(const ComPtr<T>& callee, HRESULT hr) {
    ThrowIfFailed(hr, callee.get(), uuidof<T>());
}

// An event handler's work: a failing call of the model ends it, unreported, and is its result.
template <class F>
HRESULT SinkWork(F&& work) {
    try {
        return std::forward<F>(work)();
    } catch (const ComError& error) {
        return error.hr();
    }
}

} // namespace tq::program_core
