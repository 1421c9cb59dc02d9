#pragma once

#include "second_device_model/tqrv40data_if.h"

#include <string_view>

namespace tq::rv40data {

class TQController;

// What an amplifier reaches of its owner, a port or a setup file. Called with no lock of the
// amplifier held, and only while the amplifier holds a reference on the owner's counted
// object (so the owner outlives the call).
class AmplifierSink {
public:
    virtual TQController& GetController() = 0;
    // The engine's result: a refusal is the caller's to report.
    virtual HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value) = 0;
    virtual HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) = 0;
    virtual void LogEvent(LONG code, std::string_view text, LONG channel, LONG amp) = 0;
    // The port's interface, or null for an owner that is no port.
    virtual HRESULT GetPort(IPort** port) = 0;
    // A value or transducer text of one of its amplifiers changed (a file is then dirty).
    virtual void SetupChanged() {}

protected:
    ~AmplifierSink() = default;
};

} // namespace tq::rv40data
