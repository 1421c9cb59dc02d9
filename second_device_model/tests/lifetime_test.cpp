// The model's threads and lifetimes on the real engine: a client writing and sending while
// the worker delivers answers, overloads and a new probe; teardown with objects still held.

#include "model_rig.h"

#include "simulator/chain_config.h"

#include "com/bstr.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tq::rv40data::testing {
namespace {

TEST(Rv40LifetimeTest, AClientWritesAndSendsWhileTheWorkerDeliversAndAProbeReplacesTheChain) {
    ModelRig rig;
    rig.StartChain(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()));
    rig.ConnectAndProbe();
    std::atomic<bool> stop{false};
    std::thread client([&] {
        const char* const gains[] = {"G_1", "G_10", "G_100"};
        for (int i = 0; !stop; ++i) {
            ComPtr<IAmplifier> any;
            if (rig.Port()->get_Amplifier(1 + i % 3, any.put()) != S_OK) {
                std::this_thread::yield();
                continue;
            }
            auto amp = ComPtr<IRv40Amplifier>::query(any.get());
            const LONG ch = 1 + i % 16;
            ComPtr<IParameter> gain;
            amp->get_Gain(ch, gain.put());
            gain->put_Value(Variant(gains[i % 3]));
            amp->SendChangedParameters();
            amp->put_Position(ch, Bstr("pos").get());
            Bstr text;
            amp->get_TransducerSerial(ch, text.put());
            OVERLOAD_T overload = OVERLOAD_T(0);
            amp->get_Overload(ch, &overload);
            LONG started = 0;
            if (i % 7 == 0) {
                amp->QueryZUDA(-1, &started);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread overloads([&] {
        for (int i = 0; !stop; ++i) {
            rig.Chain().SetChannelOverload(1 + i % 3, 1 + i % 16, i % 2 == 0, i % 3 == 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // The engine refuses a probe while the last one still runs: either is fine here.
        rig.Port()->Probe(VARIANT_FALSE);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    client.join();
    overloads.join();
    HRESULT probed = E_FAIL;
    for (int attempt = 0; attempt < 20 && probed != S_OK; ++attempt) {
        probed = rig.Port()->Probe(VARIANT_TRUE);
        if (probed != S_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    EXPECT_EQ(probed, S_OK);
    LONG count = 0;
    rig.Port()->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 3);
}

TEST(Rv40LifetimeTest, ReleasingEverythingEndsTheWorkerAndNoEventComesAfter) {
    const long before = tq::com::ThisModule().count();
    {
        ModelRig rig;
        rig.StartChain(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()));
        rig.ConnectAndProbe();
        ComPtr<IRv40Amplifier> held = rig.Amp(2);
        ComPtr<IParameter> gain;
        held->get_Gain(1, gain.put());
        // Only the amplifier and its parameter hold the model now; the line keeps running.
        rig.Release();
        const std::size_t mark = rig.LogSize();
        EXPECT_TRUE(rig.WaitForLineEnding("S_B?", mark)) << "the port still polls";
        LONG serial = 0;
        EXPECT_EQ(held->get_Serial(&serial), S_OK);
        ASSERT_EQ(gain->put_Value(Variant("G_10")), S_OK);
        EXPECT_EQ(gain->Send(), S_OK) << "attached, so still online";
        gain = nullptr;
        held = nullptr;
        // The last reference closed the port: the chain hears nothing more.
        const std::size_t closed = rig.LogSize();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LE(rig.LogSize(), closed + 2);
    }
    EXPECT_EQ(tq::com::ThisModule().count(), before);
}

} // namespace
} // namespace tq::rv40data::testing
