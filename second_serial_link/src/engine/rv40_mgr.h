#pragma once

#include "command_text.h"
#include "rv40_timing.h"

#include "link/port_engine.h"
#include "second_serial_link/rv40_mgr_if.h"

#include <optional>
#include <string>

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

    // Worker.
    void OnWorkerStart() override;
    void RunRound() override;

    // Callbacks (never with an engine lock held).
    void RaiseError(LONG amp, int number,
                    std::optional<std::string> detail = std::nullopt) override;
    template <class Call>
    void Notify(Call&& call);
    void NotifyProbeCompleted();

    CPigeonHole portMailbox_;

    // Worker only.
    tPortState lastState_ = psIdle;
};

} // namespace tq::rv40
