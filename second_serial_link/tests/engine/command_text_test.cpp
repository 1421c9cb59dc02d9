/*
 * Checks the text built for a command or query and the busy time looked up for its keyword. Each
 * table row goes through one test body, which picks the query or the command builder by whether
 * the row has a value.
 */
#include "command_text.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tq::rv40 {
namespace {

// One call and its expected outcome. line is compared only when the call succeeds, so refused rows
// leave it empty.
struct LineRow {
    const char* name;
    friend void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }
    LONG channel;
    const char* keyword;
    const char* value; // null: a query
    HRESULT result;
    const char* line;
    DWORD busyTime;
};

class Rv40CommandLine : public testing::TestWithParam<LineRow> {};

TEST_P(Rv40CommandLine, HasTheChannelPrefixOfItsKeyword) {
    const LineRow& row = GetParam();
    Bstr keyword(row.keyword);
    std::string line;
    const HRESULT hr = row.value == nullptr ? BuildQueryLine(row.channel, keyword.get(), &line)
                                            : BuildCommandLine(row.channel, keyword.get(),
                                                               Variant(row.value), nullptr, &line);
    EXPECT_EQ(hr, row.result);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(line, row.line);
    }
    // The busy time depends on the keyword alone, so it is checked for refused channels too.
    EXPECT_EQ(CommandBusyTime(keyword.get()), row.busyTime);
}

// The prefix and the busy time are separate lookups: on channel -1, A_F and AUX_FILTER both get
// "A_A_C:", but A_F has 1000 and AUX_FILTER 0. Channels 16 and 17 mark the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Table, Rv40CommandLine,
    testing::Values(LineRow{"Amplifier", 0, "D_C", "20", S_OK, "D_C 20", 0},
                    LineRow{"ChannelOne", 1, "G", "5", S_OK, "I_C_1:G 5", 0},
                    LineRow{"ChannelSixteen", 16, "G", "5", S_OK, "I_C_16:G 5", 0},
                    LineRow{"ChannelSeventeen", 17, "G", "5", E_INVALIDARG, "", 0},
                    LineRow{"ChannelMinusTwo", -2, "G", "5", E_INVALIDARG, "", 0},
                    LineRow{"AllChannelsAuxFilter", -1, "A_F", "AUX3", S_OK, "A_A_C:A_F AUX3",
                            1000},
                    LineRow{"AllChannelsAuxFilterLong", -1, "AUX_FILTER", "AUX3", S_OK,
                            "A_A_C:AUX_FILTER AUX3", 0},
                    LineRow{"AllChannelsOther", -1, "G", "5", S_OK, "A_I_C:G 5", 0},
                    LineRow{"AllChannelsQuery", -1, "G", nullptr, S_OK, "A_I_C:G?", 0},
                    LineRow{"QueryOfChannelNine", 9, "S_T", nullptr, S_OK, "I_C_9:S_T?", 0},
                    LineRow{"ResetBusy", 0, "R_S_U", "1", S_OK, "R_S_U 1", 5000},
                    LineRow{"LineCheckBusy", 0, "LU_C", "1", S_OK, "LU_C 1", 100},
                    LineRow{"IdentificationNotBusy", 0, "TRA:ID", "1", S_OK, "TRA:ID 1", 0},
                    LineRow{"BusyTimesAreCaseSensitive", 0, "r_s_u", "1", S_OK, "r_s_u 1", 0}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tq::rv40
