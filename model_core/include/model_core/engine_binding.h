#pragma once

// A port object's hold on its port engine, for either family's engine.
//
// How a model uses it: the port object implements the engine's events interface and owns an
// EngineBinding<CZelkaMgrIF, CZelkaMgrIFEvents> made with the engine's factory (the linked
// CreateZelkaPort of the first family, or the one LoadEngineFactory found in the second
// family's library). Create in the port's construction, Attach(this) and Open when the port
// is added, Detach when it is removed or goes; Engine() for every other operation.
//
// The engines promise that Unadvise, called on a thread outside their callbacks, returns
// only once no callback runs on the sink, and that none starts after it: so after Detach no
// callback reaches the port. The engine object stays until the binding goes, so a client
// thread still calling it after Detach meets a closed engine, never a freed one.

#include "com/result.h"
#include "com/types.h"

#include <mutex>

namespace tq::model_core {

template <class EngineInterface, class EngineEvents>
class EngineBinding {
public:
    using Factory = HRESULT (*)(EngineInterface** out);

    explicit EngineBinding(Factory factory) : factory_(factory) {}
    ~EngineBinding() {
        Detach();
        if (engine_ != nullptr) {
            engine_->Release();
        }
    }
    EngineBinding(const EngineBinding&) = delete;
    EngineBinding& operator=(const EngineBinding&) = delete;

    // The factory's engine; its failure is the result (E_FAIL without a factory).
    HRESULT Create() {
        if (factory_ == nullptr) {
            return E_FAIL;
        }
        return engine_ != nullptr ? S_FALSE : factory_(&engine_);
    }
    // Advise; its failure is the result.
    HRESULT Attach(EngineEvents* sink) {
        return engine_ == nullptr ? E_UNEXPECTED : engine_->Advise(sink);
    }
    // Opens the line (the first family's 9600 baud, no parity, 8 data bits, 1 stop bit
    // unless given); refused (E_UNEXPECTED) once Detach began, so a line opened while the
    // port closes never stays open.
    HRESULT Open(SHORT portNumber, LONG baud = 9600, char parity = 'n', LONG dataBits = 8,
                 LONG stopBits = 1) {
        if (engine_ == nullptr) {
            return E_UNEXPECTED;
        }
        std::lock_guard line(lineMutex_);
        {
            std::lock_guard lock(mutex_);
            if (detached_) {
                return E_UNEXPECTED;
            }
        }
        const HRESULT hr = engine_->OpenPort(portNumber, baud, parity, dataBits, stopBits);
        std::lock_guard lock(mutex_);
        open_ = open_ || hr == S_OK;
        return hr;
    }
    bool IsOpen() const {
        std::lock_guard lock(mutex_);
        return open_;
    }
    // Unadvise, then ClosePort when the line opened; once. A line being opened meanwhile is
    // open before this goes on, and closed here.
    void Detach() {
        {
            std::lock_guard lock(mutex_);
            if (detached_) {
                return;
            }
            detached_ = true;
        }
        std::lock_guard line(lineMutex_);
        if (engine_ != nullptr) {
            engine_->Unadvise();
            if (IsOpen()) {
                engine_->ClosePort();
            }
        }
    }

    // The engine, or null before Create.
    EngineInterface* Engine() const { return engine_; }

private:
    const Factory factory_;
    EngineInterface* engine_ = nullptr;
    std::mutex lineMutex_; // held while the line opens or closes
    mutable std::mutex mutex_;
    bool open_ = false;
    bool detached_ = false;
};

} // namespace tq::model_core
