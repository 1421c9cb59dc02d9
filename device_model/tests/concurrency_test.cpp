// A client reading and writing an amplifier while the engine's worker applies
// read-backs and acknowledgements to it: no data race (run under tsan), no
// lost state.

#include "model_fixture.h"
#include "parameter_kinds.h"

#include "com/taskmem.h"

#include <gtest/gtest.h>

#include <thread>

namespace tq::device_model {
namespace {

using testing::ModelTest;
using testing::ValueText;

class ConcurrencyTest : public ModelTest {};
using tq::zelka::tQueryAnswer;

// Builds one block of read-backs in COM task memory. The keywords and values are copies held by
// the block, independent of the local records. The caller passes the block to ApplyQueryAnswers
// and does not free it afterwards.
tQueryAnswer* ReadBackBlock(int round, LONG* count) {
    struct Record {
        LONG channel;
        const char* keyword;
        Variant value;
    };
    // The values change with the round so that readers meet real changes: T_S cycles through
    // 1e-12, 2e-12 and 3e-12, and SUP is S_4MA in even rounds and S_10MA in odd ones. T_S and O_S
    // come twice, first the value and then the unit.
    const Record records[] = {
        {1, "T_S", Variant(1e-12 * (1 + round % 3))},
        {1, "T_S", Variant(u"C/M/S2")},
        {1, "O_S", Variant(round % 2 == 0 ? u"O_S_1M" : u"O_S_1")},
        {1, "O_S", Variant(u"V/M/S2")},
        {2, "SUP", Variant(round % 2 == 0 ? u"S_4MA" : u"S_10MA")},
        {2, "L_F_L", Variant(u"F_1")},
        {0, "D_C", Variant(std::int16_t(round % 100))},
        {1, "M_R_F", Variant(27000.0 + round)},
    };
    *count = static_cast<LONG>(std::size(records));
    auto* block = static_cast<tQueryAnswer*>(CoTaskMemAlloc(sizeof(tQueryAnswer) * *count));
    for (LONG i = 0; i < *count; ++i) {
        block[i].channel = records[i].channel;
        block[i].keyword = SysAllocStringUtf8(records[i].keyword);
        // CoTaskMemAlloc leaves the memory uninitialised, and VariantCopy clears its target first,
        // so without VariantInit it would try to free garbage.
        VariantInit(&block[i].value);
        VariantCopy(&block[i].value, &records[i].value);
    }
    return block;
}

TEST_F(ConcurrencyTest, ClientsAndTheWorkerAtOnce) {
    constexpr int kRounds = 300;
    ComPtr<IParameter> sensitivity(amp_->channel(1).Parameter(kTransducerSensitivity));
    ComPtr<IParameter> output(amp_->channel(1).Parameter(kOutputSensitivity));
    ComPtr<IParameter> supply(amp_->channel(2).Parameter(kSupply));
    ComPtr<IParameter> floating(amp_->channel(2).Parameter(kInputFloating));

    // The three threads share no lock or step counter, so their rounds drift and the calls
    // interleave differently on each run.
    std::thread worker([&] {
        for (int round = 0; round < kRounds; ++round) {
            LONG count = 0;
            tQueryAnswer* block = ReadBackBlock(round, &count);
            EXPECT_EQ(amp_->ApplyQueryAnswers(block, count), S_OK);
            // The last argument is 0 in rounds 0, 5, 10 and so on, so both outcomes are applied
            // while the main thread edits and sends.
            amp_->ApplySetAcknowledge(kDaisy, 2, Bstr("I_F").get(), round % 5 != 0);
            amp_->ApplySetAcknowledge(kDaisy, 1, Bstr("O_S").get(), TRUE);
            tq::zelka::tPeakLevel peaks{kDaisy, {std::int16_t(round), 1, 0, 0}};
            amp_->ApplyPeakLevels(peaks);
            amp_->ApplyMeasurementStatus(1, round % 4);
            amp_->FireAllParametersChanged();
        }
    });
    std::thread reader([&] {
        for (int round = 0; round < kRounds; ++round) {
            Variant value;
            EXPECT_EQ(sensitivity->get_Value(value.put()), S_OK);
            EXPECT_EQ(output->get_Value2(value.put()), S_OK);
            SAFEARRAY* range = nullptr;
            EXPECT_EQ(output->get_Range(&range), S_OK);
            // get_Range hands over an array that the caller must destroy, here once per round.
            SafeArrayDestroy(range);
            double gain = 0;
            amp_->channel(1).get_TotalGain(&gain);
            LONG state = 0;
            EXPECT_EQ(supply->get_State(&state), S_OK);
            Bstr type;
            EXPECT_EQ(amp_->channel(2).get_Type(type.put()), S_OK);
            double deviation = 0;
            EXPECT_EQ(amp_->channel(1).transducer().get_MRDeviation(&deviation), S_OK);
        }
    });
    // The client thread edits and sends meanwhile.
    for (int round = 0; round < kRounds; ++round) {
        // S_FALSE while the last send waits for its acknowledgement.
        EXPECT_TRUE(SUCCEEDED(floating->put_Value(Variant(round % 2 == 0)))) << round;
        floating->Send();
        output->Validate();
        amp_->put_Monitoring(round % 3 == 0 ? VARIANT_TRUE : VARIANT_FALSE);
    }
    // Both threads must end before the final check; otherwise a read-back could still be on its
    // way.
    worker.join();
    reader.join();
    const Variant last = Value(supply);
    // This test writes the supply only through the worker's read-backs, so the last round decides:
    // 299 is odd, hence S_10MA.
    EXPECT_EQ(ValueText(last), (kRounds - 1) % 2 == 0 ? "S_4MA" : "S_10MA");
}

} // namespace
} // namespace tq::device_model
