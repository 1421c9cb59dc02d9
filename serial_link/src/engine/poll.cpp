/*
 * Polls one amplifier and turns its status byte into notifications, follow-up queries and resets.
 * PollStatus reads the byte, reports the completion of the line sent before, and calls the Query
 * methods for the bits that are set. Device status comes first, because a busy device suppresses
 * the error query, the measurement status and the peak levels of this turn. The outcome tells
 * RunTurns whether it may serve a queued line.
 */
#include "zelka_mgr.h"

#include "zelka/parser.h"

#include "com/taskmem.h"

namespace tq::zelka {

namespace {

constexpr std::int32_t kMeasurementBits = 0x0F;
constexpr std::int32_t kDeviceStatusBit = 0x10;
constexpr std::int32_t kErrorBit = 0x20;
constexpr std::int32_t kDeviceBusyBit = 4;

} // namespace

void CZelkaMgr::QueryDeviceStatus(int amp, bool* deviceBusy) {
    std::string answer;
    if (!Ask(amp, "D_S?\n", &answer)) {
        return;
    }
    std::int32_t status = ReadDeviceStatus(answer);
    if (status < 0) {
        RaiseError(amp, kReceivedStringError, answer);
        return;
    }
    // The busy bit goes to the caller and is taken out of the notified value: 5 gives busy and a
    // notification of 1, while 4 gives busy alone.
    if ((status & kDeviceBusyBit) != 0) {
        *deviceBusy = true;
        status -= kDeviceBusyBit;
    }
    if (status >= 1) {
        NotifyDeviceStatus(amp, status);
    }
}

void CZelkaMgr::QueryMeasurementStatus(int amp, std::int32_t statusByte) {
    for (int channel = 1; channel <= kMaxChannels; ++channel) {
        std::int32_t status = 0;
        // Bit channel - 1 stands for the channel, so channel 3 is asked when 0x04 is set. With its
        // bit clear a channel is reported as 0 without a query.
        if ((statusByte & (1 << (channel - 1))) != 0) {
            std::string answer;
            if (!Ask(amp, "I_C_" + std::to_string(channel) + ":M_S?\n", &answer)) {
                status = -1;
            } else if (status = ReadMeasurementStatus(answer, channel); status < 0) {
                RaiseError(amp, kReceivedStringError, answer);
            }
        }
        // A failed query or an unreadable answer leaves a negative status, which is not passed on
        // to the sink.
        if (status >= 0) {
            NotifyMeasurementStatus(amp, channel, status);
        }
    }
}

void CZelkaMgr::QueryPeakLevels(int amp) {
    std::string answer;
    if (!Ask(amp, "P_H_R?\n", &answer)) {
        return;
    }
    // The sink is checked after the query, so P_H_R? goes out even when nobody takes the levels.
    if (!HasSink()) {
        return;
    }
    std::array<std::int16_t, kMaxChannels> levels{};
    if (!ReadPeakHold(answer, &levels)) {
        RaiseError(amp, kReceivedStringError, answer);
        return;
    }
    auto* record = static_cast<tPeakLevel*>(CoTaskMemAlloc(sizeof(tPeakLevel)));
    if (record == nullptr) {
        RaiseError(amp, kMemoryAllocationFailed);
        return;
    }
    record->amplifier = amp;
    for (int i = 0; i < kMaxChannels; ++i) {
        record->levels[i] = levels[static_cast<std::size_t>(i)];
    }
    // Once this returns true the record belongs to the sink and must not be touched here again.
    if (!NotifyPeakLevels(record)) {
        CoTaskMemFree(record);
    }
}

CZelkaMgr::PollOutcome CZelkaMgr::PollStatus(int amp, CPigeonHole& hole, bool monitoring) {
    PollOutcome outcome;
    bool resetNeeded = false;
    std::string answer;
    if (!PollStatusByte(amp, hole, &answer)) {
        // Tells RunTurns to leave the queue of this amplifier alone in this turn.
        outcome.ended = true;
        return outcome;
    }
    const std::int32_t status = ReadStatusByte(answer);
    const bool watched = monitoring && hole.IsMonitored() != 0;
    if (status < 0) {
        RaiseError(amp, kReceivedStringError, answer);
    } else {
        // Completion at every poll, sink or not: the busy mark must go either way.
        CPigeonHole::tToSend record;
        const bool completed = hole.TakeCompletedRecord(&record);
        const bool sent = !lineFailed_[static_cast<std::size_t>(amp)];
        // Cleared at every readable status byte, with or without a completed record, so an old
        // failure cannot count against a later line.
        lineFailed_[static_cast<std::size_t>(amp)] = false;
        if (completed) {
            // Success needs both a line that got through and a clear error bit. For a watched
            // amplifier, 0x21 reports a failed completion, sends the error query, asks channel 1
            // for its status and then sends both resets.
            ReportCompletion(amp, record, sent && (status & kErrorBit) == 0);
        }
        if ((status & kDeviceStatusBit) != 0) {
            QueryDeviceStatus(amp, &outcome.deviceBusy);
            resetNeeded = true;
        }
        if ((status & kErrorBit) != 0 && !outcome.deviceBusy) {
            ErrorQuery(amp, {}, QueryOptions());
        }
        if (watched && !outcome.deviceBusy) {
            QueryMeasurementStatus(amp, status & kMeasurementBits);
            resetNeeded = resetNeeded || (status & kMeasurementBits) != 0;
        }
        // RES A_E_R follows only when device status or measurement bits were set; RES S_B follows
        // every readable status byte.
        if (resetNeeded) {
            SendOrReport(amp, "RES A_E_R\n");
        }
        SendOrReport(amp, "RES S_B\n");
    }
    // Asks IsOnline again, as the exchanges above may have changed it. An unreadable status byte
    // does not prevent this query.
    if (watched && hole.IsOnline() != 0 && !outcome.deviceBusy) {
        QueryPeakLevels(amp);
    }
    return outcome;
}

} // namespace tq::zelka
