/*
 * Stands between an engine and the target of its callbacks. Each callback runs through Pass, which
 * counts it while it is inside the target and drops it once Detach has begun; Detach waits for
 * that count to fall before it unregisters and closes the line. Create must come first, as Attach
 * and Open refuse to work without an engine. mutex_ guards the flags and the count and is not held
 * during calls to the engine or the target.
 */
#include "engine_binding.h"

#include "com/taskmem.h"

namespace tq::device_model {

namespace {

// Callbacks of bindings running on this thread, so that a port closed from inside one of
// its own callbacks does not wait for itself.
thread_local const EngineBinding* tlInside = nullptr;

} // namespace

EngineBinding::~EngineBinding() {
    Detach();
    if (engine_ != nullptr) {
        engine_->Release();
    }
}

HRESULT EngineBinding::Create() {
    return factory_(&engine_);
}

HRESULT EngineBinding::Attach() {
    return engine_ == nullptr ? E_UNEXPECTED : engine_->Advise(this);
}

HRESULT EngineBinding::Open(SHORT portNumber) {
    if (engine_ == nullptr) {
        return E_UNEXPECTED;
    }
    std::lock_guard line(lineMutex_);
    {
        // mutex_ is let go before OpenPort so that callbacks still pass while the line opens;
        // lineMutex_ alone keeps Detach from closing in between.
        std::lock_guard lock(mutex_);
        if (detached_) {
            return E_UNEXPECTED;
        }
    }
    const HRESULT hr = engine_->OpenPort(portNumber, 9600, 'n', 8, 1);
    std::lock_guard lock(mutex_);
    // A failed second attempt does not clear the flag of a line that opened earlier, or Detach
    // would leave that line open.
    open_ = open_ || hr == S_OK;
    return hr;
}

bool EngineBinding::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void EngineBinding::Detach() {
    {
        std::unique_lock lock(mutex_);
        if (detached_) {
            return;
        }
        detached_ = true;
        // A Detach made from inside a callback leaves that one call out of the wait: with running_
        // at 1 it goes on, where another thread waits for 0.
        const int own = tlInside == this ? 1 : 0;
        idle_.wait(lock, [&] { return running_ <= own; });
    }
    // A line being opened meanwhile is open before this goes on, and is closed here.
    std::lock_guard line(lineMutex_);
    if (engine_ != nullptr) {
        engine_->Unadvise();
        if (IsOpen()) {
            engine_->ClosePort();
        }
    }
}

template <class F>
HRESULT EngineBinding::Pass(F&& call) {
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            return S_OK;
        }
        ++running_;
    }
    // Saved and put back rather than cleared, so a callback of another binding nested on this
    // thread does not hide the outer one.
    const EngineBinding* outer = tlInside;
    tlInside = this;
    const HRESULT hr = call();
    tlInside = outer;
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    idle_.notify_all();
    return hr;
}

HRESULT EngineBinding::ProbeCompleted() {
    return Pass([&] { return target_.ProbeCompleted(); });
}

HRESULT EngineBinding::CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return Pass([&] { return target_.CommandCompleted(amp, channel, keyword, ok); });
}

HRESULT EngineBinding::QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return Pass([&] { return target_.QueryCompleted(amp, channel, keyword, ok); });
}

HRESULT EngineBinding::ErrorReported(LONG amp, LONG code, BSTR text) {
    return Pass([&] { return target_.ErrorReported(amp, code, text); });
}

HRESULT EngineBinding::MeasurementStatus(LONG amp, LONG channel, LONG status) {
    return Pass([&] { return target_.MeasurementStatus(amp, channel, status); });
}

HRESULT EngineBinding::DeviceStatus(LONG amp, LONG status) {
    return Pass([&] { return target_.DeviceStatus(amp, status); });
}

HRESULT EngineBinding::PeakLevels(LONG count, zelka::tPeakLevel* records) {
    // Pass gives S_OK for a dropped call too, so only this flag tells whether the target took over
    // the records.
    bool passed = false;
    const HRESULT hr = Pass([&] {
        passed = true;
        return target_.PeakLevels(count, records);
    });
    // The block is the receiver's also when the port no longer listens.
    if (!passed) {
        CoTaskMemFree(records);
    }
    return hr;
}

} // namespace tq::device_model
