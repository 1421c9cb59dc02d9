// The object model end to end: the registered server, created by program identifier, on the
// real engine over a pseudo-terminal against the simulated chain.
#include "client_fixture.h"

#include "com/bstr.h"
#include "com/enum_variant.h"
#include "com/error_info.h"
#include "com/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tq::device_model::test {
namespace {

// One home and one registration for the whole program: the server library stays loaded.
class ServersEnvironment : public ::testing::Environment {
public:
    // The home comes before the registration and stays until TearDown, so all tests of the program
    // share it.
    void SetUp() override {
        home_ = std::make_unique<PrivateHome>();
        RegisterServers();
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<PrivateHome> home_;
};

// The initialiser runs before main, which puts the environment in place before any test starts.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

// Holds both ends of the line. Tests act on root_ and port_, look at the far end through chain_,
// and collect what the model reports on its own in log_ and events_. Most tests call Start and
// then Probe, since there are no amplifiers to ask for until a probe has found them.
class ModelChainTest : public ::testing::Test {
protected:
    // A chain on its own port, a root with the recording log hooked and the port added.
    void Start(sim::ZelkaChainOptions options) {
        // The chain has to exist first, as its port number is what AddPort is given.
        chain_ = std::make_unique<SimulatedChain>(std::move(options));
        HRESULT hr = S_OK;
        root_ = CreateRoot(&hr);
        // A failed ASSERT in this helper leaves only the helper; the test that called it carries
        // on.
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(root_->HookMessageLog(&log_), S_OK);
        ASSERT_EQ(root_->AddPort(chain_->PortNumber()), S_OK);
        ASSERT_EQ(root_->get_Port(chain_->PortNumber(), port_.put()), S_OK);
        portCookie_ = events_.Advise(port_.get(), IID_IPortEvents);
    }
    // VARIANT_TRUE makes the call wait for the discovery, so the amplifiers can be fetched as soon
    // as this returns.
    void Probe() {
        ASSERT_EQ(port_->PowerOn(1), S_OK);
        ASSERT_EQ(port_->Probe(VARIANT_TRUE), S_OK) << ErrorDescription();
    }
    // Numbers count from 1 and must exist in the probed chain: on failure the result is null, and
    // Channel and Transducer dereference what they get straight away.
    ComPtr<IAmplifier> Amplifier(LONG number) {
        ComPtr<IAmplifier> amplifier;
        EXPECT_EQ(port_->get_Amplifier(number, amplifier.put()), S_OK);
        return amplifier;
    }
    ComPtr<IChannel> Channel(LONG amp, LONG number) {
        ComPtr<IChannel> channel;
        EXPECT_EQ(Amplifier(amp)->get_Channel(number, channel.put()), S_OK);
        return channel;
    }
    ComPtr<ITransducer> Transducer(LONG amp, LONG channel) {
        ComPtr<ITransducer> transducer;
        EXPECT_EQ(Channel(amp, channel)->get_Transducer(transducer.put()), S_OK);
        return transducer;
    }
    // The model is released before the chain, so that the engine is not left working on a line
    // that has already gone.
    void TearDown() override {
        port_ = nullptr;
        root_ = nullptr;
        chain_.reset();
    }

    std::unique_ptr<SimulatedChain> chain_;
    RecordingLog log_;
    EventRecorder events_;
    ComPtr<ICondAmpRC> root_;
    ComPtr<IPort> port_;
    DWORD portCookie_ = 0;
};

// The indexes here count from 0, the model's numbers from 1. Amplifiers 1 and 2 have a CC1 and a
// P1 channel, with AUX4 on channel 2 of amplifier 2; amplifier 3 has a single C1 channel whose C_L
// is 12. The amplifiers differ so that a mix-up of numbers shows in the values.
sim::ZelkaChainOptions ThreeAmplifiers() {
    sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(3, {"CC1", "P1"});
    options.amplifiers[1].channels[1].aux = "AUX4";
    sim::ZelkaChannelSpec charge;
    charge.type = "C1";
    options.amplifiers[2].channels = {charge};
    options.amplifiers[2].channels[0].values["C_L"] = "12";
    options.awake = true;
    return options;
}

// Takes the getter as a member pointer, so one helper serves any text property of a channel that
// has this signature.
std::string Text(HRESULT (IChannel::*getter)(BSTR*), IChannel* channel) {
    Bstr text;
    EXPECT_EQ((channel->*getter)(text.put()), S_OK);
    return text.utf8();
}

TEST_F(ModelChainTest, AWaitingProbeBuildsTheChainAsTheSimulatorHasIt) {
    Start(ThreeAmplifiers());
    // Start has already added this port. Adding it again is answered with S_FALSE, not an error,
    // and the number of ports stays 1.
    EXPECT_EQ(root_->AddPort(chain_->PortNumber()), S_FALSE);
    LONG ports = 0;
    EXPECT_EQ(root_->get_NumberOfPorts(&ports), S_OK);
    EXPECT_EQ(ports, 1);
    Probe();
    EXPECT_EQ(events_.Count("ProbeCompleted"), 1u);
    LONG count = 0;
    ASSERT_EQ(port_->get_NumberOfAmplifiers(&count), S_OK);
    ASSERT_EQ(count, 3);
    for (LONG a = 1; a <= count; ++a) {
        SCOPED_TRACE("amplifier " + std::to_string(a));
        ComPtr<IAmplifier> amp = Amplifier(a);
        // The options given to Start were moved into the chain, so the expected values come from a
        // fresh copy. Amplifier 1 is entry 0.
        const sim::ZelkaAmplifierSpec spec = ThreeAmplifiers().amplifiers[a - 1];
        LONG serial = 0, daisy = 0, channels = 0;
        VARIANT_BOOL online = VARIANT_FALSE;
        Bstr type;
        amp->get_Serial(&serial);
        amp->get_DaisyChainNumber(&daisy);
        amp->get_NumberOfChannels(&channels);
        amp->get_IsOnline(&online);
        amp->get_TQTypeNo(type.put());
        // Serial numbers run from 1000001 to 1000003, which ties each object to its place in the
        // chain.
        EXPECT_EQ(serial, 1000000 + a);
        EXPECT_EQ(daisy, a);
        EXPECT_EQ(channels, static_cast<LONG>(spec.channels.size()));
        EXPECT_EQ(online, VARIANT_TRUE);
        EXPECT_EQ(type.utf8(), spec.identification);
        for (LONG c = 1; c <= channels; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            ComPtr<IChannel> channel = Channel(a, c);
            ComPtr<IAuxFilter> aux;
            ASSERT_EQ(channel->get_AuxFilter(aux.put()), S_OK);
            Bstr auxType;
            aux->get_Type(auxType.put());
            EXPECT_EQ(Text(&IChannel::get_Type, channel.get()), spec.channels[c - 1].type);
            EXPECT_EQ(auxType.utf8(), spec.channels[c - 1].aux);
            // The values as the simulator holds them, read back after the probe.
            ComPtr<IParameter> lower, sensitivity, cable, supply;
            channel->get_LowerFrequencyLimit(lower.put());
            channel->get_OutputSensitivity(sensitivity.put());
            ComPtr<ITransducer> transducer = Transducer(a, c);
            transducer->get_CableLength(cable.put());
            transducer->get_Supply(supply.put());
            // Compared with what the simulator holds, not with fixed text; for amplifier 3 the
            // cable length below must therefore come out as 12.
            EXPECT_EQ(ValueText(lower.get()), chain_->Chain().Value(a, c, "L_F_L"));
            EXPECT_EQ(ValueText(sensitivity.get()), "-60"); // "O_S_1M"
            EXPECT_EQ(ValueText(cable.get()), chain_->Chain().Value(a, c, "C_L"));
            EXPECT_EQ(ValueText(supply.get()), chain_->Chain().Value(a, c, "SUP"));
            EXPECT_EQ(State(cable.get()), PARAMETER_OK);
        }
    }
    // Every amplifier was read back once after the probe.
    for (int a = 1; a <= 3; ++a) {
        EXPECT_EQ(chain_->CountTo(a, "R_W?"), 1u) << a;
    }
}

TEST_F(ModelChainTest, ASecondRootIsRefusedAndTheFirstKeepsWorking) {
    Start(ThreeAmplifiers());
    HRESULT hr = S_OK;
    // The root made by Start is still held, which is why this creation yields null. Probing
    // afterwards shows that the refusal left the first root intact.
    EXPECT_FALSE(CreateRoot(&hr));
    EXPECT_EQ(hr, E_UNEXPECTED);
    Probe();
    LONG count = 0;
    EXPECT_EQ(port_->get_NumberOfAmplifiers(&count), S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(ModelChainTest, PortNumbersOutsideOneTo255AreRefused) {
    Start(ThreeAmplifiers());
    // The check has to be made on the full LONG: cut down to 16 bits, 65537 would become 1 and
    // pass as a valid port.
    for (LONG number : {0L, -1L, 256L, 65537L}) {
        EXPECT_EQ(root_->AddPort(number), E_INVALIDARG) << number;
    }
    LONG ports = 0;
    root_->get_NumberOfPorts(&ports);
    EXPECT_EQ(ports, 1);
}

TEST_F(ModelChainTest, AnEditGoesOnTheLineAndComesBackAcknowledged) {
    Start(ThreeAmplifiers());
    Probe();
    ComPtr<ITransducer> transducer = Transducer(1, 2);
    // Advised before the edit, because the first of the three expected events comes from put_Value
    // itself. The events carry the member's identifier, 503 for CableLength.
    events_.Advise(transducer.get(), IID_IParameterOwnerEvents);
    ComPtr<IParameter> cable;
    ASSERT_EQ(transducer->get_CableLength(cable.put()), S_OK);
    // Setting a value only marks the parameter as changed; it is SendChangedParameters on the
    // root, further down, that puts it on the line.
    ASSERT_EQ(cable->put_Value(Variant("25")), S_OK);
    EXPECT_EQ(State(cable.get()), PARAMETER_CHANGED);
    // Taken before sending, so that the wait and the loop below leave out the traffic of the
    // probe.
    const std::size_t from = chain_->LogSize();
    ASSERT_EQ(root_->SendChangedParameters(), S_OK);
    ASSERT_TRUE(chain_->WaitForLineTo(1, "I_C_2:C_L 25", from));
    EXPECT_EQ(WaitWhileSending(cable.get()), PARAMETER_OK);
    EXPECT_EQ(chain_->Chain().Value(1, 2, "C_L"), "25");
    // Changed, sending, acknowledged.
    EXPECT_TRUE(events_.WaitFor("ParameterChanged 503", 3));
    // Nothing else was changed, so nothing else was sent: the rest is the status poll.
    for (const SimulatedChain::Addressed& line : chain_->ReceivedBy(from)) {
        EXPECT_TRUE(line.text == "I_C_2:C_L 25" || line.text == "S_B?" || line.text == "RES S_B")
            << line.amp << ": " << line.text;
    }
}

// A refusal must show in two places: the parameter ends in the error state and the message log
// gets a row.
TEST_F(ModelChainTest, AValueTheAmplifierRefusesEndsFailed) {
    Start(ThreeAmplifiers());
    Probe();
    ComPtr<IParameter> cable;
    ASSERT_EQ(Transducer(3, 1)->get_CableLength(cable.put()), S_OK);
    ASSERT_EQ(cable->put_Value(Variant("30")), S_OK);
    // The amplifier refuses the value when the line arrives and flags it at its next poll; an
    // error queued beforehand could be reported at a poll before the line went out.
    chain_->Chain().RefuseSettings(3, "C_L");
    ASSERT_EQ(root_->SendChangedParameters(), S_OK);
    // The outcome is known only after a later poll, so the state is awaited and not read once.
    EXPECT_EQ(WaitWhileSending(cable.get()), PARAMETER_ERROR);
    EXPECT_TRUE(log_.WaitFor("Range error"));
}

TEST_F(ModelChainTest, StoredAndRecalledSetupsGoOnTheLineAndEveryValueIsReadBack) {
    Start(ThreeAmplifiers());
    Probe();
    ComPtr<IAmplifier> amp = Amplifier(2);
    events_.Advise(amp.get(), IID_IParameterOwnerEvents);
    // The probe has already sent R_W? to this amplifier. Without this position the last wait below
    // would be satisfied by that old line instead of the read-back that follows the recall.
    const std::size_t from = chain_->LogSize();
    ASSERT_EQ(amp->StoreSetup(2), S_OK);
    ASSERT_EQ(amp->RecallSetup(2, VARIANT_FALSE), S_OK);
    ASSERT_TRUE(chain_->WaitForLineTo(2, "S_S_U 2", from));
    ASSERT_TRUE(chain_->WaitForLineTo(2, "R_S_U 2", from));
    ASSERT_TRUE(chain_->WaitForLineTo(2, "R_W?", from));
    EXPECT_TRUE(events_.WaitFor("AllParametersChanged"));
    // A setup number that is not accepted is reported to the caller as a bad argument.
    EXPECT_EQ(amp->StoreSetup(6), E_INVALIDARG);
}

TEST_F(ModelChainTest, MonitoringReportsOverloadsOnceAndPeakLevels) {
    Start(ThreeAmplifiers());
    Probe();
    ComPtr<IChannel> channel = Channel(1, 1);
    events_.Advise(channel.get(), IID_IChannelEvents);
    ComPtr<IAmplifier> amp = Amplifier(1);
    // Monitoring belongs to the port as a whole: switching it on through amplifier 1 also shows in
    // the port's property, and amplifier 3 gets its line too.
    ASSERT_EQ(amp->put_Monitoring(VARIANT_TRUE), S_OK);
    VARIANT_BOOL portMonitoring = VARIANT_FALSE;
    port_->get_Monitoring(&portMonitoring);
    EXPECT_EQ(portMonitoring, VARIANT_TRUE);
    ASSERT_TRUE(chain_->WaitForLineTo(1, "I_C_1:M_S_E 31"));
    // Switching on reads the peak hold of the amplifier addressed last without an address
    // before each amplifier's lines: levels set before the last amplifier is reached vanish.
    ASSERT_TRUE(chain_->WaitForLineTo(3, "I_C_1:M_S_E 31"));
    // The status is logged as five binary digits, so 5 appears as [00101], while the event carries
    // the plain number.
    chain_->Chain().AddMeasurementStatus(1, 1, 5);
    chain_->Chain().SetPeakLevel(1, 1, 87);
    EXPECT_TRUE(events_.WaitFor("Overload 5"));
    EXPECT_TRUE(events_.WaitFor("PeakLevelChanged 87"));
    // The ASSERT also guarantees that the find_if below has a row to return, which is then
    // dereferenced.
    ASSERT_TRUE(log_.WaitFor("Overload [00101]"));
    // Rows() is copied once, so the count and the search look at the same state of the log.
    const std::vector<LogRow> rows = log_.Rows();
    const auto overloads = std::count_if(
        rows.begin(), rows.end(), [](const LogRow& row) { return row.text == "Overload [00101]"; });
    EXPECT_EQ(overloads, 1);
    auto row = std::find_if(rows.begin(), rows.end(),
                            [](const LogRow& r) { return r.text == "Overload [00101]"; });
    EXPECT_EQ(row->port, chain_->PortNumber());
    EXPECT_EQ(row->amp, 1);
    EXPECT_EQ(row->chan, 1);
    LONG peak = 0;
    channel->get_Peak(&peak);
    EXPECT_EQ(peak, 87);
}

TEST_F(ModelChainTest, TheResonanceTestReportsTheMeasuredFrequency) {
    Start(ThreeAmplifiers());
    Probe();
    // Set before the test is started, so that the simulated amplifier has this frequency to report
    // when it is asked.
    chain_->Chain().SetResonance(2, 1, 27450.5);
    ComPtr<ITransducer> transducer = Transducer(2, 1);
    events_.Advise(transducer.get(), IID_IParameterOwnerEvents);
    ASSERT_EQ(transducer->PerformMRTest(), S_OK);
    ASSERT_TRUE(chain_->WaitForLineTo(2, "I_C_1:M_R_F?"));
    // 701 is MRDeviation and 702 is MRMeasured. The deviation is announced last, so waiting for it
    // means that both events are recorded.
    ASSERT_TRUE(events_.WaitFor("ParameterChanged 701"));
    double measured = 0;
    transducer->get_MRMeasured(&measured);
    EXPECT_DOUBLE_EQ(measured, 27450.5);
    const std::vector<std::string> events = events_.Events();
    auto measuredAt = std::find(events.begin(), events.end(), "ParameterChanged 702");
    auto deviationAt = std::find(events.begin(), events.end(), "ParameterChanged 701");
    // This also fails when 702 is missing, because measuredAt is then the end of the list and
    // cannot be smaller.
    EXPECT_LT(measuredAt, deviationAt);
    EXPECT_TRUE(log_.WaitFor("MRT 27450.5 Hz"));
}

TEST_F(ModelChainTest, AnAmplifierGoingSilentTakesTheOnesAfterItOffline) {
    Start(ThreeAmplifiers());
    Probe();
    // Fetched while all three are online: afterwards the port counts one amplifier, but these
    // pointers must still answer and report that they are offline.
    ComPtr<IAmplifier> second = Amplifier(2);
    ComPtr<IAmplifier> third = Amplifier(3);
    chain_->Chain().SetSilent(2, true);
    // Waits for amplifier 3, although 2 is the one silenced, because 3 is reported after it; once
    // this event is there, both can be compared.
    ASSERT_TRUE(events_.WaitFor("OnAmplifierOffline 3", 1, 60s));
    const std::vector<std::string> events = events_.Events();
    auto two = std::find(events.begin(), events.end(), "OnAmplifierOffline 2");
    auto three = std::find(events.begin(), events.end(), "OnAmplifierOffline 3");
    EXPECT_LT(two, three);
    LONG count = 0;
    port_->get_NumberOfAmplifiers(&count);
    // Amplifier 3 still works in the simulator, but it sits behind the silent one, so only
    // amplifier 1 remains.
    EXPECT_EQ(count, 1);
    VARIANT_BOOL online = VARIANT_TRUE;
    second->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_FALSE);
    Amplifier(1)->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_TRUE);
    // Commands to an amplifier that is offline are refused with an error instead of being accepted
    // without effect.
    EXPECT_EQ(second->StoreSetup(1), E_UNEXPECTED);
    EXPECT_EQ(third->RecallWork(), E_UNEXPECTED);
    const std::vector<LogRow> rows = log_.Rows();
    // The log must name amplifier 2, where the chain broke, and not just the ones lost behind it.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const LogRow& row) { return row.code == 910 && row.amp == 2; }));
}

TEST_F(ModelChainTest, AWaitingProbeOnADeadLineReturns) {
    sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(2);
    Start(options);
    chain_->Chain().SetSilent(1, true);
    chain_->Chain().SetSilent(2, true);
    const auto start = std::chrono::steady_clock::now();
    // Finding no amplifier is not a failure of the call: it returns S_OK, and the count below is
    // 0.
    ASSERT_EQ(port_->Probe(VARIANT_TRUE), S_OK) << ErrorDescription();
    // The engine gives up after its fifth fruitless discovery, long before the port's own
    // bound of five minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300s);
    // Starts at -1 so that a getter that writes nothing is not taken for an empty chain.
    LONG count = -1;
    port_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(ModelChainTest, AProbeWithoutWaitingReturnsAtOnceAndTheAmplifiersFollow) {
    Start(ThreeAmplifiers());
    ASSERT_EQ(port_->PowerOn(1), S_OK);
    ASSERT_EQ(port_->Probe(VARIANT_FALSE), S_OK);
    // The engine refuses a probe while it discovers; the port is the same afterwards.
    EXPECT_EQ(port_->Probe(VARIANT_FALSE), E_FAIL);
    // The first discovery must be over before the next probe, which would otherwise be refused
    // just like the one above.
    ASSERT_TRUE(events_.WaitFor("ProbeCompleted", 1, 60s));
    ASSERT_EQ(port_->Probe(VARIANT_TRUE), S_OK) << ErrorDescription();
    LONG count = 0;
    port_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 3);
}

TEST_F(ModelChainTest, RemovingAPortClosesItsEngineAndKeepsHeldPointers) {
    Start(ThreeAmplifiers());
    Probe();
    ComPtr<IAmplifier> amp = Amplifier(1);
    ComPtr<IUnknown> ports;
    // Taken while the port is still in the list, so that the enumerator can be tried after the
    // removal.
    ASSERT_EQ(root_->get_EnumPorts(ports.put()), S_OK);
    ASSERT_EQ(root_->RemovePort(chain_->PortNumber()), S_OK);
    // Removing a port that is no longer there is answered with S_FALSE, the counterpart of adding
    // one twice.
    EXPECT_EQ(root_->RemovePort(chain_->PortNumber()), S_FALSE);
    const std::size_t lines = chain_->LogSize();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(chain_->LogSize(), lines) << "the engine went on polling";
    LONG number = 0;
    // The fixture still holds the port. What it knows by itself, such as its number, stays
    // readable, while a probe, which needs the engine, is refused.
    EXPECT_EQ(port_->get_Number(&number), S_OK);
    EXPECT_EQ(number, chain_->PortNumber());
    VARIANT_BOOL online = VARIANT_TRUE;
    amp->get_IsOnline(&online);
    EXPECT_EQ(online, VARIANT_FALSE);
    EXPECT_EQ(port_->Probe(VARIANT_TRUE), E_UNEXPECTED);
    // The enumerator taken before still holds the port.
    ComPtr<IEnumVARIANT> items = ComPtr<IEnumVARIANT>::query(ports.get());
    Variant item;
    ULONG fetched = 0;
    EXPECT_EQ(items->Next(1, &item, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
}

TEST_F(ModelChainTest, ReleasingEverythingEndsTheTrafficAndEveryEvent) {
    Start(ThreeAmplifiers());
    Probe();
    ASSERT_EQ(Amplifier(1)->put_Monitoring(VARIANT_TRUE), S_OK);
    // Amplifier 3 is reached last when monitoring is switched on. A peak level set earlier could
    // be read away before the events are advised.
    ASSERT_TRUE(chain_->WaitForLineTo(3, "I_C_1:M_S_E 31"));
    chain_->Chain().SetPeakLevel(1, 1, 40);
    events_.Advise(Channel(1, 1).get(), IID_IChannelEvents);
    ASSERT_TRUE(events_.WaitFor("PeakLevelChanged 40"));
    // Port and root are both let go while monitoring is running, so the release itself has to stop
    // the polling.
    port_ = nullptr;
    root_ = nullptr;
    const std::size_t lines = chain_->LogSize();
    // Both totals are taken after the release. A line or an event that arrives during the pause
    // makes them differ.
    const std::size_t seen = events_.Events().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(chain_->LogSize(), lines);
    EXPECT_EQ(events_.Events().size(), seen);
    // A new root may follow the released one.
    HRESULT hr = S_OK;
    EXPECT_TRUE(CreateRoot(&hr));
    EXPECT_EQ(hr, S_OK);
}

TEST_F(ModelChainTest, TheMessageLogIsCreatedOnFirstUse) {
    // Start is not used here because it hooks the recording log before adding the port, and this
    // test needs a root that has no log yet.
    chain_ = std::make_unique<SimulatedChain>(ThreeAmplifiers());
    root_ = CreateRoot();
    ASSERT_TRUE(root_);
    EXPECT_EQ(root_->ShowMessageLog(), S_OK);
    ASSERT_EQ(root_->AddPort(chain_->PortNumber()), S_OK);
    ASSERT_EQ(root_->get_Port(chain_->PortNumber(), port_.put()), S_OK);
    ASSERT_EQ(port_->Probe(VARIANT_TRUE), S_OK) << ErrorDescription();
    // The hooked log replaces it; hooking the same one twice takes one reference.
    ASSERT_EQ(root_->HookMessageLog(&log_), S_OK);
    // Counted after the first hook, so the number already includes the root's reference. Hooking
    // again must leave it as it is, and hooking null must give back exactly one.
    const ULONG references = log_.References();
    ASSERT_EQ(root_->HookMessageLog(&log_), S_OK);
    EXPECT_EQ(log_.References(), references);
    ASSERT_EQ(root_->HookMessageLog(nullptr), S_OK);
    EXPECT_EQ(log_.References(), references - 1);
}

} // namespace
} // namespace tq::device_model::test
