// Client threads and an engine's worker at one parameter, and client threads at one controller:
// no data race (the thread sanitizer build proves it), and the outcomes a single thread gets.

#include "controller.h"
#include "parameter.h"
#include "recording_objects.h"
#include "test_objects.h"

#include "com/class_factory.h"
#include "com/create.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tq::rv40data {
namespace {

// Stands in for the object a parameter reports to. Its methods are called from the client thread
// and the worker alike, so the counters are atomic.
class CountingParameterOwner final : public testing::CountingOwner, public ParameterOwner {
public:
    bool IsOnline() override { return true; }
    // Accepts the command and sends nothing. The completion comes from the worker thread, which
    // calls CommandCompleted on its own schedule.
    HRESULT SendCommand(LONG, BSTR, const VARIANT&) override {
        ++commands;
        return S_OK;
    }
    // Calls back into the parameter from within its event, as a client may. A parameter that held
    // a non-recursive lock while it fired would hang here.
    void ParameterChanged(IParameter* parameter) override {
        PARAMETER_STATE_T state{};
        parameter->get_State(&state);
        ++events;
    }
    // The out pointer is set to null before failing, as COM expects.
    HRESULT GetAmplifier(IAmplifier** amplifier) override {
        *amplifier = nullptr;
        return E_NOINTERFACE;
    }
    std::atomic<int> commands{0};
    std::atomic<int> events{0};
};

TEST(Rv40Concurrency, ClientWritesAndWorkerCompletionsOnOneParameter) {
    CountingParameterOwner owner;
    tq::com::EmbeddedObject<Parameter> parameter(&owner, owner, Descriptor(DescriptorRow::GainA),
                                                 3);
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    // Plays the engine's worker and completes commands without looking whether one is under way,
    // so completions meet the parameter in whatever state the client thread has left it.
    std::thread worker([&] {
        while (!done) {
            parameter.CommandCompleted(true);
            Variant value;
            parameter.get_Value(&value);
        }
    });
    std::thread reader([&] {
        while (!done) {
            Bstr text;
            parameter.get_ValueText(text.put());
            PARAMETER_STATE_T state{};
            parameter.get_State(&state);
        }
    });
    const char* gains[] = {"G_1", "G_10", "G_100"};
    // The gains rotate, G_1, G_10, G_100 and G_1 again. The three results are ignored, since the
    // interleaving decides which calls are refused.
    for (int round = 0; round < kRounds; ++round) {
        // Refused while sending; that is one of the outcomes.
        parameter.put_Value(Variant(gains[round % 3]));
        parameter.Send();
        parameter.Undo();
    }
    // Must be set before the joins, because both threads loop until they see it.
    done = true;
    worker.join();
    reader.join();
    // The last Send may still be waiting for its completion when the worker stops. This call
    // settles it, so the final state is OK whatever the interleaving was.
    parameter.CommandCompleted(true);
    PARAMETER_STATE_T state{};
    ASSERT_EQ(parameter.get_State(&state), S_OK);
    EXPECT_EQ(state, PARAMETER_OK);
    EXPECT_GT(owner.commands, 0);
    // Back to the owner's own single reference: those taken through the parameter in all threads
    // were released again.
    EXPECT_EQ(owner.references, 1u);
}

// Accepts and drops everything. It is here because the controller cannot be created without a
// message log.
class RecordingLog : public IMessageLog {
public:
    using Interfaces = tq::com::InterfaceList<IMessageLog>;
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG, LONG, LONG, LONG, BSTR) override { return S_OK; }
};

tq::com::ClassFactory g_logFactory(&tq::com::CreatePlain<RecordingLog>);

class QuietSink : public IControllerEvents {
public:
    using Interfaces = tq::com::InterfaceList<IControllerEvents>;
    HRESULT OnParameterChanged(IParameter*) override { return S_OK; }
    HRESULT OnAllParametersChanged(IAmplifier*) override { return S_OK; }
    HRESULT OnOverload(IAmplifier*, LONG, OVERLOAD_T) override { return S_OK; }
    HRESULT OnAmplifierChanged(IAmplifier*, LONG, AMPLIFIER_CHANGE_T) override { return S_OK; }
    HRESULT OnPortHasConnected(IPort*) override {
        ++connected;
        return S_OK;
    }
    HRESULT OnProbeCompleted(IPort*) override { return S_OK; }
    HRESULT OnAmplifierZUDACompleted(IAmplifier*, LONG) override { return S_OK; }
    // Fails on purpose, so that the controller's handling of a failing sink also runs on several
    // threads at once.
    HRESULT OnAmplifierOff(IAmplifier*) override { return E_FAIL; }
    std::atomic<int> connected{0};
};

TEST(Rv40Concurrency, ThreadsConnectingTheSamePortGetOnePort) {
    DWORD cookie = 0;
    // Comes before the controller is created, which asks for the log by this class identifier.
    ASSERT_EQ(CoRegisterClassObject(CLSID_MessageLog, &g_logFactory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    testing::FakePorts ports;
    LONG count = 0;
    {
        tq::com::ComObject<TQController>* made = nullptr;
        ASSERT_EQ(tq::com::ComObject<TQController>::CreateInstance(&made, ports.Factory()), S_OK);
        ComPtr<IController> controller;
        controller.attach(static_cast<IController*>(made));
        // The plain pointer is kept for reading the counter; the ComPtr on the next line keeps the
        // object alive.
        auto* sink = new tq::com::ComObject<QuietSink>();
        ComPtr<IControllerEvents> events(sink);
        auto container = ComPtr<IConnectionPointContainer>::query(controller.get());
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(IID_IControllerEvents, point.put()), S_OK);
        DWORD sinkCookie = 0;
        ASSERT_EQ(point->Advise(events.get(), &sinkCookie), S_OK);

        std::atomic<int> connectedThree{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                for (LONG number = 1; number <= 40; ++number) {
                    ComPtr<IPort> port;
                    // Even numbers all go to port 3. Odd ones are shifted by ten per thread, so
                    // thread 1 asks for 11 to 49 and overlaps with thread 0's 1 to 39. Port 3 is
                    // tried 121 times, 20 times by each of the six threads and once more by thread
                    // 0 at number 3, and one try may succeed.
                    const LONG which = (number % 2 == 0) ? 3 : number + 10 * t;
                    if (controller->ConnectPort(which, port.put()) == S_OK && which == 3) {
                        ++connectedThree;
                    }
                    ComPtr<IUnknown> enumerator;
                    // Enumerates while other threads are adding ports, which fails under the
                    // sanitizer if the list is read without protection.
                    controller->get_EnumPorts(enumerator.put());
                    made->FireAmplifierOff(nullptr);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(connectedThree, 1);
        controller->get_NumberOfPorts(&count);
        // One event for each port stored: the refused connects must not fire.
        EXPECT_EQ(sink->connected, count);
        point->Unadvise(sinkCookie);
    }
    // Every port stored was closed with the controller.
    EXPECT_EQ(ports.closed.load(), count);
    CoRevokeClassObject(cookie);
}

} // namespace
} // namespace tq::rv40data
