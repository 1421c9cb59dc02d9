#pragma once

// The port engine of the first amplifier family, as its clients (the device object model)
// see it: one engine per serial port, created by CreateZelkaPort, driven through
// CZelkaMgrIF, reporting through the client's CZelkaMgrIFEvents.

#include "com/bstr.h"
#include "com/result.h"
#include "com/types.h"
#include "com/variant.h"
#include "serial_link/zelka_records.h"

namespace tq::zelka {

// The client's receiver of engine results. Callbacks come on the engine's worker thread
// (908 caught in an operation, 909 from StartLog or Release and 912 on the calling thread),
// never with an engine lock held: a callback may call any operation of the engine. Text
// arguments are lent for the call; the PeakLevels block becomes the receiver's
// (CoTaskMemFree).
//
// Lifetime: the engine holds the sink from Advise until Unadvise (or the next Advise)
// returns. Called on a thread that is not inside one of this engine's callbacks, Unadvise
// returns only once no callback is running on the sink, so the sink may be freed as soon as
// it returns. Called from inside a callback it does not wait (the callback under way ends
// when it returns); no further callback starts.
class CZelkaMgrIFEvents {
public:
    virtual ~CZelkaMgrIFEvents() = default;
    virtual HRESULT ProbeCompleted() = 0;
    virtual HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) = 0;
    virtual HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) = 0;
    virtual HRESULT ErrorReported(LONG amp, LONG code, BSTR text) = 0;
    virtual HRESULT MeasurementStatus(LONG amp, LONG channel, LONG status) = 0;
    virtual HRESULT DeviceStatus(LONG amp, LONG status) = 0;
    virtual HRESULT PeakLevels(LONG count, tPeakLevel* records) = 0;
};

// One port engine. Amplifiers are numbered 1.. in chain order; channel 0 is the amplifier,
// 1 to 4 its internal channels. Records handed out are the caller's to free. A null
// out-pointer gives E_POINTER; a keyword other than letters, digits and underscores (two
// parts joined by a colon at most, as in "TRA:ID") gives E_INVALIDARG, and nothing is queued.
class CZelkaMgrIF {
public:
    virtual HRESULT StartLog() = 0;
    virtual HRESULT StopLog() = 0;
    virtual HRESULT Advise(CZelkaMgrIFEvents* sink) = 0;
    virtual HRESULT Unadvise() = 0;
    virtual HRESULT PowerOn(SHORT count) = 0;
    virtual HRESULT PowerOff() = 0;
    // Destroys the engine (an open port is closed first).
    virtual HRESULT Release() = 0;
    virtual HRESULT OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) = 0;
    virtual HRESULT ClosePort() = 0;
    virtual HRESULT Probe() = 0;
    virtual HRESULT DownloadTedsTemplates(LONG amp) = 0;
    virtual HRESULT DisableMonitoring(LONG amp) = 0;
    virtual HRESULT EnableMonitoring(LONG amp) = 0;
    virtual HRESULT StartMonitoring() = 0;
    virtual HRESULT StopMonitoring() = 0;
    virtual HRESULT GetConfiguration(LONG amp, tConfiguration** out) = 0;
    virtual HRESULT GetAmplifiers(LONG* count, tAmplifierInfo** out) = 0;
    virtual HRESULT GetQueryAnswers(LONG amp, LONG* count, tQueryAnswer** out) = 0;
    virtual HRESULT GetAmplifierCount(LONG* count) = 0;
    virtual HRESULT IsAmplifierOnline(LONG amp, LONG* online) = 0;
    virtual HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) = 0;
    virtual HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value,
                                BSTR extra) = 0;

protected:
    // Release, never delete, ends an engine.
    virtual ~CZelkaMgrIF() = default;
};

} // namespace tq::zelka

// The library's only export: creates one engine (port closed, state idle). E_FAIL leaves out
// untouched.
extern "C" __attribute__((visibility("default"))) HRESULT
CreateZelkaPort(tq::zelka::CZelkaMgrIF** out);
