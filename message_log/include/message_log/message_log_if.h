#pragma once

// The message log server's interface, for the components that write to the log.

#include "com/bstr.h"
#include "com/guid.h"
#include "com/unknown.h"

// A list of communication events in a tool window, one row per event.
struct IMessageLog : IUnknown {
    static constexpr IID iid = MakeGuid("02CB630C-0A4D-4C33-A3F2-5B0CA53FEE49");
    // Shows the window in front of the others.
    virtual HRESULT MakeVisible() = 0;
    // Appends a row stamped with the time of the call; amp or chan -1 stands for all of them.
    // Callable from any thread.
    virtual HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) = 0;

protected:
    ~IMessageLog() = default;
};

inline constexpr IID IID_IMessageLog = IMessageLog::iid;
inline constexpr CLSID CLSID_MessageLog = MakeGuid("C13256F1-4DAF-4A1B-89D2-60551C02B018");
inline constexpr GUID LIBID_TQMESSAGELOGLib = MakeGuid("F01DCDC5-9A1B-4922-BFA1-B73FAC19ACCC");

inline constexpr const char* kMessageLogProgId = "TQMessageLog.MessageLog.1";
inline constexpr const char* kMessageLogVersionIndependentProgId = "TQMessageLog.MessageLog";
