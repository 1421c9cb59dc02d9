#pragma once

#include "com/result.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tq::serial {

// Events the port hands to its owner, as the serial control's OnComm did.
enum class CommEvent {
    Receive = 2, // one received character
    BreakReceived = 1001,
    FrameError = 1004,
    OverrunError = 1006,
    ReceiveBufferOverflow = 1008,
    ParityError = 1009,
    DeviceLost = 2000, // the device vanished or the far end closed; given once
};

// Result codes of Open(), beside E_ACCESSDENIED (permission denied),
// E_INVALIDARG (no port chosen) and E_UNEXPECTED (already open).
inline constexpr HRESULT kNoSuchPort = HRESULT_FROM_ERRNO(ENOENT);
inline constexpr HRESULT kPortInUse = HRESULT_FROM_ERRNO(EBUSY);

struct PortError {
    HRESULT code = S_OK;
    std::string text; // for a person: what failed and what to do about it
};

// One serial port, driven like the platform's serial control: the owner sets
// the properties, opens the port, writes text, and receives every character,
// in order, on the port's reader thread.
//
// Properties (handler, port, settings, handshaking, modem lines) take effect
// at the next Open(). Write(), FlushInput(), FlushOutput(), IsOpen() and
// DevicePath() may be called from any thread while the reader runs, and from
// the handler.
class SerialPort {
public:
    // Called on the reader thread for every received character (event Receive)
    // and for line conditions (ch is 0 then). No lock of the port is held during
    // the call. It must not call Open(), Close() or a property setter: Close()
    // waits for a call in progress to return.
    using EventHandler = std::function<void(CommEvent event, char ch)>;

    SerialPort();
    ~SerialPort(); // closes the port
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetEventHandler(EventHandler handler);

    // Port number n is the "COMn" of the serial-port list; a device path may
    // be given instead (tests). The one set last is used.
    void SetCommPort(int portNumber);
    void SetDevicePath(std::string path);
    // "baud,parity,data,stop" with parity one of n, e, o, m, s (case-insensitive),
    // data bits 5 to 8, stop bits 1 or 2. E_INVALIDARG leaves the settings as
    // they were.
    HRESULT SetSettings(std::string_view settings);
    void SetXonXoff(bool on);
    void SetRtsEnable(bool on);
    void SetDtrEnable(bool on);

    // Opens the port exclusively (also against other processes). On failure
    // the port stays closed and error, when given, says why.
    HRESULT Open(PortError* error = nullptr);
    // Stops the reader, also while it waits, and closes the device. Safe to
    // call when closed. A write waiting for room returns E_ABORT.
    void Close();
    bool IsOpen() const;

    // Discards pending input, including characters the reader has taken but
    // not yet delivered; a handler call already in progress completes.
    void FlushInput();
    // Discards output not yet sent. On a pseudo-terminal everything written is
    // already with the far end, and nothing is discarded.
    void FlushOutput();

    // Writes all of the text, waiting for room as needed. E_UNEXPECTED when
    // the port is closed; a system error code when the device fails or is gone.
    HRESULT Write(char ch);
    HRESULT Write(std::string_view text);

    // The resolved device path of the open port (empty when closed).
    std::string DevicePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tq::serial
