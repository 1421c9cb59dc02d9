#pragma once

#include "command_text.h"
#include "link/error_texts.h"
#include "link/port_engine.h"
#include "link/port_operations.h"
#include "link/port_state.h"
#include "link/trace_log.h"
#include "link/worker_control.h"
#include "zelka/parser.h"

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

// The first family's types and functions the shared operations are built on.
using ZelkaFamily =
    FamilyTraits<CZelkaMgrIF, CZelkaMgrIFEvents, tConfiguration, tAmplifierInfo, tQueryAnswer,
                 kQueryAnswerBlockRecords, CParser, &KeywordChannelPrefix, &CommandBusyTime>;

// The first family's port engine: its interface, its round policy (discovery,
// initialisation, status poll, monitoring, template download, power) on the shared core.
class CZelkaMgr final : public PortOperations<ZelkaFamily, CZelkaMgr> {
public:
    CZelkaMgr();

    HRESULT DisableMonitoring(LONG amp) override;
    HRESULT EnableMonitoring(LONG amp) override;
    HRESULT StartMonitoring() override;
    HRESULT StopMonitoring() override;

private:
    static constexpr std::string_view kWakeUpBurst = "@@@@@@@@@@@@";

    struct PollOutcome {
        bool ended = false; // the amplifier went offline: nothing more in this turn
        bool deviceBusy = false;
    };

    // Worker.
    RoundOutcome RunTurns() override;
    void OnStateChange(tPortState from, tPortState to) override;
    void ServeQueuedLine(int amp, CPigeonHole& hole, bool* ready, bool* idle);

    // Discovery, initialisation and power.
    int Discover() override;
    void Initialise(int found) override;
    void OnAmplifiersDropped() override;
    LineOptions DefaultLineOptions() const override { return LineOptions{}; }
    std::string_view WakeUpBurst() const override { return kWakeUpBurst; }

    // Poll, commands and monitoring.
    PollOutcome PollStatus(int amp, CPigeonHole& hole, bool monitoring);
    void QueryDeviceStatus(int amp, bool* deviceBusy);
    void QueryMeasurementStatus(int amp, std::int32_t statusByte);
    void QueryPeakLevels(int amp);
    void SwitchMonitoring(bool on);

    // Callbacks (never with an engine lock held).
    void NotifyMeasurementStatus(LONG amp, LONG channel, LONG status);
    // False when no sink took the record (the caller frees it then).
    bool NotifyPeakLevels(tPeakLevel* record);

    // Client operations.
    bool IsRunning(tPortState state) const override;
    HRESULT SetMonitoredFlags(LONG amp, std::int32_t monitored);

    // Worker only.
    std::vector<bool> lineFailed_ = std::vector<bool>(CPigeonHoleList::kMaxPigeonHoles + 2);
};

} // namespace tq::zelka
