#pragma once

#include "com/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tq::serial {

// Events the port hands to its owner, as the serial control's OnComm did.
enum class CommEvent {
    Receive = 2,         // one received character
    BreakReceived = 1001,
    FrameError = 1004,
    OverrunError = 1006,
    ReceiveBufferOverflow = 1008,
    ParityError = 1009,
    DeviceLost = 2000,   // the device vanished or the far end closed; given once
};

struct PortError {
    HRESULT code = S_OK;
    std::string text; // for a person: what failed and what to do about it
};

// One serial port, driven like the platform's serial control: the owner sets
// the properties, opens the port, writes text, and receives every character,
// in order, on the port's reader thread.
class SerialPort {
public:
    // Called on the reader thread for every received character (event Receive)
    // and for line conditions (ch is 0 then). Must not call close() itself.
    using EventHandler = std::function<void(CommEvent event, char ch)>;

    SerialPort();
    ~SerialPort(); // closes the port
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void setEventHandler(EventHandler handler);

    // Port number n is the "COMn" of the serial-port list; a device path may
    // be given instead (tests).
    void setCommPort(int portNumber);
    void setDevicePath(std::string path);
    // "baud,parity,data,stop" with parity one of n, e, o, m, s (case-insensitive).
    HRESULT setSettings(std::string_view settings);
    void setXonXoff(bool on);
    void setRtsEnable(bool on);
    void setDtrEnable(bool on);

    HRESULT open(PortError* error = nullptr);
    void close(); // returns promptly, also while the reader waits
    bool isOpen() const;

    // Discards what is pending, including characters the reader has taken but
    // not yet delivered.
    void flushInput();
    void flushOutput();

    HRESULT write(char ch);
    HRESULT write(std::string_view text);

    // The resolved device path of the open port (empty when closed).
    std::string devicePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tq::serial
