#pragma once

#include "serial_link/zelka_mgr_if.h"

#include <condition_variable>
#include <mutex>

namespace tq::device_model {

// The port's hold on its engine: creates it, registers for its callbacks, opens the line
// and takes it all down again. The engine's callbacks pass through to the port (`target`)
// until Detach; Detach waits for a callback running on another thread to return, so after
// it no callback reaches the port. The engine object itself stays until the binding goes,
// so a client thread still calling it after Detach meets a closed engine, never a freed
// one. Callbacks run on the engine's worker thread: the target must answer them without
// waiting for a client thread.
class EngineBinding final : public zelka::CZelkaMgrIFEvents {
public:
    using Factory = HRESULT (*)(zelka::CZelkaMgrIF** out);

    explicit EngineBinding(zelka::CZelkaMgrIFEvents& target, Factory factory = &CreateZelkaPort)
        : target_(target), factory_(factory) {}
    ~EngineBinding() override;
    EngineBinding(const EngineBinding&) = delete;
    EngineBinding& operator=(const EngineBinding&) = delete;

    // The factory (CreateZelkaPort); its failure is the result.
    HRESULT Create();
    // Advise; its failure is the result.
    HRESULT Attach();
    // Opens the line at 9600 baud, no parity, 8 data bits, 1 stop bit; refused (E_UNEXPECTED)
    // once Detach began, so a line opened while the port closes never stays open.
    HRESULT Open(SHORT portNumber);
    bool IsOpen() const;
    // Stops the callbacks, then Unadvise and ClosePort; the destructor Releases.
    void Detach();

    // The engine, or null before Create.
    zelka::CZelkaMgrIF* Engine() const { return engine_; }

    HRESULT ProbeCompleted() override;
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override;
    HRESULT MeasurementStatus(LONG amp, LONG channel, LONG status) override;
    HRESULT DeviceStatus(LONG amp, LONG status) override;
    HRESULT PeakLevels(LONG count, zelka::tPeakLevel* records) override;

private:
    template <class F>
    HRESULT Pass(F&& call);

    zelka::CZelkaMgrIFEvents& target_;
    const Factory factory_;
    zelka::CZelkaMgrIF* engine_ = nullptr;
    std::mutex lineMutex_; // held while the line opens or closes
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = false;
    bool detached_ = false;
    int running_ = 0; // callbacks inside the target now
};

} // namespace tq::device_model
