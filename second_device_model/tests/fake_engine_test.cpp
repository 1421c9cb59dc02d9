// The port and its amplifiers on a scripted engine: where the engine refuses, never reports,
// or answers in forms the simulator does not produce, and who keeps whom alive.

#include "model_rig.h"
#include "port.h"
#include "test_objects.h"

#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/taskmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tq::rv40data::testing {
namespace {

using namespace tq::rv40;

// An engine whose chain and answers the test sets; callbacks are the test's to make.
class FakeEngine final : public CZelkaMgrIF {
public:
    HRESULT StartLog() override { return S_OK; }
    HRESULT StopLog() override { return S_OK; }
    // The test makes its callbacks through this pointer, often from a thread of its own, hence the
    // atomic.
    HRESULT Advise(CZelkaMgrIFEvents* s) override {
        sink = s;
        return S_OK;
    }
    HRESULT Unadvise() override {
        sink = nullptr;
        return S_OK;
    }
    HRESULT PowerOn(SHORT count) override {
        powerOns.push_back(count);
        return S_OK;
    }
    HRESULT PowerOff() override { return S_OK; }
    // The engine is a member of the fixture, so nothing is freed. The flag lets a test see the
    // moment at which the model let go of its engine.
    HRESULT Release() override {
        released = true;
        return S_OK;
    }
    HRESULT OpenPort(SHORT, LONG, char, LONG, LONG) override { return S_OK; }
    HRESULT ClosePort() override { return S_OK; }
    // Only notes that the probe was asked for. No report follows by itself: ProbeWith makes it
    // from a worker, and a test without a worker sees an engine that stays silent.
    HRESULT Probe() override {
        probed = true;
        return probeResult;
    }
    HRESULT DownloadTedsTemplates(LONG) override { return E_NOTIMPL; }
    HRESULT GetConfiguration(LONG amp, tConfiguration** out) override {
        // The receiver frees the record, so it comes from the COM allocator. That memory is raw,
        // and a default record is assigned before fields are set.
        auto* record = static_cast<tConfiguration*>(CoTaskMemAlloc(sizeof(tConfiguration)));
        *record = tConfiguration{};
        // Amplifier 2 gets 1002. The number depends on the position only, so a second probe finds
        // the same serials again, which the copy test needs.
        record->serialNumber = 1000 + amp;
        for (auto& channel : record->channels) {
            // Each channel gets a string of its own, since each BSTR is freed on its own.
            channel.auxFilter = SysAllocStringView(u"N_A_F_M");
        }
        *out = record;
        return S_OK;
    }
    HRESULT GetAmplifiers(LONG* count, tAmplifierInfo** out) override {
        *count = static_cast<LONG>(types.size());
        // Room for at least one record is asked for, so an empty chain still yields a block, with
        // a count of 0.
        auto* block = static_cast<tAmplifierInfo*>(
            CoTaskMemAlloc(sizeof(tAmplifierInfo) * std::max<std::size_t>(1, types.size())));
        for (std::size_t i = 0; i < types.size(); ++i) {
            // For the second amplifier this gives 2001 where GetConfiguration gives 1002. The
            // tests expect 1002 from get_Serial, so the configuration decides.
            block[i] = {1, static_cast<LONG>(2000 + i), SysAllocStringView(types[i])};
        }
        *out = block;
        return S_OK;
    }
    // The amplifier number is ignored: whichever amplifier is asked about, the answers are those
    // the test set last.
    HRESULT GetQueryAnswers(LONG, LONG* count, tQueryAnswer** out) override {
        *count = static_cast<LONG>(answers.size());
        auto* block = static_cast<tQueryAnswer*>(
            CoTaskMemAlloc(sizeof(tQueryAnswer) * std::max<std::size_t>(1, answers.size())));
        for (std::size_t i = 0; i < answers.size(); ++i) {
            block[i].channel = answers[i].channel;
            block[i].keyword = SysAllocStringView(answers[i].keyword);
            // VariantCopy clears its target first, so the raw memory must be made an empty variant
            // before it.
            VariantInit(&block[i].value);
            VariantCopy(&block[i].value, &answers[i].value);
        }
        *out = block;
        return S_OK;
    }
    HRESULT GetAmplifierCount(LONG* count) override {
        *count = static_cast<LONG>(types.size());
        return S_OK;
    }
    HRESULT IsAmplifierOnline(LONG, LONG* online) override {
        *online = 1;
        return S_OK;
    }
    // Noted as "amplifier channel keyword", for instance "2 0 R_W", which ProbeWith reads back to
    // know whom to answer.
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override {
        queries.push_back(std::to_string(amp) + " " + std::to_string(channel) + " " +
                          Utf8FromBstr(keyword));
        return S_OK;
    }
    // The command is noted also when commandResult makes it fail. The value is not kept.
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT, BSTR) override {
        commands.push_back(std::to_string(amp) + " " + std::to_string(channel) + " " +
                           Utf8FromBstr(keyword));
        return commandResult;
    }

    struct Answer {
        LONG channel;
        std::u16string keyword;
        Variant value;
    };
    std::atomic<CZelkaMgrIFEvents*> sink{nullptr};
    HRESULT probeResult = S_OK;
    HRESULT commandResult = S_OK;
    // The type at index 0 belongs to amplifier 1, and so on along the chain.
    std::vector<std::u16string> types;
    std::vector<Answer> answers;
    std::vector<std::string> queries;
    std::vector<std::string> commands;
    std::vector<SHORT> powerOns;
    std::atomic<bool> released{false};
    std::atomic<bool> probed{false};
};

// The factory takes a plain function without a context argument, so the current test's engine
// reaches MakeFake through this global.
FakeEngine* g_engine = nullptr;

HRESULT MakeFake(CZelkaMgrIF** out) {
    *out = g_engine;
    return S_OK;
}

class Rv40FakeEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before ConnectPort, by which time the factory must have an engine to hand out.
        g_engine = &engine;
        // Short bounds, so the test of an engine that never reports takes a fraction of a second.
        ProbeBounds bounds;
        bounds.discovery = std::chrono::milliseconds(300);
        bounds.readBack = std::chrono::milliseconds(300);
        bounds.perAmplifier = std::chrono::milliseconds(0);
        tq::com::ComObject<TQController>* made = nullptr;
        ASSERT_EQ(tq::com::ComObject<TQController>::CreateInstance(
                      &made, MakePortFactory(&MakeFake, bounds)),
                  S_OK);
        controller.attach(static_cast<IController*>(made));
        ASSERT_EQ(tq::com::ComObject<EventLines>::CreateInstance(&events), S_OK);
        auto container = ComPtr<IConnectionPointContainer>::query(controller.get());
        container->FindConnectionPoint(IID_IControllerEvents, point.put());
        // The cookie is kept because it is the only way to end this subscription in TearDown.
        point->Advise(static_cast<IControllerEvents*>(events), &cookie);
        ASSERT_EQ(controller->ConnectPort(3, port.put()), S_OK);
    }
    void TearDown() override {
        // Some tests unsubscribe and clear the pointer themselves to let the model go, and the
        // cookie must not be used twice.
        if (point) {
            point->Unadvise(cookie);
        }
        point = nullptr;
        port = nullptr;
        controller = nullptr;
        // The sink is held by a raw pointer, so its reference is given back by hand, after the
        // model has been let go.
        static_cast<IControllerEvents*>(events)->Release();
    }
    // A waiting probe on this thread, the engine's report on a worker of the test's.
    HRESULT ProbeWith(std::vector<std::u16string> types) {
        engine.types = std::move(types);
        engine.queries.clear();
        // Cleared before the worker starts. Otherwise a second probe in the same test would find
        // the flag of the first and report too early.
        engine.probed = false;
        std::thread worker([&] {
            while (!engine.probed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // During this call the model learns the chain and asks for the read-back of each
            // amplifier it knows, which fills engine.queries for the loop below.
            engine.sink.load()->ProbeCompleted();
            // Set before the queries are reported complete, since the model then fetches the
            // answers from the engine.
            engine.answers = {{0, u"R_W", Variant()}};
            // Every second read-back fails.
            for (const std::string& query : std::vector<std::string>(engine.queries)) {
                // The number at the front of the note is the amplifier: "4 0 R_W" gives 4.
                const LONG k = std::stoi(query);
                // Success for odd numbers only, so amplifier 1 is read back and amplifiers 2 and 4
                // are not.
                engine.sink.load()->QueryCompleted(k, 0, Bstr("R_W").get(), k % 2 == 1);
            }
        });
        // Blocks this thread until the worker's reports are in or the bounds run out.
        const HRESULT hr = port->Probe(VARIANT_TRUE);
        // The worker uses locals of this function by reference, so it must end before the return.
        worker.join();
        return hr;
    }
    // Amplifiers count from 1. Each call takes a new reference, which matters in the tests about
    // lifetime.
    ComPtr<IRv40Amplifier> Amp(LONG idx) {
        ComPtr<IAmplifier> amp;
        port->get_Amplifier(idx, amp.put());
        return ComPtr<IRv40Amplifier>::query(amp.get());
    }
    // Plays one completed query. The report itself names G, whatever the answers hold; channels
    // and keywords are taken from the answer list.
    HRESULT Answer(LONG amp, std::vector<FakeEngine::Answer> answers) {
        engine.answers = std::move(answers);
        return engine.sink.load()->QueryCompleted(amp, 0, Bstr("G").get(), TRUE);
    }

    ModelRig rig; // the recording log and the private home
    // Declared before the controller and the port, so it outlives them when the fixture is
    // destroyed.
    FakeEngine engine;
    ComPtr<IController> controller;
    ComPtr<IPort> port;
    ComPtr<IConnectionPoint> point;
    tq::com::ComObject<EventLines>* events = nullptr;
    DWORD cookie = 0;
};

TEST_F(Rv40FakeEngineTest, ARefusedProbeReturnsTheEnginesCodeAtOnce) {
    // The refusal comes back both to a caller that waits and to one that does not. No worker is
    // needed, as the engine never starts.
    engine.probeResult = E_UNEXPECTED;
    EXPECT_EQ(port->Probe(VARIANT_TRUE), E_UNEXPECTED);
    EXPECT_NE(LastError().first.find("the engine refused the probe"), std::string::npos);
    EXPECT_EQ(port->Probe(VARIANT_FALSE), E_UNEXPECTED);
}

TEST_F(Rv40FakeEngineTest, AnEngineThatNeverReportsEndsTheWaitWithAClearError) {
    // Nothing calls ProbeCompleted here, so only the time bounds end the wait.
    EXPECT_EQ(port->Probe(VARIANT_TRUE), E_FAIL);
    EXPECT_NE(LastError().first.find("the probe did not complete"), std::string::npos);
}

TEST_F(Rv40FakeEngineTest, AFailedReadBackEndsTheWaitAndUnknownTypesAreSkipped) {
    // Amplifier 2's read-back fails; amplifiers 3 and 5 are of types the model has not.
    EXPECT_EQ(ProbeWith({u"TQRv40A", u"TQRv40B", u"TQRv40C", u"TQRv40", u"<Unknown>"}), S_OK);
    LONG count = 0;
    port->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 3);
    // The known amplifiers keep their place in the chain: the third one kept is asked for as 4,
    // not renumbered to 3.
    EXPECT_EQ(engine.queries, (std::vector<std::string>{"1 0 R_W", "2 0 R_W", "4 0 R_W"}));
    EXPECT_TRUE(events->WaitFor("OnProbeCompleted 3"));
    // Three read-backs ended, but those of 2 and 4 failed, so only amplifier 1 announces its
    // parameters.
    EXPECT_EQ(events->Starting("OnAllParametersChanged"),
              (std::vector<std::string>{"OnAllParametersChanged 1"}));
}

TEST_F(Rv40FakeEngineTest, AnswersForAllChannelsAndInTheirLongFormsReachEveryChannel) {
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    ComPtr<IRv40Amplifier> amp = Amp(1);
    events->Clear();
    // Channel -1 stands for all channels. The later G_100 entries for channels 0 and 22 name no
    // channel of the amplifier and must change nothing, so G_10 has to survive them on channels 1
    // to 16.
    ASSERT_EQ(Answer(1, {{-1, u"GAIN", Variant("GAIN_10")},
                         {3, u"ENABLE", Variant("YES")},
                         {4, u"EN", Variant("N")},
                         {5, u"LUMIVO_CURRENT", Variant("OFF")},
                         {0, u"MUX", Variant(std::int16_t{0})},
                         {0, u"G", Variant("G_100")},
                         {22, u"G", Variant("G_100")},
                         {6, u"L_F_L", Variant("FREQUENCY_1HZ")}}),
              S_OK);
    for (LONG ch = 1; ch <= 16; ++ch) {
        ComPtr<IParameter> gain;
        amp->get_Gain(ch, gain.put());
        EXPECT_EQ(ValueText(gain.get()), "G_10") << ch;
    }
    // Takes the getter as a member pointer, so one helper reads the parameters of different kinds.
    auto value = [&](HRESULT (IRv40Amplifier::*get)(LONG, IParameter**), LONG ch) {
        ComPtr<IParameter> parameter;
        (amp.get()->*get)(ch, parameter.put());
        return ValueText(parameter.get());
    };
    // ENABLE with YES and EN with N both lead to Mode, as MODE_EN on channel 3 and MODE_DI on
    // channel 4.
    EXPECT_EQ(value(&IRv40Amplifier::get_Mode, 3), "MODE_EN");
    EXPECT_EQ(value(&IRv40Amplifier::get_Mode, 4), "MODE_DI");
    EXPECT_EQ(value(&IRv40Amplifier::get_LumivoCurrent, 5), "OF");
    EXPECT_EQ(value(&IRv40Amplifier::get_LowerFrequencyLimit, 6), "F_1");
    ComPtr<IParameter> mux;
    amp->get_Mux(mux.put());
    Variant muxValue;
    mux->get_Value(&muxValue);
    EXPECT_EQ(muxValue.vt, VT_BOOL) << "off is the range's False";
    EXPECT_EQ(events->Starting("OnParameterChanged 1 G").size(), 16u);
    // Sixteen gains plus five others: Mode on channels 3 and 4, LumivoCurrent on 5,
    // LowerFrequencyLimit on 6, and Mux. The entries for channels 0 and 22 raised no event.
    EXPECT_EQ(events->Starting("OnParameterChanged").size(), 16u + 5u);
}

TEST_F(Rv40FakeEngineTest, ASensitivityWithoutItsUnitLeavesTheNextRecordItsOwn) {
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    ComPtr<IRv40Amplifier> amp = Amp(1);
    ASSERT_EQ(Answer(1, {{2, u"T_I", Variant(std::int32_t{4711})}}), S_OK);
    // T_S comes twice for a channel, first as the number and then as text for its unit. Channel 2
    // has only the number, so the unit that follows under channel 3 must not be given to channel
    // 2.
    ASSERT_EQ(Answer(1, {{2, u"T_S", Variant(2.5)},
                         {2, u"T_S_N", Variant("12345")},
                         {3, u"T_S", Variant(1.5)},
                         {3, u"T_S", Variant("V/PA")},
                         {7, u"T_S_N", Variant("NOT_AVAILABLE")}}),
              S_OK);
    double sensitivity = 0;
    amp->get_TransducerSensitivity(2, &sensitivity);
    EXPECT_DOUBLE_EQ(sensitivity, 2.5);
    Bstr text;
    amp->get_TransducerSensitivityUnits(2, text.put());
    EXPECT_EQ(text.utf8(), "");
    amp->get_TransducerSerial(2, text.put());
    EXPECT_EQ(text.utf8(), "12345");
    amp->get_TransducerSensitivityUnits(3, text.put());
    // The engine's V/PA is brought into the usual spelling.
    EXPECT_EQ(text.utf8(), "V/Pa");
    amp->get_TransducerSerial(7, text.put());
    // NOT_AVAILABLE is the engine's word for a missing serial and is not passed on as if it were
    // one.
    EXPECT_EQ(text.utf8(), "");
    EXPECT_TRUE(events->WaitFor("OnAmplifierZUDACompleted 1 2"));
    EXPECT_TRUE(events->WaitFor("OnAmplifierZUDACompleted 1 7"));
}

TEST_F(Rv40FakeEngineTest, IdentificationEndsAlsoWhenItFails) {
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    events->Clear();
    // The command refused, the query failed, a type that is no number.
    ASSERT_EQ(engine.sink.load()->CommandCompleted(1, 4, Bstr("T_I").get(), FALSE), S_OK);
    EXPECT_TRUE(events->WaitFor("OnAmplifierZUDACompleted 1 4"));
    // The failure is handed back to the engine, yet the identification still has to end for each
    // channel that -1 covers.
    EXPECT_EQ(engine.sink.load()->QueryCompleted(1, -1, Bstr("T_I").get(), FALSE), E_FAIL);
    // One event from channel 4 above and sixteen from the failed query make 17.
    EXPECT_TRUE(events->WaitFor("OnAmplifierZUDACompleted 1 ", 1 + 16));
    ASSERT_EQ(Answer(1, {{5, u"T_I", Variant("X")}}), S_OK);
    // Channel 5 was already counted once with the failed query for all channels, so its own
    // failure is the second event.
    EXPECT_TRUE(events->WaitFor("OnAmplifierZUDACompleted 1 5", 2));
}

TEST_F(Rv40FakeEngineTest, ARefusedCommandLeavesNothingSending) {
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    ComPtr<IRv40Amplifier> amp = Amp(1);
    // All sixteen gains are changed, so the send has work on each channel when the engine refuses.
    for (LONG ch = 1; ch <= 16; ++ch) {
        ComPtr<IParameter> gain;
        amp->get_Gain(ch, gain.put());
        ASSERT_EQ(gain->put_Value(Variant("G_10")), S_OK);
    }
    engine.commandResult = E_UNEXPECTED;
    EXPECT_EQ(amp->SendChangedParameters(), E_UNEXPECTED);
    ComPtr<IParameter> gain;
    amp->get_Gain(9, gain.put());
    PARAMETER_STATE_T state = PARAMETER_OK;
    gain->get_State(&state);
    // The parameter is back to changed and not left as sending, so the value can be sent again
    // later.
    EXPECT_EQ(state, PARAMETER_CHANGED);
    LONG started = 0;
    EXPECT_EQ(amp->QueryZUDA(-1, &started), E_UNEXPECTED);
    // An unknown completed command is the engine's to hear of.
    EXPECT_EQ(engine.sink.load()->CommandCompleted(1, 0, Bstr("XYZ").get(), TRUE), E_FAIL);
    // A report for an amplifier that is not there changes nothing.
    EXPECT_EQ(engine.sink.load()->AllOverload(7, 1, 1), E_FAIL);
}

// A client's amplifier keeps the model; an amplifier let go by a new probe lives alone.
TEST_F(Rv40FakeEngineTest, AnAttachedAmplifierKeepsTheControllerAndADetachedOneLivesAlone) {
    ASSERT_EQ(ProbeWith({u"TQRv40A", u"TQRv40B"}), S_OK);
    ComPtr<IRv40Amplifier> first = Amp(1);
    ComPtr<IRv40Amplifier> second = Amp(2);
    // The serial of amplifier 1 is the same as before, but the probe makes new objects and lets go
    // of the old ones, even those a client still holds.
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    // The first probe's amplifiers are detached now; the new one is attached.
    ComPtr<IRv40Amplifier> fresh = Amp(1);
    point->Unadvise(cookie);
    point = nullptr;
    port = nullptr;
    controller = nullptr;
    // Held by the fresh amplifier only, the model is still there and its engine open.
    EXPECT_FALSE(engine.released);
    ComPtr<IPort> itsPort;
    ASSERT_EQ(fresh->get_Port(itsPort.put()), S_OK);
    ASSERT_TRUE(itsPort);
    // The port would keep the model too, so it goes first; the fresh amplifier is then the last
    // holder.
    itsPort = nullptr;
    fresh = nullptr;
    // The references first and second are still held here, which shows that detached amplifiers do
    // not count.
    EXPECT_TRUE(engine.released) << "the last reference ended the model";
    // The detached ones live on by themselves.
    LONG serial = 0;
    EXPECT_EQ(second->get_Serial(&serial), S_OK);
    EXPECT_EQ(serial, 1002);
    ComPtr<IParameter> gain;
    EXPECT_EQ(second->get_Gain(1, gain.put()), S_OK);
    EXPECT_EQ(gain->put_Value(Variant("G_10")), S_OK);
    // The value could be changed on the detached amplifier, but there is no port to send it
    // through.
    EXPECT_EQ(gain->Send(), E_FAIL);
    gain = nullptr;
    first = nullptr;
    second = nullptr;
}

} // namespace
} // namespace tq::rv40data::testing

namespace tq::rv40data::testing {
namespace {

// The worker may hand back the model's last reference (a client holding only an amplifier
// that goes offline): the model ends on the worker, after the callback let go of the port.
TEST_F(Rv40FakeEngineTest, TheLastReferenceHandedBackOnTheWorkerEndsTheModel) {
    ASSERT_EQ(ProbeWith({u"TQRv40A", u"TQRv40A"}), S_OK);
    ComPtr<IRv40Amplifier> second = Amp(2);
    // Copied, because the model may withdraw its sink from the engine while the callback is still
    // running.
    CZelkaMgrIFEvents* sink = engine.sink;
    point->Unadvise(cookie);
    point = nullptr;
    port = nullptr;
    controller = nullptr;
    EXPECT_FALSE(engine.released);
    // The error names amplifier 1, yet amplifier 2, the only one held, is offline afterwards as
    // well.
    std::thread worker([&] { EXPECT_EQ(sink->ErrorReported(1, 910, Bstr("gone").get()), S_OK); });
    worker.join();
    // Checked after the join, so the end of the model took place within the worker's callback.
    EXPECT_TRUE(engine.released);
    VARIANT_BOOL online = VARIANT_TRUE;
    EXPECT_EQ(second->get_IsOnline(&online), S_OK);
    EXPECT_EQ(online, VARIANT_FALSE);
    second = nullptr;
}

} // namespace
} // namespace tq::rv40data::testing

namespace tq::rv40data::testing {
namespace {

TEST_F(Rv40FakeEngineTest, ASetupIsCopiedOntoTheAmplifierOfTheSameSerialOnly) {
    ASSERT_EQ(ProbeWith({u"TQRv40A", u"TQRv40A"}), S_OK);
    ComPtr<IRv40Amplifier> old = Amp(1);
    // The second probe detaches old and creates a new amplifier with the same serial, 1001.
    ASSERT_EQ(ProbeWith({u"TQRv40A", u"TQRv40A"}), S_OK);
    ComPtr<IParameter> oldGain;
    old->get_Gain(3, oldGain.put());
    ASSERT_EQ(oldGain->put_Value(Variant("G_10")), S_OK);
    ASSERT_EQ(old->put_TransducerSensitivity(3, 0.5), S_OK);
    events->Clear();
    ASSERT_EQ(port->CopySetupFromAmplifier(old.get()), S_OK);
    ComPtr<IRv40Amplifier> fresh = Amp(1);
    ComPtr<IParameter> gain;
    fresh->get_Gain(3, gain.put());
    EXPECT_EQ(ValueText(gain.get()), "G_10");
    PARAMETER_STATE_T state = PARAMETER_OK;
    gain->get_State(&state);
    // The copied value waits as changed; copying alone sends nothing to the amplifier.
    EXPECT_EQ(state, PARAMETER_CHANGED);
    double sensitivity = 0;
    fresh->get_TransducerSensitivity(3, &sensitivity);
    EXPECT_DOUBLE_EQ(sensitivity, 0.5);
    EXPECT_EQ(events->Starting("OnParameterChanged 1 G 3"),
              std::vector<std::string>{"OnParameterChanged 1 G 3 CHANGED"});
    // The other amplifier of the chain has another serial.
    ComPtr<IParameter> other;
    Amp(2)->get_Gain(3, other.put());
    EXPECT_EQ(ValueText(other.get()), "");
    // Asked directly, a serial that differs, 1002 against 1001, is an error, while the port's copy
    // passed over this amplifier and succeeded.
    EXPECT_EQ(Amp(2)->CopySetupFromAmplifier(old.get()), E_FAIL);
    EXPECT_EQ(LastError().first, "Serials do not match");
}

} // namespace
} // namespace tq::rv40data::testing

namespace tq::rv40data::testing {
namespace {

TEST_F(Rv40FakeEngineTest, PowerOnWithNoAmplifiersSendsNothing) {
    // Zero or a negative count is accepted as nothing to do, without a call to the engine.
    EXPECT_EQ(port->PowerOn(0), S_OK);
    EXPECT_EQ(port->PowerOn(-3), S_OK);
    EXPECT_TRUE(engine.powerOns.empty());
    EXPECT_EQ(port->PowerOn(4), S_OK);
    EXPECT_EQ(engine.powerOns, std::vector<SHORT>{4});
    EXPECT_EQ(port->Disconnect(), S_OK);
    LONG number = 0;
    EXPECT_EQ(port->get_PortNumber(&number), S_OK);
    // The number given to ConnectPort is still known after the disconnect.
    EXPECT_EQ(number, 3);
}

// Late-bound clients reach the port and its amplifiers by name, with the defaults of the
// arguments they leave out.
TEST_F(Rv40FakeEngineTest, PortAndAmplifierAnswerByName) {
    ASSERT_EQ(ProbeWith({u"TQRv40B"}), S_OK);
    auto call = [](IDispatch* object, const char* name, WORD flags, std::vector<Variant> args,
                   VARIANT* result) {
        // Widens the name one char at a time, which is right for ASCII names only.
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        LPOLESTR names[] = {const_cast<LPOLESTR>(wide.c_str())};
        DISPID id = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
        // Invoke expects the last argument first, so {"G", 2} is passed as {2, "G"}.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr,
                          static_cast<UINT>(args.size()), 0};
        return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    };
    auto dispatch = ComPtr<IDispatch>::query(port.get());
    Variant count;
    EXPECT_EQ(call(dispatch.get(), "NumberOfAmplifiers", DISPATCH_PROPERTYGET, {}, &count), S_OK);
    EXPECT_EQ(count.lVal, 1);
    Variant amplifier;
    ASSERT_EQ(call(dispatch.get(), "Amplifier", DISPATCH_PROPERTYGET, {Variant(std::int32_t{1})},
                   &amplifier),
              S_OK);
    // Objects come back as IDispatch pointers owned by the variant, so the next call by name can
    // go straight through pdispVal.
    ASSERT_EQ(amplifier.vt, VT_DISPATCH);
    Variant type;
    EXPECT_EQ(call(amplifier.pdispVal, "TypeNumber", DISPATCH_PROPERTYGET, {}, &type), S_OK);
    EXPECT_EQ(Utf8FromBstr(type.bstrVal), "TQRv40B");
    Variant gain;
    ASSERT_EQ(call(amplifier.pdispVal, "Parameter", DISPATCH_PROPERTYGET,
                   {Variant("G"), Variant(std::int32_t{2})}, &gain),
              S_OK);
    ASSERT_EQ(gain.vt, VT_DISPATCH);
    Variant channel;
    EXPECT_EQ(call(gain.pdispVal, "Channel", DISPATCH_PROPERTYGET, {}, &channel), S_OK);
    EXPECT_EQ(channel.lVal, 2);
    Variant fast;
    EXPECT_EQ(call(amplifier.pdispVal, "FastAccess", DISPATCH_PROPERTYGET, {}, &fast), S_OK);
    EXPECT_NE(fast.lVal, 0);
}

} // namespace
} // namespace tq::rv40data::testing

namespace tq::rv40data::testing {
namespace {

// Keeps every amplifier an overload event names, as a program posting events to its window
// does.
class KeepingSink : public EventLines {
public:
    HRESULT OnOverload(IAmplifier* Amp, LONG, OVERLOAD_T) override {
        // The pointer is only lent for the event, so the sink needs a reference of its own to use
        // it later.
        kept.push_back(ComPtr<IAmplifier>(Amp));
        return S_OK;
    }
    std::vector<ComPtr<IAmplifier>> kept;
};

// A reference a sink takes on the worker does not keep the model: the client's last release
// of the controller may come while the event is under way, and must not be undone by it.
TEST_F(Rv40FakeEngineTest, AmplifiersKeptFromWorkerEventsDoNotKeepTheModel) {
    ASSERT_EQ(ProbeWith({u"TQRv40A"}), S_OK);
    tq::com::ComObject<KeepingSink>* keeping = nullptr;
    ASSERT_EQ(tq::com::ComObject<KeepingSink>::CreateInstance(&keeping), S_OK);
    DWORD keepingCookie = 0;
    // A second subscription beside the fixture's, with its own cookie; both must end before the
    // model can go.
    ASSERT_EQ(point->Advise(static_cast<IControllerEvents*>(keeping), &keepingCookie), S_OK);
    CZelkaMgrIFEvents* sink = engine.sink;
    std::thread worker([&] { EXPECT_EQ(sink->AllOverload(1, 1, 0), S_OK); });
    worker.join();
    ASSERT_EQ(keeping->kept.size(), 1u);
    point->Unadvise(keepingCookie);
    point->Unadvise(cookie);
    point = nullptr;
    port = nullptr;
    controller = nullptr;
    // The kept amplifier did not hold the model, unlike one a client fetched from the port itself.
    EXPECT_TRUE(engine.released);
    VARIANT_BOOL online = VARIANT_TRUE;
    // The kept object can still be called after the model has ended, and answers that it is
    // offline.
    EXPECT_EQ(keeping->kept[0]->get_IsOnline(&online), S_OK);
    EXPECT_EQ(online, VARIANT_FALSE);
    static_cast<IControllerEvents*>(keeping)->Release();
}

} // namespace
} // namespace tq::rv40data::testing
