#pragma once

// The port engine of the second amplifier family (sixteen channels), as its clients (the
// second device object model) see it: one engine per serial port, created by the library's
// CreateZelkaPort, driven through CZelkaMgrIF, reporting through the client's
// CZelkaMgrIFEvents. The names are those of the first family's engine in a namespace of
// their own, so that one client can include both headers.

#include "com/bstr.h"
#include "com/result.h"
#include "com/types.h"
#include "com/variant.h"
#include "second_serial_link/rv40_records.h"

namespace tq::rv40 {

// The client's receiver of engine results. Callbacks come on the engine's worker thread
// (908 caught in an operation, 909 from StartLog or Release and 912 on the calling thread),
// never with an engine lock held: a callback may call any operation of the engine. Text
// arguments are lent for the call. There is never a callback for amplifier -2: a broadcast
// completes per amplifier.
//
// Lifetime: the engine holds the sink from Advise until Unadvise (or the next Advise)
// returns. Called on a thread that is not inside one of this engine's callbacks, Unadvise
// returns only once no callback is running on the sink, so the sink may be freed as soon as
// it returns. Called from inside a callback it does not wait; no further callback starts.
class CZelkaMgrIFEvents {
public:
    virtual ~CZelkaMgrIFEvents() = default;
    virtual HRESULT ProbeCompleted() = 0;
    virtual HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) = 0;
    virtual HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) = 0;
    virtual HRESULT ErrorReported(LONG amp, LONG code, BSTR text) = 0;
    // The two overload masks of an answered all-overload poll.
    virtual HRESULT AllOverload(LONG amp, LONG firstMask, LONG secondMask) = 0;
    virtual HRESULT DeviceStatus(LONG amp, LONG status) = 0;
};

// One port engine. Amplifiers are numbered 1.. in chain order (-2: every amplifier of the
// port, for SendCommand and GetQueryAnswers); channel 0 is the amplifier, 1 to 16 its
// internal channels, -1 all of them. The operations on amplifiers work while the port runs
// (discovery done). Records handed out are the caller's to free. A null out-pointer gives
// E_POINTER; a keyword other than letters, digits and underscores (two parts joined by a
// colon at most) gives E_INVALIDARG, and nothing is queued. A broadcast while no amplifier
// is online gives E_FAIL: none would ever take it.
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
    virtual HRESULT GetConfiguration(LONG amp, tConfiguration** out) = 0;
    virtual HRESULT GetAmplifiers(LONG* count, tAmplifierInfo** out) = 0;
    // The block holds kQueryAnswerBlockRecords records.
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

// The library libTQRv40Comm exports one function, "CreateZelkaPort" (no decoration), of this
// type: it creates one engine (port closed, state idle); E_FAIL leaves out untouched. The
// first family's library exports a function of the same name, so a client of both loads
// this one with dlopen and looks the function up with dlsym.
using CreateZelkaPortFunction = HRESULT (*)(CZelkaMgrIF** out);
inline constexpr const char* kCreateZelkaPortSymbol = "CreateZelkaPort";
inline constexpr const char* kLibraryName = "libTQRv40Comm.so";

} // namespace tq::rv40
