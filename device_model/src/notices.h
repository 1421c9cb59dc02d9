#pragma once

#include "parameter_sink.h"

#include "com/ptr.h"

#include <utility>
#include <vector>

namespace tq::device_model {

// ParameterChanged events gathered under the model lock and fired after it
// is let go, so that no client code runs while the lock is held.
class Notices {
public:
    void Add(IParameterSink* sink, LONG dispid) { items_.emplace_back(sink, dispid); }
    bool empty() const { return items_.empty(); }

    // Fires them in order; the first failure ends the firing and is the result.
    HRESULT Fire() {
        std::vector<std::pair<ComPtr<IParameterSink>, LONG>> items = std::move(items_);
        items_.clear();
        for (auto& [sink, dispid] : items) {
            HRESULT hr = sink->NotifyParameterChanged(dispid);
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }

private:
    std::vector<std::pair<ComPtr<IParameterSink>, LONG>> items_;
};

} // namespace tq::device_model
