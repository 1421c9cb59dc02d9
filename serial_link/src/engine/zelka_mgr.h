#pragma once

#include "command_text.h"
#include "link/error_texts.h"
#include "link/port_engine.h"
#include "link/port_state.h"
#include "link/trace_log.h"
#include "link/worker_control.h"

#include "link/my_sync.h"
#include "link/pigeon_hole.h"
#include "serial_link/zelka_mgr_if.h"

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

// The first family's port engine: its interface, its round policy (discovery,
// initialisation, status poll, monitoring, template download, power) on the shared core.
class CZelkaMgr final : public CZelkaMgrIF, public PortEngine {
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

private:
    static constexpr std::string_view kWakeUpBurst = "@@@@@@@@@@@@";

    struct PollOutcome {
        bool ended = false; // the amplifier went offline: nothing more in this turn
        bool deviceBusy = false;
    };

    // Worker.
    void OnWorkerStart() override;
    void RunRound() override;
    void ActOnStateChange(tPortState from, tPortState to);
    void RunStateAction(bool ready);
    void ServeQueuedLine(int amp, CPigeonHole& hole, bool* ready, bool* idle);

    // Discovery, initialisation and power.
    int Discover();
    void Initialise(int found);
    void PowerOffSequence() override;
    void OnAmplifiersDropped() override;
    LineOptions DefaultLineOptions() const override { return LineOptions{}; }
    std::string_view WakeUpBurst() const override { return kWakeUpBurst; }

    // Poll, commands and monitoring.
    PollOutcome PollStatus(int amp, CPigeonHole& hole, bool monitoring);
    void QueryDeviceStatus(int amp, bool* deviceBusy);
    void QueryMeasurementStatus(int amp, std::int32_t statusByte);
    void QueryPeakLevels(int amp);
    void ErrorQuery(int amp);
    void SwitchMonitoring(bool on);

    // Callbacks (never with an engine lock held).
    void RaiseError(LONG amp, int number,
                    std::optional<std::string> detail = std::nullopt) override;
    void ReportAmplifierError(LONG amp, LONG code, const std::string& text) override;
    void ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok) override;
    template <class Call>
    void Notify(Call&& call);
    void NotifyProbeCompleted();
    void NotifyMeasurementStatus(LONG amp, LONG channel, LONG status);
    void NotifyDeviceStatus(LONG amp, LONG status);
    // False when no sink took the record (the caller frees it then).
    bool NotifyPeakLevels(tPeakLevel* record);

    // Client operations.
    bool IsRunning(tPortState state) const override;
    HRESULT SetMonitoredFlags(LONG amp, std::int32_t monitored);

    // Worker only.
    tPortState lastState_ = psIdle;
    int fruitlessDiscoveries_ = 0;
    std::vector<bool> lineFailed_ = std::vector<bool>(CPigeonHoleList::kMaxPigeonHoles + 2);
};

} // namespace tq::zelka
