#pragma once

#include "command_text.h"
#include "rv40/parser.h"
#include "rv40_timing.h"

#include "link/port_engine.h"
#include "link/port_operations.h"
#include "second_serial_link/rv40_mgr_if.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40 {

using namespace link;

// The second family's types and functions the shared operations are built on.
using Rv40Family =
    FamilyTraits<CZelkaMgrIF, CZelkaMgrIFEvents, tConfiguration, tAmplifierInfo, tQueryAnswer,
                 kQueryAnswerBlockRecords, CParser, &ChannelPrefix, &CommandBusyTime>;

// The second family's port engine: its interface and its round policy on the shared core.
// No monitoring: the only running state is psRunning.
class CZelkaMgr final : public PortOperations<Rv40Family, CZelkaMgr> {
public:
    CZelkaMgr();

    // No query goes to every amplifier: a broadcast has no answer to wait for.
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;

    // The amplifier list and the port-level mailbox of broadcast lines.
    CPigeonHoleList& Amplifiers() { return holes_; }
    CPigeonHole& PortMailbox() { return portMailbox_; }

    static constexpr std::string_view kWakeUpBurst = "@@@@@@@@@@";

private:
    bool IsRunning(tPortState state) const override;
    HRESULT QueueCommand(LONG amp, const std::string& line, DWORD busyTime,
                         CPigeonHole::tToSend record) override;
    HRESULT QueueBroadcast(const std::string& line, DWORD busyTime, CPigeonHole::tToSend record);
    std::shared_ptr<CPigeonHole> AnswerMailbox(LONG amp, HRESULT* failure) override;

    // Worker: the round, its turns and the actions of the states.
    void OnWorkerStart() override;
    void OnStateChange(tPortState from, tPortState to) override;
    RoundOutcome RunTurns() override;
    void TakeTurn(int amp, CPigeonHole& hole, bool anyBusy, bool* ready, bool* idle);
    void ReviveOffline(int amp, CPigeonHole& hole);
    void SendBroadcast(const std::vector<std::shared_ptr<CPigeonHole>>& all);
    void OnAmplifiersDropped() override;
    LineOptions DefaultLineOptions() const override { return rv40::DefaultLineOptions(timing_); }
    std::string_view WakeUpBurst() const override { return kWakeUpBurst; }

    // Discovery, initialisation and power.
    int Discover() override;
    void Initialise(int found) override;
    void OnPoweredOff() override;

    // The poll; false when the amplifier went offline.
    bool PollStatus(int amp, CPigeonHole& hole, bool busy);
    void QueryAllOverload(int amp);
    void QueryDeviceStatus(int amp);

    CPigeonHole portMailbox_;
    // Queueing a broadcast and emptying the port-level mailbox when the amplifiers are
    // dropped, one at a time: a broadcast never stays behind in the port-level mailbox
    // without its amplifiers' copies.
    std::mutex broadcastMutex_;

    // Worker only.
    // Online amplifiers that waited with a broadcast line at the head of their queue.
    long broadcastWaiting_ = 0;
};

} // namespace tq::rv40
