#pragma once

#include "link/callback_gate.h"
#include "link/error_texts.h"
#include "link/line_transmission.h"
#include "link/pigeon_hole.h"
#include "link/port_state.h"
#include "link/trace_log.h"
#include "link/worker_control.h"

#include "com/result.h"
#include "com/types.h"
#include "line/settings_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tq::link {

// What sets one family's engine apart in the shared worker loop and state requests.
struct EngineRules {
    std::string traceFileName;
    // Discoveries in a row that find no amplifier before the port goes idle, and the pause
    // after each of them but the last.
    int fruitlessDiscoveries = 1;
    std::chrono::milliseconds fruitlessPause{0};
    // An idle port waits for work, not for time: every state request, refused or not,
    // signals the worker.
    bool idleWaitsForWork = false;
};

// What both families' port engines share: the worker thread and its loop, the port state,
// the mailboxes, the line, the trace log and the client's sink. Client threads change the
// port state and queue lines; the worker does all line traffic and every round of the
// family's policy (RunTurns), and makes the callbacks with no engine lock held. The worker
// keeps the engine alive (shared ownership), so an engine released while a worker is still
// unwinding is freed by that worker.
class PortEngine : public std::enable_shared_from_this<PortEngine> {
public:
    virtual ~PortEngine();
    PortEngine(const PortEngine&) = delete;
    PortEngine& operator=(const PortEngine&) = delete;

    // A new engine of the family with the client's reference, which ReleaseEngine drops.
    template <class Engine>
    static Engine* Create() {
        auto engine = std::make_shared<Engine>();
        engine->clientRef_ = engine;
        return engine.get();
    }

    tPortState State() const;
    // Applies an event by the state table; false when the state does not accept it.
    bool ChangeState(tPortEvent event);

    // How long ClosePort waits for the worker before abandoning it ($TQ_ZELKA_STOP_BOUND_MS,
    // for tests; 60000 ms otherwise).
    static std::chrono::milliseconds StopBound();

protected:
    PortEngine(const line::TimingValues& timing, EngineRules rules);

    // What the family's turns of one round leave for the state action and the wait.
    struct RoundOutcome {
        bool ready = false; // nothing left pending: the action of the state may run
        bool idle = true;   // nothing to send: wait for work rather than the round delay
    };
    // The family's turns of one round (its policy); may throw LineFailure or WorkerStopped.
    virtual RoundOutcome RunTurns() = 0;
    // Called on the worker when a round finds the port in another state than the last one.
    virtual void OnStateChange(tPortState from, tPortState to) = 0;
    // Called on the worker before its first round.
    virtual void OnWorkerStart() {}
    // The discovery of the chain (the number of amplifiers found) and the set-up of the
    // amplifiers found, on the worker.
    virtual int Discover() = 0;
    virtual void Initialise(int found) = 0;
    virtual void NotifyProbeCompleted() = 0;
    // ErrorReported through the family's sink.
    virtual void RaiseError(LONG amp, int number,
                            std::optional<std::string> detail = std::nullopt) = 0;
    // ErrorReported with an amplifier's own error number and text.
    virtual void ReportAmplifierError(LONG amp, LONG code, const std::string& text) = 0;
    // CommandCompleted or QueryCompleted for the record of a line.
    virtual void ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok) = 0;
    // Called after the amplifier list was emptied.
    virtual void OnAmplifiersDropped() {}
    // The family's send options of a line that names none, and its wake-up burst.
    virtual LineOptions DefaultLineOptions() const = 0;
    virtual std::string_view WakeUpBurst() const = 0;
    // Called after the power-off sequence, outside the port lock.
    virtual void OnPoweredOff() {}

    // The operations both interfaces have, as they behave in both.
    HRESULT StartTrace();
    void StopTrace();
    void ReplaceSink(void* sink);
    bool HasSink() const;
    HRESULT OpenEnginePort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits);
    HRESULT CloseEnginePort();
    HRESULT ReleaseEngine();
    // The wake-up bursts of PowerOn, under the port lock so that they never land in a line.
    HRESULT PowerOnWith(SHORT count, std::string_view burst);

    // Applies the event and wakes the worker (when refused, too, if the idle port waits for
    // work).
    HRESULT RequestState(tPortEvent event);
    // PowerOff and Probe: the power-off only while the port runs.
    HRESULT RequestPowerOff();
    // The template download to amplifier amp (0: every one; only 0 while idle).
    HRESULT RequestTemplateDownload(LONG amp);
    // Whether the amplifier operations work in this state (the family's running states).
    virtual bool IsRunning(tPortState state) const = 0;
    // The mailbox of amp while the port runs: E_UNEXPECTED outside, E_INVALIDARG unknown.
    std::shared_ptr<CPigeonHole> RunningHole(LONG amp, HRESULT* failure) const;
    // Queues a line for one amplifier: E_FAIL when it is offline. Busy time and record go
    // with every line, sink or not: the amplifier needs its time either way, and a sink
    // advised later must not see another line's record.
    HRESULT QueueLine(LONG amp, const std::string& line, DWORD busyTime,
                      CPigeonHole::tToSend record);
    // Queues a command line of SendCommand (the family may route some amplifiers apart).
    virtual HRESULT QueueCommand(LONG amp, const std::string& line, DWORD busyTime,
                                 CPigeonHole::tToSend record) {
        return QueueLine(amp, line, busyTime, std::move(record));
    }
    // The mailbox GetQueryAnswers takes the answers of amp from (as RunningHole).
    virtual std::shared_ptr<CPigeonHole> AnswerMailbox(LONG amp, HRESULT* failure) {
        return RunningHole(amp, failure);
    }
    void SignalWork();
    void WaitForWork(std::chrono::milliseconds timeout);

    // Worker: one line exchange, then a trace-log failure raised as 909 (unless under the
    // port lock, where the caller raises it afterwards).
    bool Send(std::string_view line, const LineOptions& options, std::string* answer = nullptr);
    void RaiseLogFailure();
    // The family's default options with an answer expected.
    LineOptions QueryOptions() const;
    // A line without answer on the default options; a failure raises 903 for amp.
    void SendOrReport(int amp, const std::string& line);
    // A query on the default options; false, having raised 903 for amp, when it went
    // unanswered.
    bool Ask(int amp, const std::string& line, std::string* answer);
    // The addressed status poll "ZELKA<nn> S_B?"; false, having marked the amplifier offline
    // and raised 910, when it went unanswered.
    bool PollStatusByte(int amp, CPigeonHole& hole, std::string* answer);
    void WakeUp(int count, std::string_view burst);
    // Discovery: the end line (one at-sign, one attempt, no echo check), and the address
    // assignment "ZELKA00 IDNUMTE<nn>" and confirmation from nn = 1 until no amplifier
    // answers; the number of amplifiers found.
    void SendDiscoveryEnd();
    int AssignAddresses(const LineOptions& query, const LineOptions& confirm);
    // "ZELKA<nn> POW_O" to every amplifier, the last first, under the port lock.
    void PowerOffSequence();
    // Empties the amplifier list; lines still pending complete as failed.
    void DropAmplifiers();
    // prefix + "ERR?": an amplifier's error is reported, a failure raises 903 or 904.
    void ErrorQuery(int amp, std::string_view prefix, const LineOptions& options);

    // The template download to the target amplifier (0: every one) of "ZUDA/RS232.LOG" in
    // the data folder, ended by a power-off and wake-up of the chain; true when every line
    // went out.
    bool DownloadTemplates();
    std::string ReadTemplateFile();

    // Runs fn with the port lock held, so that no wake-up burst lands in its lines.
    template <class Fn>
    void UnderPortLock(Fn&& fn) {
        {
            std::lock_guard lock(line_.PortLock());
            ++portLockDepth_;
            try {
                fn();
            } catch (...) {
                --portLockDepth_;
                throw;
            }
            --portLockDepth_;
        }
        RaiseLogFailure();
    }

    // Runs a client operation, turning what it throws into its result and a 908.
    template <class Body>
    HRESULT Guarded(LONG amp, Body&& body) {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            std::fputs("Exception: Out of Memory\n", stderr);
            RaiseError(amp, kExceptionError, "Out of Memory\n");
            return E_OUTOFMEMORY;
        } catch (const LineFailure& failure) {
            RaiseError(amp, kExceptionError, ComErrorDetail(failure.hr));
            return E_FAIL;
        } catch (const std::exception& error) {
            RaiseError(amp, kExceptionError, ExceptionDetail(error));
            return E_FAIL;
        }
    }

private:
    const EngineRules rules_;
    std::shared_ptr<PortEngine> clientRef_; // the reference ReleaseEngine gives up

    std::mutex operationMutex_; // OpenPort, ClosePort and Release one at a time
    std::atomic<bool> portOpen_{false};
    std::thread worker_;
    std::shared_ptr<WorkerControl> control_;

    std::mutex workMutex_;
    std::condition_variable workCv_;
    bool workSignal_ = false;

    int fruitlessDiscoveries_ = 0; // worker only
    int portLockDepth_ = 0;
    std::string lastFailure_;

protected:
    // The worker never spins: an idle wait of 0 ms still rests this long.
    static constexpr std::chrono::milliseconds kShortestIdleWait{10};

    const line::TimingValues& timing_;
    CallbackGate callbacks_;

    mutable std::mutex stateMutex_;
    tPortState state_ = psIdle;
    std::atomic<LONG> templateTarget_{-1};
    std::atomic<bool> closeRequested_{false};

    CPigeonHoleList holes_;
    std::atomic<bool> poweredOff_{false};
    std::atomic<bool> justWoken_{false};

    // Worker only.
    int turn_ = 0;                  // the amplifier whose turn it is (0 outside a turn)
    tPortState lastState_ = psIdle; // the state of the round under way

    TraceLog log_;
    LineTransmission line_; // last: its reader thread stops before the rest goes

private:
    void RunWorker(const std::shared_ptr<WorkerControl>& control);
    void RunRound();
    void RunStateAction(bool ready);
    // ChangeState by the worker, which signals the work event when the state changed.
    bool ChangeStateAndSignal(tPortEvent event);
    void ReportRoundFailure(const std::string& detail);
    void CloseLocked(bool fromWorker, HRESULT* result);
};

} // namespace tq::link
