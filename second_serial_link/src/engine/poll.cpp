/*
 * Polls one amplifier and acts on its status byte. PollStatus first settles the command or query
 * in progress, then asks for details according to the bits set, and last resets the status byte.
 * Unreadable answers are raised as errors and do not count as going offline.
 */
#include "rv40_mgr.h"

#include "rv40/parser.h"

namespace tq::rv40 {

namespace {

constexpr std::int32_t kResetBit = 0x01;
constexpr std::int32_t kDeviceStatusBit = 0x02;
constexpr std::int32_t kErrorBit = 0x04;
constexpr std::int32_t kDeviceReportBits = 0x70;
constexpr std::int32_t kDeviceStatusMask = 0xE0;

} // namespace

bool CZelkaMgr::PollStatus(int amp, CPigeonHole& hole, bool busy) {
    std::string answer;
    if (!PollStatusByte(amp, hole, &answer)) {
        return false;
    }
    std::int32_t status = ReadStatusByte(answer);
    // The amplifier did answer, so the result is true. The completed record is not taken here and
    // stays for a later poll.
    if (status < 0) {
        RaiseError(amp, kReceivedStringError, answer);
        return true;
    }
    CPigeonHole::tToSend record;
    if (hole.TakeCompletedRecord(&record)) {
        ReportCompletion(amp, record, (status & kErrorBit) == 0);
    }
    // The overload query is left out while busy is set, which keeps extra traffic off the line.
    if (!busy) {
        QueryAllOverload(amp);
    }
    // A device report takes precedence: the device status and error queries below are then skipped
    // for this poll.
    if ((status & kDeviceReportBits) != 0) {
        status &= kDeviceStatusMask;
        NotifyDeviceStatus(amp, status);
    } else {
        const bool reset = (status & (kResetBit | kDeviceStatusBit)) != 0;
        if ((status & kDeviceStatusBit) != 0) {
            QueryDeviceStatus(amp);
        }
        if ((status & kErrorBit) != 0) {
            ErrorQuery(amp, {}, QueryOptions());
        }
        if (reset) {
            SendOrReport(amp, "RES A_E_R\n");
        }
    }
    // Tests the value left by the branch above; zero leaves nothing to reset.
    if (status != 0) {
        SendOrReport(amp, "RES S_B\n");
    }
    return true;
}

void CZelkaMgr::QueryAllOverload(int amp) {
    std::string answer;
    if (!Ask(amp, "A_O?\n", &answer)) {
        return;
    }
    AllOverloadAnswer masks;
    if (!ReadAllOverload(answer, &masks)) {
        RaiseError(amp, kReceivedStringError, answer);
        return;
    }
    Notify([&](CZelkaMgrIFEvents* sink) { sink->AllOverload(amp, masks.first, masks.second); });
}

void CZelkaMgr::QueryDeviceStatus(int amp) {
    std::string answer;
    if (!Ask(amp, "D_S?\n", &answer)) {
        return;
    }
    const std::int32_t status = ReadDeviceStatus(answer);
    if (status < 0) {
        RaiseError(amp, kReceivedStringError, answer);
    } else if ((status & 1) != 0) {
        // Only bit 0 matters: an answer of 3 notifies 1, an answer of 2 notifies nothing.
        NotifyDeviceStatus(amp, 1);
    }
}

} // namespace tq::rv40
