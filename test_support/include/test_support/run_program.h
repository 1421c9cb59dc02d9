#pragma once

// Runs a program of the suite as a user runs it and collects what it printed.

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tq::test_support {

struct ProgramOutcome {
    int status = -1; // exit status, or -1 after a signal
    std::string output;
};

// Runs program with arguments; output holds its error stream, and its output stream too
// when withOutput is set.
inline ProgramOutcome RunProgram(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 bool withOutput = false) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (withOutput) {
            ::dup2(pipe[1], STDOUT_FILENO);
        }
        ::dup2(pipe[1], STDERR_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    ProgramOutcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace tq::test_support
