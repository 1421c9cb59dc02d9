#include "engine_harness.h"

#include <gtest/gtest.h>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

sim::ZelkaChainOptions ChainOf(std::vector<std::string> ids, std::size_t channels = 1) {
    sim::ZelkaChainOptions options;
    for (auto& id : ids) {
        sim::ZelkaAmplifierSpec amp;
        amp.id = id;
        amp.channels.resize(channels);
        options.amplifiers.push_back(amp);
    }
    return options;
}

class Discovery : public testing::Test, public EngineFixture {};

TEST_F(Discovery, ThreeAmplifiersTakeAddressesInAnswerOrder) {
    StartChain(ChainOf({"1234567", "2345678", "3456789"}));
    OpenAndProbe();
    Lines wire = Received();
    Lines expected = {"@@@@@@@@@@@@",
                      "ZELKA00 IDRESET",
                      "HEA S",
                      "REM O",
                      "ZELKA00 IDNUMTE01",
                      "1234567",
                      "ZELKA00 IDNUMTE02",
                      "2345678",
                      "ZELKA00 IDNUMTE03",
                      "3456789",
                      "ZELKA00 IDNUMTE04",
                      "ZELKA00 IDNUMTE04",
                      "@"};
    ASSERT_GE(wire.size(), expected.size());
    EXPECT_EQ(Lines(wire.begin(), wire.begin() + static_cast<long>(expected.size())), expected);

    LONG count = 0;
    tAmplifierInfo* infos = nullptr;
    ASSERT_EQ(Engine().GetAmplifiers(&count, &infos), S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(infos[0].id, 1234567);
    EXPECT_EQ(infos[1].id, 2345678);
    EXPECT_EQ(infos[2].id, 3456789);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(infos[i].online, 1);
        EXPECT_EQ(Utf8FromBstr(infos[i].type), "Type Kp52");
        EXPECT_EQ(Chain().Address(static_cast<std::size_t>(i + 1)), i + 1);
    }
    FreeAmplifierInfos(infos, count);
    EXPECT_EQ(Sink().Count(Event::Probe), 1u);
    EXPECT_EQ(Sink().Count(Event::Error), 0u);
}

} // namespace
} // namespace tq::zelka::test
