#pragma once

#include "command_text.h"
#include "rv40_timing.h"

#include "link/port_engine.h"
#include "second_serial_link/rv40_mgr_if.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40 {

using namespace link;

// The second family's port engine: its interface and its round policy on the shared core.
// No monitoring: the only running state is psRunning.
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
    HRESULT GetConfiguration(LONG amp, tConfiguration** out) override;
    HRESULT GetAmplifiers(LONG* count, tAmplifierInfo** out) override;
    HRESULT GetQueryAnswers(LONG amp, LONG* count, tQueryAnswer** out) override;
    HRESULT GetAmplifierCount(LONG* count) override;
    HRESULT IsAmplifierOnline(LONG amp, LONG* online) override;
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value, BSTR extra) override;

    // The amplifier list and the port-level mailbox of broadcast lines.
    CPigeonHoleList& Amplifiers() { return holes_; }
    CPigeonHole& PortMailbox() { return portMailbox_; }

    static constexpr std::string_view kWakeUpBurst = "@@@@@@@@@@";

private:
    bool IsRunning(tPortState state) const override;
    HRESULT QueueBroadcast(const std::string& line, DWORD busyTime, CPigeonHole::tToSend record);

    // Worker: the round, its turns and the actions of the states.
    void OnWorkerStart() override;
    void RunRound() override;
    void TakeTurn(int amp, CPigeonHole& hole, bool anyBusy, bool* ready, bool* idle);
    void ReviveOffline(int amp, CPigeonHole& hole);
    void SendBroadcast(const std::vector<std::shared_ptr<CPigeonHole>>& all);
    void RunStateAction(bool ready);
    void OnAmplifiersDropped() override;
    LineOptions DefaultLineOptions() const override { return rv40::DefaultLineOptions(timing_); }
    std::string_view WakeUpBurst() const override { return kWakeUpBurst; }

    // Discovery, initialisation and power.
    int Discover();
    void Initialise(int found);
    void PowerOffSequence() override;

    // The poll; false when the amplifier went offline.
    bool PollStatus(int amp, CPigeonHole& hole, bool busy);
    void QueryAllOverload(int amp);
    void QueryDeviceStatus(int amp);
    LineOptions Query() const;
    // Sends a line without answer; a failure raises 903 for amp.
    void SendOrReport(int amp, const std::string& line);

    // Callbacks (never with an engine lock held).
    void RaiseError(LONG amp, int number,
                    std::optional<std::string> detail = std::nullopt) override;
    void ReportAmplifierError(LONG amp, LONG code, const std::string& text) override;
    void ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok) override;
    template <class Call>
    void Notify(Call&& call) {
        callbacks_.Run([&](void* sink) { call(static_cast<CZelkaMgrIFEvents*>(sink)); });
    }
    void NotifyProbeCompleted();
    void NotifyDeviceStatus(LONG amp, LONG status);

    CPigeonHole portMailbox_;

    // Worker only.
    tPortState lastState_ = psIdle;
    int fruitlessDiscoveries_ = 0;
    // Online amplifiers that waited with a broadcast line at the head of their queue.
    long broadcastWaiting_ = 0;
};

} // namespace tq::rv40
