/*
 * Checks NextPortState for each combination of state and event against the list of accepted
 * transitions. AllPairs() builds the combinations, GoogleTest makes a case of each, and the case
 * looks its pair up in kAccepted: a listed pair must give the listed state, an unlisted one no
 * state at all. A separate loop checks IsRunningState for each state.
 */
#include "link/port_state.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace tq::link {
namespace {

// Every accepted pair; every other pair of state and event is refused.
const std::map<std::pair<tPortState, tPortEvent>, tPortState> kAccepted = {
    {{psIdle, peDiscover}, psDiscovering},
    {{psIdle, peProbe}, psProbeRequested},
    {{psIdle, peTedsDownload}, psTedsDownload},
    {{psDiscovering, peDiscovered}, psRunning},
    {{psDiscovering, peNoneFound}, psIdle},
    {{psRunning, peMonitorOn}, psMonitoring},
    {{psRunning, peProbe}, psProbeRequested},
    {{psRunning, peTedsDownload}, psTedsDownload},
    {{psRunning, peShutdown}, psClosing},
    {{psMonitoring, peMonitorOff}, psRunning},
    {{psMonitoring, peProbe}, psProbeRequested},
    {{psMonitoring, peShutdown}, psClosing},
    {{psTedsDownload, peDiscover}, psDiscovering},
    {{psClosing, peShutdownDone}, psIdle},
    {{psProbeRequested, peDiscover}, psDiscovering},
};

// Indexed by the enum value, as are the event names below, so the order must match the enums. A
// new state or event needs its name here, or the lookup reads past the end of the array.
const char* const kStateNames[] = {"Idle",         "Discovering", "Running",       "Monitoring",
                                   "TedsDownload", "Closing",     "ProbeRequested"};
const char* const kEventNames[] = {"Discover",     "Discovered",   "Probe",
                                   "TedsDownload", "MonitorOn",    "MonitorOff",
                                   "Shutdown",     "ShutdownDone", "NoneFound"};

struct Pair {
    tPortState state;
    tPortEvent event;
};

void PrintTo(const Pair& pair, std::ostream* os) {
    *os << kStateNames[pair.state] << "_" << kEventNames[pair.event];
}

class PortStateTable : public testing::TestWithParam<Pair> {};

TEST_P(PortStateTable, AcceptsExactlyTheListedEvents) {
    const auto [state, event] = GetParam();
    auto next = NextPortState(state, event);
    auto accepted = kAccepted.find({state, event});
    if (accepted == kAccepted.end()) {
        EXPECT_FALSE(next.has_value()) << "refused, state unchanged";
    } else {
        // Stops the case before an empty optional would be dereferenced.
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, accepted->second);
    }
}

std::vector<Pair> AllPairs() {
    std::vector<Pair> pairs;
    for (int s = 0; s < kPortStateCount; ++s) {
        for (int e = 0; e < kPortEventCount; ++e) {
            // The casts need enum values that run from 0 to the count without gaps.
            pairs.push_back({static_cast<tPortState>(s), static_cast<tPortEvent>(e)});
        }
    }
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryStateAndEvent, PortStateTable, testing::ValuesIn(AllPairs()),
                         [](const testing::TestParamInfo<Pair>& info) {
                             // Test names must be unique, which state and event together ensure,
                             // as in Idle_Probe.
                             return std::string(kStateNames[info.param.state]) + "_" +
                                    kEventNames[info.param.event];
                         });

TEST(PortState, RunningStatesAreRunningAndMonitoring) {
    for (int s = 0; s < kPortStateCount; ++s) {
        auto state = static_cast<tPortState>(s);
        // Compares in both directions: the other states must yield false.
        EXPECT_EQ(IsRunningState(state), state == psRunning || state == psMonitoring);
    }
}

} // namespace
} // namespace tq::link
