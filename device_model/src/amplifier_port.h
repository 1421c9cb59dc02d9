#pragma once

// The seam between an amplifier and the port that found it.
//
// Amplifier -> port: AmplifierPort, implemented by the port object, through
// which an amplifier (and its channels, transducers, aux filters and
// parameters) sends set commands and queries, switches monitoring and writes
// to the message log. Tests put a recording fake behind it.
//
// Port -> amplifier: the public "port side" members of CAmplifier
// (amplifier.h): AttachPort / DetachPort, SetIdentity, ApplyConfiguration,
// ApplySetAcknowledge, ApplyQueryAnswers, ApplyPeakLevels,
// ApplyMeasurementStatus, FireAllParametersChanged.
//
// Locks: every amplifier has one lock for itself and everything inside it.
// Amplifiers call every member but Log with that lock held (so that an
// acknowledgement cannot overtake the state change of the parameter it is
// for, and a port cannot go while a command is on its way); an
// implementation must not wait there for a lock that the port holds while it
// calls into an amplifier. Log is called without the amplifier's lock, and
// only from within the port side of CAmplifier, while the port is calling.
// The port calls the port side of CAmplifier holding no lock of its own that
// these members need; events to clients are fired without any amplifier lock.

#include "device_model/tqzelkad_if.h"

#include "com/bstr.h"
#include "com/result.h"
#include "com/types.h"
#include "com/variant.h"

#include <string_view>

namespace tq::device_model {

class AmplifierPort {
public:
    // Engine SendCommand(amp, channel, keyword, value, extra): the value as
    // it goes on the wire (booleans already "O"/"OF"); extra may be null.
    // The engine's result comes back.
    virtual HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value,
                                BSTR extra) = 0;
    // Engine SendQuery(amp, channel, keyword).
    virtual HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) = 0;
    // Engine EnableMonitoring / DisableMonitoring of one amplifier.
    virtual HRESULT EnableMonitoring(LONG amp) = 0;
    virtual HRESULT DisableMonitoring(LONG amp) = 0;

    // The port's own monitoring switch (IPort Monitoring get and put).
    virtual bool IsMonitoring() = 0;
    virtual HRESULT SetMonitoring(bool on) = 0;
    // The port's IPort, counted for the caller.
    virtual HRESULT GetPort(IPort** port) = 0;
    // One message log row for this port: amplifier, channel, error number, text.
    virtual void Log(LONG amp, LONG channel, LONG code, std::string_view text) = 0;

protected:
    ~AmplifierPort() = default;
};

} // namespace tq::device_model
