/*
 * Runs one serial port with a worker thread and a state machine. Client calls change state_
 * through NextPortState or queue lines, then signal the worker. The worker repeats RunRound: it
 * picks up the state, runs the turns, performs the action of that state and waits for more work.
 * operationMutex_ orders open, close and release, stateMutex_ guards the state, and workMutex_
 * guards the wake-up flag. A WorkerControl shared with the thread carries the stop flags and tells
 * the closing side when the thread has ended.
 */
#include "link/port_engine.h"

#include "link/line_text.h"
#include "link/timing_keys.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tq::link {

namespace {

// After a failed round (a vanished device) the worker rests before it tries again.
constexpr std::chrono::milliseconds kShortestFailureWait(100);
// How long an idle port that waits for work waits at a time: every state request signals it.
constexpr std::chrono::hours kNoTimeout(24);

} // namespace

PortEngine::PortEngine(const line::TimingValues& timing, EngineRules rules)
    : rules_(rules), timing_(timing), log_(rules.traceFileName), line_(timing_, log_) {}

PortEngine::~PortEngine() {
    // Only the last owner gets here: every worker has ended or been let go.
    if (worker_.joinable()) {
        // Destroying a joinable thread ends the process, and joining could mean that the worker
        // waits for itself, since it may hold the last reference.
        worker_.detach();
    }
}

std::chrono::milliseconds PortEngine::StopBound() {
    if (const char* text = std::getenv("TQ_ZELKA_STOP_BOUND_MS"); text != nullptr) {
        long value = 0;
        // Leading digits are enough: "500x" gives 500 ms. "0", "-5" and "abc" fall back to the
        // default of 60000 ms.
        auto result = std::from_chars(text, text + std::strlen(text), value);
        if (result.ec == std::errc() && value > 0) {
            return std::chrono::milliseconds(value);
        }
    }
    return std::chrono::milliseconds(60000);
}

tPortState PortEngine::State() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

bool PortEngine::ChangeState(tPortEvent event) {
    std::lock_guard lock(stateMutex_);
    // An event that the current state does not accept leaves the state as it was.
    auto next = NextPortState(state_, event);
    if (!next) {
        return false;
    }
    state_ = *next;
    return true;
}

bool PortEngine::ChangeStateAndSignal(tPortEvent event) {
    // The worker's own state changes are work, too: the next round starts at once instead of
    // waiting out the idle delay.
    const bool changed = ChangeState(event);
    if (changed) {
        SignalWork();
    }
    return changed;
}

void PortEngine::SignalWork() {
    std::lock_guard lock(workMutex_);
    // The flag outlasts the notify, so a signal given while the worker is busy is not lost: its
    // next wait returns at once.
    workSignal_ = true;
    workCv_.notify_all();
}

HRESULT PortEngine::RequestState(tPortEvent event) {
    const bool changed = ChangeState(event);
    // With idleWaitsForWork a refused request wakes the worker, too.
    if (changed || rules_.idleWaitsForWork) {
        SignalWork();
    }
    return changed ? S_OK : E_FAIL;
}

HRESULT PortEngine::RequestPowerOff() {
    if (!IsRunning(State())) {
        return E_UNEXPECTED;
    }
    return RequestState(peShutdown);
}

HRESULT PortEngine::RequestTemplateDownload(LONG amp) {
    std::lock_guard lock(stateMutex_);
    // An idle port accepts just 0. Otherwise 0 up to the number of amplifiers is valid: with three
    // of them 3 passes and 4 gives E_INVALIDARG.
    if (state_ == psIdle ? amp != 0 : (amp < 0 || amp > holes_.GetCount())) {
        return E_INVALIDARG;
    }
    // Not done with ChangeState, which would lock stateMutex_ a second time.
    auto next = NextPortState(state_, peTedsDownload);
    if (next) {
        // Set with the state, so that a refused request never retargets a running download.
        templateTarget_ = amp;
        state_ = *next;
    }
    if (next || rules_.idleWaitsForWork) {
        // workMutex_ is taken here while stateMutex_ is held, so code holding workMutex_ must not
        // ask for the state lock.
        SignalWork();
    }
    return next ? S_OK : E_FAIL;
}

// The failure code is set on all paths: E_UNEXPECTED when the port is not running, E_INVALIDARG
// for an unknown number, S_OK with a hole.
std::shared_ptr<CPigeonHole> PortEngine::RunningHole(LONG amp, HRESULT* failure) const {
    if (!IsRunning(State())) {
        *failure = E_UNEXPECTED;
        return nullptr;
    }
    auto hole = holes_.GetPigeonHole(amp);
    *failure = hole ? S_OK : E_INVALIDARG;
    return hole;
}

HRESULT PortEngine::QueueLine(LONG amp, const std::string& line, DWORD busyTime,
                              CPigeonHole::tToSend record) {
    HRESULT failure = S_OK;
    auto hole = RunningHole(amp, &failure);
    // Polling sets an amplifier offline when it does not answer, and from then on its lines are
    // refused here.
    if (hole && hole->IsOnline() == 0) {
        failure = E_FAIL;
    } else if (hole) {
        hole->AddLine(line, busyTime, std::move(record));
    }
    SignalWork();
    return failure;
}

HRESULT PortEngine::StartTrace() {
    try {
        if (auto failure = log_.Start()) {
            RaiseError(0, kFileException, FileFailureDetail(*failure));
            return E_FAIL;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        std::fputs("Exception: Out of Memory\n", stderr);
        return E_OUTOFMEMORY;
    }
}

void PortEngine::StopTrace() {
    log_.Stop();
}

void PortEngine::ReplaceSink(void* sink) {
    callbacks_.Replace(sink);
}

bool PortEngine::HasSink() const {
    return callbacks_.HasSink();
}

HRESULT PortEngine::OpenEnginePort(SHORT port, LONG baud, char parity, LONG dataBits,
                                   LONG stopBits) {
    std::optional<std::string> failure;
    // The operation lock lives inside the guarded body: it is given up before an exception
    // is reported, and so is the port's failure, which the sink may answer with a call back.
    HRESULT hr = Guarded(0, [&]() -> HRESULT {
        std::lock_guard operation(operationMutex_);
        if (portOpen_) {
            return E_UNEXPECTED;
        }
        // Left over from an earlier close, it would make the new worker end as soon as it reaches
        // the closing state.
        closeRequested_ = false;
        {
            std::lock_guard lock(stateMutex_);
            state_ = psIdle;
        }
        // Builds text such as "9600,N,8,1".
        std::string settings = std::to_string(baud) + "," + std::string(1, parity) + "," +
                               std::to_string(dataBits) + "," + std::to_string(stopBits);
        serial::PortError error;
        HRESULT opened = line_.Open(port, settings, &error);
        if (FAILED(opened)) {
            // Only stored here and raised after the guarded body, when the operation lock is free
            // again.
            failure = std::to_string(opened) + "\n" +
                      (error.text.empty() ? ResultText(opened) : error.text) + "\n";
            return E_FAIL;
        }
        auto control = std::make_shared<WorkerControl>();
        control->owner = this;
        try {
            worker_ =
                std::thread([self = shared_from_this(), control] { self->RunWorker(control); });
        } catch (const std::system_error&) {
            line_.Close();
            return E_FAIL;
        }
        control_ = control;
        portOpen_ = true;
        return S_OK;
    });
    if (failure) {
        RaiseError(0, kExceptionError, *failure);
    }
    return hr;
}

// The caller holds operationMutex_ and has checked that the port is open. S_FALSE means that the
// worker did not end in time and had to be abandoned.
void PortEngine::CloseLocked(bool fromWorker, HRESULT* result) {
    std::shared_ptr<WorkerControl> control = control_;
    *result = S_OK;
    if (fromWorker) {
        // Release inside a callback: the worker cannot wait for itself; it unwinds when the
        // callback returns.
        control->abandoned = true;
        worker_.detach();
    } else {
        // Set before the state change, because the closing state reads it to choose between ending
        // the worker and powering off the amplifiers.
        closeRequested_ = true;
        if (!ChangeState(peShutdown)) {
            // The state machine refused the shutdown, so the loop flag ends the worker without
            // passing through the closing state.
            control->run = false;
        }
        SignalWork();
        // SignalWork ends a wait for work and Wake lets the waits inside line_ check again; the
        // worker may be in either.
        line_.Wake();
        if (!control->WaitEnded(StopBound())) {
            control->abandoned = true;
            SignalWork();
            line_.Wake();
            // A write stuck in the port sees no flag, so the port is closed under it.
            line_.Abort();
            *result = S_FALSE;
        }
        // A worker that ended in time passes with a wait of zero. After an abort it gets another
        // 500 ms, and if it still runs it is detached and lives on with its own reference.
        if (control->WaitEnded(std::chrono::milliseconds(*result == S_OK ? 0 : 500))) {
            worker_.join();
        } else {
            worker_.detach();
        }
    }
    line_.Close();
    portOpen_ = false;
}

HRESULT PortEngine::CloseEnginePort() {
    // From inside a callback the worker would wait for itself; refused before the lock,
    // which a close under way on another thread holds while it waits for this worker.
    if (const WorkerControl* worker = CurrentWorker(); worker != nullptr && worker->owner == this) {
        return E_UNEXPECTED;
    }
    std::lock_guard operation(operationMutex_);
    if (!portOpen_) {
        return E_UNEXPECTED;
    }
    HRESULT result = S_OK;
    CloseLocked(false, &result);
    return result;
}

HRESULT PortEngine::ReleaseEngine() {
    std::shared_ptr<PortEngine> keep;
    std::optional<FileFailure> logFailure;
    {
        std::lock_guard operation(operationMutex_);
        if (portOpen_) {
            HRESULT ignored = S_OK;
            // Tells a release made in a callback of this engine's own worker from one made on
            // another thread.
            CloseLocked(CurrentWorker() != nullptr && CurrentWorker() == control_.get(), &ignored);
        }
        logFailure = log_.Close();
        // Moved to a variable outside the block, so the engine and its mutex are not destroyed
        // while the mutex is still locked.
        keep = std::move(clientRef_);
    }
    if (logFailure) {
        RaiseError(0, kFileException, FileFailureDetail(*logFailure));
    }
    return S_OK; // keep goes last: the engine is freed here unless a worker still holds it
}

HRESULT PortEngine::PowerOnWith(SHORT count, std::string_view burst) {
    try {
        // Under the port lock, which every exchange of the worker holds too: the bursts
        // never land inside a line.
        std::lock_guard lock(line_.PortLock());
        WakeUp(count, burst);
        return S_OK;
    } catch (const LineFailure&) {
        return E_FAIL; // the port is not open
    } catch (const WorkerStopped&) {
        return E_FAIL; // called in a callback of a worker that ClosePort abandoned
    } catch (const std::bad_alloc&) {
        std::fputs("Exception: Out of Memory\n", stderr);
        RaiseError(0, kExceptionError, "Out of Memory\n");
        return E_FAIL;
    }
}

void PortEngine::WakeUp(int count, std::string_view burst) {
    // The exchange makes the first wake-up after a power-off wait, and later ones do not.
    if (poweredOff_.exchange(false)) {
        line_.Pause(timing_.Wait(kWaitAfterPowerOff));
    }
    for (int i = 0; i < count; ++i) {
        HRESULT hr = line_.WriteRaw(burst);
        if (FAILED(hr)) {
            throw LineFailure{hr};
        }
        line_.Pause(timing_.Wait(kPowerOnDelay));
    }
    justWoken_ = true;
}

void PortEngine::PowerOffSequence() {
    UnderPortLock([&] {
        LineOptions options = DefaultLineOptions();
        options.addressed = true;
        // Goes from the highest number down to 1. Results are ignored, so a silent amplifier does
        // not keep the others from being switched off.
        for (int amp = holes_.GetCount(); amp >= 1; --amp) {
            Send(AddressPrefix(amp) + "POW_O\n", options);
        }
        poweredOff_ = true;
    });
    OnPoweredOff();
}

bool PortEngine::Send(std::string_view line, const LineOptions& options, std::string* answer) {
    bool ok = line_.SendAndReceive(line, options, answer);
    // While the port lock is held the failure stays in line_, and a later Send without the lock
    // raises it. This keeps the report out of the locked section.
    if (portLockDepth_ == 0) {
        RaiseLogFailure();
    }
    return ok;
}

LineOptions PortEngine::QueryOptions() const {
    LineOptions options = DefaultLineOptions();
    options.answerExpected = true;
    return options;
}

void PortEngine::SendOrReport(int amp, const std::string& line) {
    if (!Send(line, DefaultLineOptions())) {
        RaiseError(amp, kTransmissionError, line);
    }
}

// The answer pointer must not be null. An empty answer counts as a failed transmission.
bool PortEngine::Ask(int amp, const std::string& line, std::string* answer) {
    if (!Send(line, QueryOptions(), answer) || answer->empty()) {
        RaiseError(amp, kTransmissionError, line);
        return false;
    }
    return true;
}

bool PortEngine::PollStatusByte(int amp, CPigeonHole& hole, std::string* answer) {
    LineOptions poll = QueryOptions();
    poll.addressed = true;
    if (!Send(AddressPrefix(amp) + "S_B?\n", poll, answer) || answer->empty()) {
        // From here on QueueLine refuses lines for this amplifier.
        hole.SetOnline(0);
        RaiseError(amp, kAmplifierOffline);
        return false;
    }
    return true;
}

void PortEngine::RaiseLogFailure() {
    if (auto failure = line_.TakeLogFailure()) {
        RaiseError(0, kFileException, FileFailureDetail(*failure));
    }
}

void PortEngine::WaitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(workMutex_);
    workCv_.wait_for(lock, timeout, [this] { return workSignal_ || WorkerMustEnd(); });
    // Several signals merge into one wake-up, and the flag is cleared after a timeout as well.
    workSignal_ = false;
}

void PortEngine::RunWorker(const std::shared_ptr<WorkerControl>& control) {
    // Must come before the first round, since the stop checks and the close calls recognize the
    // worker by it.
    SetCurrentWorker(control.get());
    NameWorkerThread();
    // A request made before the thread got going then still shows up as a state change in the
    // first round.
    lastState_ = psIdle;
    fruitlessDiscoveries_ = 0;
    OnWorkerStart();
    while (control->run && !control->abandoned) {
        std::optional<std::string> failure;
        try {
            RunRound();
            // After a good round the same fault counts as new and is reported again.
            lastFailure_.clear();
        } catch (const WorkerStopped&) {
            break;
        } catch (const LineFailure& error) {
            failure = ComErrorDetail(error.hr);
        } catch (const std::bad_alloc&) {
            std::fputs("Exception: Out of Memory\n", stderr);
            failure = "Out of Memory\n";
        } catch (const std::exception& error) {
            failure = ExceptionDetail(error);
        }
        if (failure && (closeRequested_ || control->MustEnd())) {
            // Abandoned, or the line fails every round so that no round would end ready for
            // the close: nothing more to report or wait for.
            break;
        }
        if (failure) {
            try {
                ReportRoundFailure(*failure);
                // The minimum of 100 ms keeps a lasting fault from spinning when the idle delay is
                // zero.
                WaitForWork(std::max(timing_.Wait(kIdleDelay), kShortestFailureWait));
            } catch (const WorkerStopped&) {
                break;
            } catch (...) {
            }
        }
    }
    SetCurrentWorker(nullptr);
    // Comes last, because the closing thread joins as soon as it sees this.
    control->MarkEnded();
}

void PortEngine::RunRound() {
    ThrowIfWorkerMustStop();
    // Failures are reported with this number, so one that occurs before the turns start goes out
    // under 0.
    turn_ = 0;
    // Read once, so the whole round works with one state; a change made meanwhile is picked up in
    // the next round.
    const tPortState now = State();
    if (now != lastState_) {
        const tPortState from = lastState_;
        // Stored before the call, so an exception in OnStateChange does not announce the same
        // change again.
        lastState_ = now;
        OnStateChange(from, now);
    }
    const RoundOutcome outcome = RunTurns();
    RunStateAction(outcome.ready);
    // The action may have ended the worker, and a wait here would delay the close.
    if (!CurrentWorker()->run) {
        return;
    }
    if (outcome.idle) {
        // An idle port may sleep until it is signalled; in the other cases the delay has a lower
        // limit, so a zero setting does not become a busy loop.
        WaitForWork(lastState_ == psIdle && rules_.idleWaitsForWork
                        ? std::chrono::duration_cast<std::chrono::milliseconds>(kNoTimeout)
                        : std::max(timing_.Wait(kIdleDelay), kShortestIdleWait));
    } else if (timing_.Wait(kRoundDelay).count() > 0) {
        line_.Pause(timing_.Wait(kRoundDelay));
    }
}

// Discovery starts at once, while the other actions hold off until the turns report ready.
void PortEngine::RunStateAction(bool ready) {
    switch (lastState_) {
    case psDiscovering: {
        const int found = Discover();
        if (found > 0) {
            Initialise(found);
            // Signalled so that the next round begins without the idle delay.
            ChangeStateAndSignal(peDiscovered);
        } else if (++fruitlessDiscoveries_ < rules_.fruitlessDiscoveries) {
            line_.Pause(rules_.fruitlessPause);
            return;
        } else {
            ChangeStateAndSignal(peNoneFound);
        }
        fruitlessDiscoveries_ = 0;
        NotifyProbeCompleted();
        return;
    }
    case psTedsDownload:
        if (ready) {
            if (!DownloadTemplates()) {
                RaiseError(0, kTemplateDownloadFailed);
            }
            // Discovery follows even when the download failed; the failure has been reported just
            // above.
            ChangeStateAndSignal(peDiscover);
        }
        return;
    case psClosing:
        if (ready) {
            // Closing the port ends the worker without switching the amplifiers off; a power-off
            // request takes the other branch.
            if (closeRequested_) {
                CurrentWorker()->run = false;
            } else {
                // Must run before the amplifiers are dropped, because it takes their number from
                // the list.
                PowerOffSequence();
                DropAmplifiers();
                ChangeStateAndSignal(peShutdownDone);
            }
        }
        return;
    case psProbeRequested:
        if (ready) {
            ChangeStateAndSignal(peDiscover);
        }
        return;
    default:
        return;
    }
}

void PortEngine::ReportRoundFailure(const std::string& detail) {
    // A lasting fault (a device that is gone) fails every round the same way: it is
    // reported once, not once a round.
    if (detail == lastFailure_) {
        return;
    }
    // Stored before raising, so a report that throws is not repeated for the same fault.
    lastFailure_ = detail;
    RaiseError(turn_, kExceptionError, detail);
}

} // namespace tq::link
