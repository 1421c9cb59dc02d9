/*
 * Holds the port's transition table as one pure function: given a state and an event, it returns
 * the following state, and touches nothing else. An empty result means the event is not accepted
 * in that state, so the caller must test it before storing it. A usual start goes from psIdle by
 * peDiscover to psDiscovering, and by peDiscovered to psRunning.
 */
#include "link/port_state.h"

namespace tq::link {

std::optional<tPortState> NextPortState(tPortState state, tPortEvent event) {
    switch (state) {
    case psIdle:
        switch (event) {
        case peDiscover:
            return psDiscovering;
        case peProbe:
            return psProbeRequested;
        case peTedsDownload:
            return psTedsDownload;
        default:
            return std::nullopt;
        }
    case psDiscovering:
        switch (event) {
        case peDiscovered:
            return psRunning;
        case peNoneFound:
            return psIdle;
        default:
            return std::nullopt;
        }
    case psRunning:
        switch (event) {
        case peMonitorOn:
            return psMonitoring;
        case peProbe:
            return psProbeRequested;
        case peTedsDownload:
            return psTedsDownload;
        case peShutdown:
            return psClosing;
        default:
            return std::nullopt;
        }
    case psMonitoring:
        switch (event) {
        case peMonitorOff:
            return psRunning;
        case peProbe:
            return psProbeRequested;
        case peShutdown:
            return psClosing;
        default:
            return std::nullopt;
        }
    case psTedsDownload:
    case psProbeRequested:
        // Both states leave only through a new discovery, so psRunning is reached again by way of
        // psDiscovering, not directly.
        if (event == peDiscover) {
            return psDiscovering;
        }
        return std::nullopt;
    case psClosing:
        if (event == peShutdownDone) {
            return psIdle;
        }
        return std::nullopt;
    }
    // Reached only for a value that is none of the cases above.
    return std::nullopt;
}

} // namespace tq::link
