#pragma once

#include "command_text.h"
#include "link/callback_gate.h"
#include "link/error_texts.h"
#include "link/line_transmission.h"
#include "link/port_state.h"
#include "link/trace_log.h"
#include "link/worker_control.h"

#include "serial_link/zelka_mgr_if.h"
#include "link/my_sync.h"
#include "link/pigeon_hole.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tq::zelka {

// The engine core both families share.
using namespace link;

// One port engine. Client threads change the port state and queue lines; the worker thread
// does all line traffic and makes the callbacks, holding no engine lock while it calls.
// The worker keeps the engine alive (shared ownership), so an engine released while a
// worker is still unwinding is freed by that worker.
class CZelkaMgr final : public CZelkaMgrIF, public std::enable_shared_from_this<CZelkaMgr> {
public:
    // The engine with the client's reference: Release drops it.
    static CZelkaMgr* Create();
    CZelkaMgr();
    ~CZelkaMgr() override;

    HRESULT StartLog() override;
    HRESULT StopLog() override;
    HRESULT Advise(CZelkaMgrIFEvents* sink) override;
    HRESULT Unadvise() override;
    HRESULT PowerOn(SHORT count) override;
    HRESULT PowerOff() override;
    HRESULT Release() override;
    HRESULT OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) override;
    HRESULT ClosePort() override;
    HRESULT Probe() override;
    HRESULT DownloadTedsTemplates(LONG amp) override;
    HRESULT DisableMonitoring(LONG amp) override;
    HRESULT EnableMonitoring(LONG amp) override;
    HRESULT StartMonitoring() override;
    HRESULT StopMonitoring() override;
    HRESULT GetConfiguration(LONG amp, tConfiguration** out) override;
    HRESULT GetAmplifiers(LONG* count, tAmplifierInfo** out) override;
    HRESULT GetQueryAnswers(LONG amp, LONG* count, tQueryAnswer** out) override;
    HRESULT GetAmplifierCount(LONG* count) override;
    HRESULT IsAmplifierOnline(LONG amp, LONG* online) override;
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value, BSTR extra) override;

    tPortState State() const;
    // Applies an event by the state table; false when the state does not accept it.
    bool ChangeState(tPortEvent event);

    // How long ClosePort waits for the worker before abandoning it ($TQ_ZELKA_STOP_BOUND_MS,
    // for tests; 60000 ms otherwise).
    static std::chrono::milliseconds StopBound();

private:
    struct PollOutcome {
        bool ended = false; // the amplifier went offline: nothing more in this turn
        bool deviceBusy = false;
    };

    // Worker.
    void RunWorker(const std::shared_ptr<WorkerControl>& control);
    void RunRound();
    void ActOnStateChange(tPortState from, tPortState to);
    void RunStateAction(bool ready);
    void ReportRoundFailure(const std::string& detail);
    void ServeQueuedLine(int amp, CPigeonHole& hole, bool* ready, bool* idle);
    void WaitForWork(std::chrono::milliseconds timeout);
    void SignalWork();

    // Line exchanges of the worker.
    bool Send(std::string_view line, const LineOptions& options, std::string* answer = nullptr);
    void RaiseLogFailure();

    // Discovery, initialisation and power.
    int Discover();
    void SendDiscoveryEnd();
    void Initialise(int found);
    void PowerOffSequence();
    void WakeUp(int count);
    // Empties the amplifier list; lines still pending complete as failed.
    void DropAmplifiers();

    // Poll, commands and monitoring.
    PollOutcome PollStatus(int amp, CPigeonHole& hole, bool monitoring);
    void QueryDeviceStatus(int amp, bool* deviceBusy);
    void QueryMeasurementStatus(int amp, std::int32_t statusByte);
    void QueryPeakLevels(int amp);
    void ErrorQuery(int amp);
    void SwitchMonitoring(bool on);

    // Template download; true when every line went out.
    bool DownloadTemplates();
    std::string ReadTemplateFile();

    // Callbacks (never with an engine lock held).
    bool HasSink() const;
    void RaiseError(LONG amp, int number, std::optional<std::string> detail = std::nullopt);
    void ReportAmplifierError(LONG amp, LONG code, const std::string& text);
    void ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok);
    template <class Call>
    void Notify(Call&& call);
    void NotifyProbeCompleted();
    void NotifyMeasurementStatus(LONG amp, LONG channel, LONG status);
    void NotifyDeviceStatus(LONG amp, LONG status);
    // False when no sink took the record (the caller frees it then).
    bool NotifyPeakLevels(tPeakLevel* record);

    // Client operations.
    template <class Body>
    HRESULT Guarded(LONG amp, Body&& body);
    HRESULT QueueLine(LONG amp, const std::string& line, DWORD busyTime,
                      CPigeonHole::tToSend record);
    std::shared_ptr<CPigeonHole> RunningHole(LONG amp, HRESULT* failure) const;
    HRESULT SetMonitoredFlags(LONG amp, std::int32_t monitored);
    HRESULT RequestState(tPortEvent event);
    void CloseLocked(bool fromWorker, HRESULT* result);

    const line::TimingValues& timing_;

    std::shared_ptr<CZelkaMgr> clientRef_; // the reference Release gives up

    CallbackGate callbacks_;

    mutable std::mutex stateMutex_;
    tPortState state_ = psIdle;
    std::atomic<LONG> templateTarget_{-1};

    std::mutex operationMutex_; // OpenPort, ClosePort and Release one at a time
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<int> portNumber_{0};
    std::thread worker_;
    std::shared_ptr<WorkerControl> control_;

    std::mutex workMutex_;
    std::condition_variable workCv_;
    bool workSignal_ = false;

    CPigeonHoleList holes_;

    std::atomic<bool> poweredOff_{false};
    std::atomic<bool> justWoken_{false};

    // Worker only.
    tPortState lastState_ = psIdle;
    int fruitlessDiscoveries_ = 0;
    int turn_ = 0;
    int portLockDepth_ = 0;
    std::vector<bool> lineFailed_ = std::vector<bool>(CPigeonHoleList::kMaxPigeonHoles + 2);
    std::string lastFailure_;

    TraceLog log_{"ZelkaLogFile.txt"};
    LineTransmission line_; // last: its reader thread stops before the rest goes
};

} // namespace tq::zelka
