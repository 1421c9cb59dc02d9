#pragma once

#include <optional>

namespace tq::link {

enum tPortState {
    psIdle = 0,
    psDiscovering = 1,
    psRunning = 2,
    psMonitoring = 3,
    psTedsDownload = 4,
    psClosing = 5,
    psProbeRequested = 6,
};

enum tPortEvent {
    peDiscover = 0,
    peDiscovered = 1,
    peProbe = 2,
    peTedsDownload = 3,
    peMonitorOn = 4,
    peMonitorOff = 5,
    peShutdown = 6,
    peShutdownDone = 7,
    peNoneFound = 8,
};

inline constexpr int kPortStateCount = 7;
inline constexpr int kPortEventCount = 9;

// The state an event leads to, or nothing when the state does not accept the event.
std::optional<tPortState> NextPortState(tPortState state, tPortEvent event);

// psRunning and psMonitoring: amplifiers are known and the client operations work.
constexpr bool IsRunningState(tPortState state) {
    return state == psRunning || state == psMonitoring;
}

} // namespace tq::link
