// The example client zelka_setup run as a user runs it, against a simulated chain: a step
// that fails prints its error and ends the program with 1, never a crash.
#include "client_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tq::device_model::test {
namespace {

struct Outcome {
    int status = -1; // exit status, or -1 after a signal
    std::string errors;
};

Outcome RunExample(const std::vector<std::string>& arguments) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    std::vector<std::string> words{TQ_ZELKA_SETUP};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDERR_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        outcome.errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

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
        const Outcome outcome = RunExample(c.arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find("zelka_setup: "), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("Sanitizer"), std::string::npos) << outcome.errors;
    }
}

} // namespace
} // namespace tq::device_model::test
