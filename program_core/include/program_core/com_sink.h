#pragma once

// An event sink embedded in a program object (an item, or a document's one sink on the
// model's root). It counts no references: it lives exactly as long as its owner, which
// unadvises every connection before it goes. The object model calls it on its worker
// threads; the sink only queues the event for the user-interface thread, where it is dropped
// when the sink was unadvised in the meantime. A worker never waits on that thread.

#include "window_classes/event_dispatcher.h"

#include "com/com_error.h"
#include "com/connection_point.h"
#include "com/ptr.h"

#include <functional>
#include <utility>
#include <vector>

namespace tq::program_core {

template <class I>
class CComSink : public I {
public:
    CComSink() = default;
    CComSink(const CComSink&) = delete;
    CComSink& operator=(const CComSink&) = delete;
    virtual ~CComSink() { Unadvise(); }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == uuidof<I>()) {
            *out = static_cast<I*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    // Connects the sink to source's connection point for I; throws ComError on failure. The
    // first connection also opens the sink's gate on the dispatcher.
    void Advise(IUnknown* source, window_classes::UiEventDispatcher& dispatcher) {
        if (gate_ == 0) {
            dispatcher_ = &dispatcher;
            gate_ = dispatcher.Advise();
        }
        auto container = ComPtr<IConnectionPointContainer>::query(source);
        if (!container) {
            throw ComError(E_NOINTERFACE);
        }
        Connection connection;
        ThrowIfFailed(container->FindConnectionPoint(uuidof<I>(), connection.point.put()));
        ThrowIfFailed(connection.point->Advise(static_cast<I*>(this), &connection.cookie));
        connections_.push_back(std::move(connection));
    }

    // Closes the gate (queued events are dropped), then unadvises each connection.
    void Unadvise() {
        if (gate_ != 0) {
            dispatcher_->Unadvise(gate_);
        }
        for (Connection& connection : connections_) {
            if (connection.cookie != 0) {
                connection.point->Unadvise(connection.cookie);
                connection.cookie = 0;
            }
        }
        connections_.clear();
    }

    std::size_t ConnectionCount() const { return connections_.size(); }

protected:
    // Queues an event for the user-interface thread; the model gets S_OK at once.
    HRESULT Post(std::function<void()> event) {
        if (gate_ != 0) {
            dispatcher_->Post(gate_, std::move(event));
        }
        return S_OK;
    }

private:
    struct Connection {
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
    };
    std::vector<Connection> connections_;
    // Set before the first connection exists and never changed, so worker threads read them
    // without a lock.
    window_classes::UiEventDispatcher* dispatcher_ = nullptr;
    window_classes::UiEventDispatcher::Cookie gate_ = 0;
};

} // namespace tq::program_core
