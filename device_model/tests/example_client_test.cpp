// The example client zelka_setup run as a user runs it, against a simulated chain: a step
// that fails prints its error and ends the program with 1, never a crash.
#include "client_fixture.h"
#include "test_support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::device_model::test {
namespace {

TEST(ExampleClientTest, AFailingStepPrintsItsErrorInsteadOfCrashing) {
    PrivateHome home;
    RegisterServers();
    SimulatedChain chain(sim::ZelkaChainOptions::Uniform(1, {"C1"}));
    const std::string port = std::to_string(chain.PortNumber());
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"a --set of no parameter", {port, "--set", "1.1.NoSuchParameter=3"}},
        {"a --save into no folder", {port, "--save", home.Path() + "/no/such/folder/a.zlk"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto outcome = tq::test_support::RunProgram(TQ_ZELKA_SETUP, c.arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("zelka_setup: "), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos) << outcome.output;
    }
}

} // namespace
} // namespace tq::device_model::test
