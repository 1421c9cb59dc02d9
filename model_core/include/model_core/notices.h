#pragma once

// Events gathered while a model's lock is held and fired once it is let go, so that no
// client code runs under the lock.
//
// How a model uses it: name its notice type once,
//   using Notices = tq::model_core::Notices<IParameterSink,
//   &IParameterSink::NotifyParameterChanged>;
// and run a member's body with RunLocked(lock, [&](Notices& notices) { ...; notices.Add(sink,
// dispid); ... }): the body runs under the lock (an exception becomes its result), the
// notices fire in order after it, also when the body failed after gathering them.

#include "com/com_error.h"
#include "com/ptr.h"
#include "com/result.h"
#include "com/types.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tq::model_core {

template <class Sink, HRESULT (Sink::*Notify)(LONG)>
class Notices {
public:
    void Add(Sink* sink, LONG id) { items_.emplace_back(sink, id); }
    bool empty() const { return items_.empty(); }

    // Fires them in order; the first failure ends the firing and is the result.
    HRESULT Fire() {
        std::vector<std::pair<ComPtr<Sink>, LONG>> items = std::move(items_);
        items_.clear();
        for (auto& [sink, id] : items) {
            if (const HRESULT hr = (sink.get()->*Notify)(id); FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }

private:
    std::vector<std::pair<ComPtr<Sink>, LONG>> items_;
};

// Runs body(notices) under lock and fires the notices after it; the body's failure wins
// over the firing's.
template <class NoticesType, class Lock, class F>
HRESULT RunLocked(Lock& lock, F&& body) {
    NoticesType notices;
    const HRESULT hr = GuardComMethod([&] {
        std::lock_guard guard(lock);
        return body(notices);
    });
    const HRESULT fired = notices.Fire();
    if (FAILED(hr)) {
        return hr;
    }
    return FAILED(fired) ? fired : hr;
}

} // namespace tq::model_core
