/*
 * Sends a line character by character, checks its echo if asked to, and collects the answer.
 * SendAndReceive repeats Attempt until it succeeds or the tries run out. Attempt writes and then
 * blocks in WaitFor, while OnComm sorts the incoming characters into echo and answer and signals
 * them. The two sides share the receive state under recvMutex_; ioMutex_ guards the use of the
 * port. A stop request or a lost device leaves the exchange as an exception.
 */
#include "line_transmission.h"

#include "worker_control.h"
#include "zelka/zelka_timing.h"

#include <cerrno>

namespace tq::zelka {

namespace {

constexpr char kTraceEchoMark = '\xA4';
constexpr std::string_view kTraceRecordEnd = "\xA7\xA7\xA7";

} // namespace

LineTransmission::LineTransmission(const line::TimingValues& timing, TraceLog& log)
    : timing_(timing), log_(log) {
    port_.setEventHandler([this](serial::CommEvent event, char ch) { OnComm(event, ch); });
}

LineTransmission::~LineTransmission() {
    Close();
}

HRESULT LineTransmission::Open(int portNumber, std::string_view settings,
                               serial::PortError* error) {
    std::lock_guard io(ioMutex_);
    {
        // Clears a loss noted on an earlier connection; otherwise the first WriteChar would throw
        // on a working port.
        std::lock_guard lock(recvMutex_);
        deviceLost_ = false;
        attemptActive_ = false;
    }
    port_.setCommPort(portNumber);
    port_.setRtsEnable(false);
    port_.setDtrEnable(true);
    port_.setXonXoff(true);
    HRESULT hr = port_.setSettings(settings);
    if (FAILED(hr)) {
        if (error != nullptr) {
            error->code = hr;
            error->text = "The line settings are not valid.";
        }
        return hr;
    }
    // A port that is already open stays open and just takes the new settings.
    if (!port_.isOpen()) {
        hr = port_.open(error);
        if (FAILED(hr)) {
            return hr;
        }
    }
    port_.flushInput();
    port_.flushOutput();
    return S_OK;
}

void LineTransmission::Close() {
    std::lock_guard io(ioMutex_);
    if (port_.isOpen()) {
        port_.close();
    }
}

void LineTransmission::FlushBuffers() {
    std::lock_guard io(ioMutex_);
    if (port_.isOpen()) {
        port_.flushInput();
        port_.flushOutput();
    }
}

void LineTransmission::OnComm(serial::CommEvent event, char ch) {
    std::lock_guard lock(recvMutex_);
    if (event == serial::CommEvent::DeviceLost) {
        deviceLost_ = true;
        recvCv_.notify_all();
        return;
    }
    // Characters outside an attempt are dropped, so late input cannot be taken for the next echo.
    if (event != serial::CommEvent::Receive || !attemptActive_) {
        return;
    }
    receiveBuffer_ += ch;
    // The first line received is the echo, also when echoCheck is off; what follows it is the
    // answer. For "ERR?\n" the first five characters signal an echo one by one, and the fifth also
    // completes echoText_.
    if (!echoDone_) {
        if (ch == '\n') {
            echoText_ = receiveBuffer_;
            receiveBuffer_.clear();
            echoDone_ = true;
        }
        echoSignal_ = true;
    } else if (ch == '\n') {
        answerText_ = receiveBuffer_;
        answerSignal_ = true;
    }
    recvCv_.notify_all();
}

void LineTransmission::Pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) {
        // A zero wait still has to notice a stop request.
        ThrowIfWorkerMustStop();
        return;
    }
    std::unique_lock lock(recvMutex_);
    // Incoming characters notify the same condition variable; the predicate sends the wait back to
    // sleep until the time is up or the worker must stop.
    recvCv_.wait_for(lock, duration, [] { return WorkerMustStop(); });
    lock.unlock();
    ThrowIfWorkerMustStop();
}

void LineTransmission::Wake() {
    // Holding the lock keeps the notification from falling between a waiter's check and its sleep.
    // The stop mark must be set before this call.
    std::lock_guard lock(recvMutex_);
    recvCv_.notify_all();
}

std::optional<FileFailure> LineTransmission::TakeLogFailure() {
    auto failure = std::move(logFailure_);
    // A moved-from optional still counts as filled, so without the reset the same failure would be
    // handed out again.
    logFailure_.reset();
    return failure;
}

void LineTransmission::Trace(std::string_view bytes) {
    // Keeps the first failure until TakeLogFailure collects it; later ones are dropped.
    if (auto failure = log_.Write(bytes); failure && !logFailure_) {
        logFailure_ = std::move(failure);
    }
}

HRESULT LineTransmission::WriteRaw(std::string_view text) {
    std::lock_guard io(ioMutex_);
    return port_.isOpen() ? port_.write(text) : E_FAIL;
}

void LineTransmission::WriteChar(char ch) {
    ThrowIfWorkerMustStop();
    HRESULT hr = E_FAIL;
    {
        std::lock_guard io(ioMutex_);
        if (port_.isOpen()) {
            hr = port_.write(ch);
        }
    }
    // A write can succeed although the device has just gone, so the mark set by OnComm is checked
    // as well.
    bool lost = false;
    {
        std::lock_guard lock(recvMutex_);
        lost = deviceLost_;
    }
    if (FAILED(hr) || lost) {
        throw LineFailure{FAILED(hr) ? hr : HRESULT_FROM_ERRNO(EIO)};
    }
}

bool LineTransmission::WaitFor(Wanted wanted, std::chrono::milliseconds timeout) {
    std::unique_lock lock(recvMutex_);
    bool& signal = wanted == Wanted::Echo ? echoSignal_ : answerSignal_;
    bool got = recvCv_.wait_for(lock, std::max(timeout, std::chrono::milliseconds(0)),
                                [&] { return signal || deviceLost_ || WorkerMustStop(); });
    bool lost = deviceLost_;
    // The wait also ends for a lost device or a stop, so the signal itself decides. A signal that
    // arrived together with the loss still counts, and the next WriteChar reports the loss.
    got = got && signal;
    signal = false; // the events reset themselves when taken
    lock.unlock();
    ThrowIfWorkerMustStop();
    if (lost && !got) {
        throw LineFailure{HRESULT_FROM_ERRNO(EIO)};
    }
    return got;
}

void LineTransmission::BeginAttempt() {
    std::lock_guard lock(recvMutex_);
    attemptActive_ = false; // characters before the first write belong to no attempt
    echoDone_ = false;
    echoSignal_ = false;
    answerSignal_ = false;
    receiveBuffer_.clear();
    echoText_.clear();
    answerText_.clear();
}

void LineTransmission::EndAttempt() {
    std::lock_guard lock(recvMutex_);
    attemptActive_ = false;
}

bool LineTransmission::Attempt(std::string_view line, const LineOptions& options,
                               std::string* echoCopy, std::string* answerCopy) {
    std::size_t echoes = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        {
            std::lock_guard lock(recvMutex_);
            // Clears an echo that came in after its character had timed out, so that it does not
            // count for the next one.
            echoSignal_ = false;
            attemptActive_ = true;
        }
        WriteChar(line[i]);
        if (options.echoCheck) {
            if (WaitFor(Wanted::Echo, timing_.Wait(kEchoTimeout))) {
                ++echoes;
            } else {
                Trace("*");
            }
        } else {
            ++echoes;
            // The extra pause follows the seventh character, the last one of an address such as
            // "ZELKA01", and comes on top of the character delay.
            if (options.addressed && i + 1 == 7) {
                Pause(timing_.Wait(kAddressDelay));
            }
            Pause(timing_.Wait(kCharacterDelay));
        }
    }
    bool echoed = false;
    // A single missed echo fails the attempt, although the remaining characters were still sent.
    if (echoes < line.size()) {
        Trace("[err]");
    } else if (options.echoCheck) {
        {
            std::lock_guard lock(recvMutex_);
            *echoCopy = echoText_;
        }
        // echoText_ is filled at the first '\n', so with echoCheck on a line can succeed only if
        // it has exactly one '\n', at its end.
        echoed = *echoCopy == line;
    } else {
        echoed = true;
    }
    // The busy time and the wait for an answer also follow a bad echo, so an answer that still
    // comes falls into this attempt and not into the next.
    if (options.busyTime > 0) {
        Pause(std::chrono::milliseconds(options.busyTime));
    }
    if (!options.answerExpected) {
        return echoed;
    }
    if (!WaitFor(Wanted::Answer, timing_.Wait(kQueryTimeout))) {
        return false;
    }
    {
        std::lock_guard lock(recvMutex_);
        *answerCopy = answerText_;
    }
    // An answer counts only after a complete and correct echo: with a garbled echo the
    // amplifier may have heard another line, and its answer would be taken for this one.
    return echoed;
}

bool LineTransmission::SendAndReceive(std::string_view line, const LineOptions& options,
                                      std::string* answer) {
    std::lock_guard portLock(portLock_);
    bool succeeded = false;
    std::string echoCopy;
    std::string answerCopy;
    // Positive tries count down, so 3 means at most three attempts. A negative number is not
    // counted and repeats until success or an exception; with 0, or an empty line, nothing is sent
    // and the result is false.
    for (int tries = options.tries; !line.empty() && !succeeded && tries != 0;) {
        if (tries > 0) {
            --tries;
        }
        FlushBuffers();
        BeginAttempt();
        echoCopy.clear();
        answerCopy.clear();
        try {
            succeeded = Attempt(line, options, &echoCopy, &answerCopy);
        } catch (...) {
            // Ends the attempt before the exception leaves, so that OnComm stops collecting.
            EndAttempt();
            throw;
        }
        EndAttempt();
        // With echoCheck off the echo part of the record stays empty, because Attempt does not
        // copy it.
        if (log_.IsOn()) {
            std::string record(line);
            record += kTraceEchoMark;
            record += echoCopy;
            if (options.answerExpected) {
                record += "##";
                record += answerCopy;
            }
            record += kTraceRecordEnd;
            Trace(record);
        }
        if (!succeeded) {
            Pause(timing_.Wait(kWaitAfterTimeOut));
        }
    }
    // answerCopy may hold text even when the echo was wrong, so a failed exchange hands out an
    // empty string.
    if (answer != nullptr) {
        *answer = succeeded ? answerCopy : std::string();
    }
    return succeeded;
}

} // namespace tq::zelka
