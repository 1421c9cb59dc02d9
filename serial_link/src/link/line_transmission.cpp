/*
 * Sends text lines over a serial port character by character and collects the echo and the answer
 * that come back. SendAndReceive repeats BeginAttempt, Attempt and EndAttempt until one try
 * succeeds or the tries run out. The calling thread and the port's event thread meet in OnComm and
 * WriteEchoed, where recvMutex_ guards the shared echo and answer state and recvCv_ wakes the
 * caller. ioMutex_ serializes most port calls, and portLock_ covers a whole exchange with its
 * retries. Where ioMutex_ and recvMutex_ are held together, ioMutex_ comes first.
 */
#include "link/line_transmission.h"

#include "link/timing_keys.h"
#include "link/worker_control.h"

#include <cerrno>

namespace tq::link {

namespace {

// Separates the sent line from its echo in a trace record.
constexpr char kTraceEchoMark = '\xA4';
constexpr std::string_view kTraceRecordEnd = "\xA7\xA7\xA7";

} // namespace

LineTransmission::LineTransmission(const line::TimingValues& timing, TraceLog& log)
    : timing_(timing), log_(log) {
    port_.SetEventHandler([this](serial::CommEvent event, char ch) { OnComm(event, ch); });
}

LineTransmission::~LineTransmission() {
    Close();
}

HRESULT LineTransmission::Open(int portNumber, std::string_view settings,
                               serial::PortError* error) {
    std::lock_guard io(ioMutex_);
    {
        // A loss noted on an earlier connection must go before the first write, because WriteChar
        // fails for as long as deviceLost_ is set.
        std::lock_guard lock(recvMutex_);
        deviceLost_ = false;
        attemptActive_ = false;
    }
    port_.SetCommPort(portNumber);
    port_.SetRtsEnable(false);
    port_.SetDtrEnable(true);
    port_.SetXonXoff(true);
    HRESULT hr = port_.SetSettings(settings);
    if (FAILED(hr)) {
        if (error != nullptr) {
            error->code = hr;
            error->text = "The line settings are not valid.";
        }
        return hr;
    }
    // A port that is already open stays open and just takes the new settings before its buffers
    // are emptied.
    if (!port_.IsOpen()) {
        hr = port_.Open(error);
        if (FAILED(hr)) {
            return hr;
        }
    }
    port_.FlushInput();
    port_.FlushOutput();
    return S_OK;
}

void LineTransmission::Close() {
    std::lock_guard io(ioMutex_);
    if (port_.IsOpen()) {
        port_.Close();
    }
}

void LineTransmission::Abort() {
    // Not under ioMutex_: its holder may be the very write that waits for room.
    port_.FlushInput();
    port_.FlushOutput();
    port_.Close();
}

void LineTransmission::FlushBuffers() {
    std::lock_guard io(ioMutex_);
    if (port_.IsOpen()) {
        port_.FlushInput();
        port_.FlushOutput();
    }
}

void LineTransmission::OnComm(serial::CommEvent event, char ch) {
    // Runs on the port's event thread. Characters that arrive while no attempt is active are
    // dropped, so noise between two lines cannot enter an echo.
    std::unique_lock lock(recvMutex_);
    if (event == serial::CommEvent::DeviceLost) {
        deviceLost_ = true;
        recvCv_.notify_all();
        return;
    }
    if (event != serial::CommEvent::Receive || !attemptActive_) {
        return;
    }
    // One buffer serves echo and answer in turn, and the first line end switches over. If "A\n5\n"
    // comes back for "A\n", echoText_ becomes "A\n" and answerText_ becomes "5\n".
    receiveBuffer_ += ch;
    if (echoDone_) {
        if (ch != '\n') {
            return; // the worker waits for the whole answer line only
        }
        answerText_ = receiveBuffer_;
        answerSignal_ = true;
    } else {
        if (ch == '\n') {
            echoText_ = receiveBuffer_;
            receiveBuffer_.clear();
            echoDone_ = true;
        }
        // An arriving character counts as an echo whatever it is; Attempt compares the full text
        // afterwards.
        echoSignal_ = true;
        // Here the event thread writes the next character itself and leaves the worker asleep.
        // After the last echo, or when the worker must stop, control falls through to the notify
        // so that the worker takes over.
        if (readerDrives_ && echoAwaited_) {
            TakeEcho();
            if (echoWritten_ < echoLine_.size() && (driver_ == nullptr || !driver_->MustStop())) {
                WriteNextEchoed(lock);
                return;
            }
        }
    }
    recvCv_.notify_all();
}

// The caller must hold recvMutex_; both the event thread and the worker come here.
void LineTransmission::TakeEcho() {
    echoSignal_ = false; // the events reset themselves when taken
    echoAwaited_ = false;
    ++echoesCounted_;
}

// Enters and leaves with the lock held but gives it up during the write. The character and the
// attempt number are therefore read beforehand.
void LineTransmission::WriteNextEchoed(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t attempt = attemptSerial_;
    const char next = echoLine_[echoWritten_++];
    readerWriting_ = true;
    lock.unlock();
    // Not under the port's own lock: Close() holds it while it waits for this thread.
    const HRESULT hr = port_.Write(next);
    lock.lock();
    // A new attempt began during the write. BeginAttempt has already reset the shared state, which
    // now belongs to that attempt and must stay untouched.
    if (attempt != attemptSerial_) {
        return;
    }
    readerWriting_ = false;
    if (FAILED(hr)) {
        echoWriteFailure_ = hr;
    } else {
        echoAwaited_ = true;
        echoDeadline_ = Clock::now() + echoTimeout_;
    }
    // A sleeping worker is woken just for a failure or when it waits for this very write;
    // otherwise the next echo or its deadline moves things on.
    if (FAILED(hr) || workerAwaitsWrite_) {
        recvCv_.notify_all();
    }
}

// Returns how many characters were echoed in time. If one echo of a five-character line is lost,
// the other four still go through and the result is 4, which Attempt treats as a failure.
std::size_t LineTransmission::WriteEchoed(std::string_view line) {
    const auto timeout = std::max(timing_.Wait(kEchoTimeout), std::chrono::milliseconds(0));
    std::unique_lock lock(recvMutex_);
    // With a zero timeout the worker writes all characters itself, and an echo that is not there
    // at once is given up.
    readerDrives_ = timeout.count() > 0;
    driver_ = CurrentWorker();
    echoLine_ = line;
    echoWritten_ = 0;
    echoesCounted_ = 0;
    echoAwaited_ = false;
    echoWriteFailure_ = S_OK;
    echoTimeout_ = timeout;
    for (;;) {
        if (echoAwaited_ && echoSignal_) {
            TakeEcho();
        }
        if (FAILED(echoWriteFailure_)) {
            throw LineFailure{echoWriteFailure_};
        }
        // The worker writes the first character, and later ones when an echo timed out or the
        // event thread does not drive.
        if (!echoAwaited_ && !readerWriting_) {
            if (echoWritten_ == line.size()) {
                break;
            }
            const char next = line[echoWritten_++];
            // Cleared before the write, since a quick echo can arrive before echoAwaited_ is set
            // below. The signal then stays up and is taken at the top of the loop.
            echoSignal_ = false;
            attemptActive_ = true;
            lock.unlock();
            WriteChar(next);
            lock.lock();
            echoAwaited_ = true;
            echoDeadline_ = Clock::now() + timeout;
            continue;
        }
        if (echoAwaited_ && Clock::now() >= echoDeadline_) {
            echoAwaited_ = false; // a late echo counts for no character
            lock.unlock();
            Trace("*");
            lock.lock();
            continue;
        }
        const auto progress = [&] {
            return WorkerMustStop() || deviceLost_ || FAILED(echoWriteFailure_) ||
                   (!readerWriting_ && (!echoAwaited_ || echoSignal_));
        };
        workerAwaitsWrite_ = readerWriting_;
        if (readerWriting_) {
            recvCv_.wait(lock, progress);
        } else {
            // The event thread may move echoDeadline_ on during this wait. Waking at the old time
            // does no harm, as the loop checks the current value again.
            recvCv_.wait_until(lock, echoDeadline_, progress);
        }
        workerAwaitsWrite_ = false;
        ThrowIfWorkerMustStop();
        // An echo that arrived before the loss is still counted; the next WriteChar then reports
        // the loss.
        if (deviceLost_ && echoAwaited_ && !echoSignal_) {
            throw LineFailure{HRESULT_FROM_ERRNO(EIO)};
        }
    }
    readerDrives_ = false;
    driver_ = nullptr;
    return echoesCounted_;
}

void LineTransmission::Pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) {
        // Even a zero pause is a point where a stopped worker unwinds.
        ThrowIfWorkerMustStop();
        return;
    }
    std::unique_lock lock(recvMutex_);
    // Arriving characters also notify recvCv_, but the predicate keeps them from shortening the
    // pause.
    recvCv_.wait_for(lock, duration, [] { return WorkerMustStop(); });
    lock.unlock();
    ThrowIfWorkerMustStop();
}

void LineTransmission::Wake() {
    // Taking the mutex closes the gap between a waiter's check of its predicate and its sleep, so
    // the wake-up cannot be missed.
    std::lock_guard lock(recvMutex_);
    recvCv_.notify_all();
}

std::optional<FileFailure> LineTransmission::TakeLogFailure() {
    auto failure = std::move(logFailure_);
    // A moved-from optional still holds a value, so without the reset the same failure would be
    // handed out again.
    logFailure_.reset();
    return failure;
}

void LineTransmission::Trace(std::string_view bytes) {
    // The first failure is kept until it is taken, and a failing log does not stop the exchange.
    if (auto failure = log_.Write(bytes); failure && !logFailure_) {
        logFailure_ = std::move(failure);
    }
}

HRESULT LineTransmission::WriteRaw(std::string_view text) {
    std::lock_guard io(ioMutex_);
    return port_.IsOpen() ? port_.Write(text) : E_FAIL;
}

void LineTransmission::WriteChar(char ch) {
    ThrowIfWorkerMustStop();
    HRESULT hr = E_FAIL;
    {
        std::lock_guard io(ioMutex_);
        if (port_.IsOpen()) {
            hr = port_.Write(ch);
        }
    }
    bool lost = false;
    {
        std::lock_guard lock(recvMutex_);
        // A write can report success although the loss event has already come, so both are
        // checked.
        lost = deviceLost_;
    }
    if (FAILED(hr) || lost) {
        throw LineFailure{FAILED(hr) ? hr : HRESULT_FROM_ERRNO(EIO)};
    }
}

bool LineTransmission::WaitForAnswer(std::chrono::milliseconds timeout) {
    std::unique_lock lock(recvMutex_);
    bool got = recvCv_.wait_for(lock, std::max(timeout, std::chrono::milliseconds(0)),
                                [&] { return answerSignal_ || deviceLost_ || WorkerMustStop(); });
    bool lost = deviceLost_;
    // A complete answer wins over a lost device, while a stop request wins over both. False
    // without an exception means that the time ran out.
    got = got && answerSignal_;
    answerSignal_ = false; // the events reset themselves when taken
    lock.unlock();
    ThrowIfWorkerMustStop();
    if (lost && !got) {
        throw LineFailure{HRESULT_FROM_ERRNO(EIO)};
    }
    return got;
}

void LineTransmission::WaitForEchoEnd(std::chrono::milliseconds timeout) {
    // The chain echoes a line sent without echo check as well: its echo must have arrived
    // (or its time run out) before the next line's attempt starts, or it lands there.
    std::unique_lock lock(recvMutex_);
    recvCv_.wait_for(lock, timeout,
                     [this] { return echoDone_ || deviceLost_ || WorkerMustStop(); });
}

void LineTransmission::BeginAttempt() {
    std::lock_guard lock(recvMutex_);
    // Tells a write still under way in WriteNextEchoed that its attempt is over.
    ++attemptSerial_;
    attemptActive_ = false; // characters before the first write belong to no attempt
    readerWriting_ = false;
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
    readerDrives_ = false;
    // The event thread must not keep a pointer to the worker beyond the attempt.
    driver_ = nullptr;
}

bool LineTransmission::Attempt(std::string_view line, const LineOptions& options,
                               std::string* echoCopy, std::string* answerCopy) {
    std::size_t echoes = 0;
    if (options.echoCheck) {
        echoes = WriteEchoed(line);
    } else {
        for (std::size_t i = 0; i < line.size(); ++i) {
            {
                std::lock_guard lock(recvMutex_);
                echoSignal_ = false;
                attemptActive_ = true;
            }
            WriteChar(line[i]);
            ++echoes;
            if (options.addressed && i + 1 == 7) {
                Pause(timing_.Wait(kAddressDelay));
            }
            Pause(timing_.Wait(kCharacterDelay));
        }
        // Without a line end echoDone_ would not be set, and the wait would use up its full time.
        if (!line.empty() && line.back() == '\n') {
            WaitForEchoEnd(timing_.Wait(kEchoTimeout));
        }
    }
    bool echoed = false;
    if (echoes < line.size()) {
        Trace("[err]");
    } else if (options.echoCheck) {
        {
            std::lock_guard lock(recvMutex_);
            *echoCopy = echoText_;
        }
        // Catches garbled echoes that the count misses: "S_C?\n" for "S_B?\n" gives five echoes
        // but is not the same line.
        echoed = *echoCopy == line;
    } else {
        echoed = true;
    }
    if (options.busyTime > 0) {
        Pause(std::chrono::milliseconds(options.busyTime));
    }
    if (!options.answerExpected) {
        return echoed;
    }
    const auto answerTimeout =
        options.answerTimeout.count() > 0 ? options.answerTimeout : timing_.Wait(kQueryTimeout);
    // The wait takes place even after a bad echo, so an answer that arrives in time is used up
    // before the next try.
    if (!WaitForAnswer(answerTimeout)) {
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
    // A positive count is the number of tries, a negative one repeats without limit, and zero
    // sends nothing. An empty line is not sent and gives false.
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
            EndAttempt();
            throw;
        }
        EndAttempt();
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
    // A failed exchange leaves an empty string, even if some answer was received.
    if (answer != nullptr) {
        *answer = succeeded ? answerCopy : std::string();
    }
    return succeeded;
}

} // namespace tq::link
