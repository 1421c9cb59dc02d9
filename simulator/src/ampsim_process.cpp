/*
 * Starts the ampsim program as a child process and blocks until it prints the number of the serial
 * port it serves. The destructor ends the child and reaps it.
 */
#include "simulator/ampsim_process.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tq::sim {

AmpsimProcess::AmpsimProcess(const std::vector<std::string>& arguments) {
    // The link names the running executable, so ampsim has to lie in the same directory.
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ampsim";
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into the strings of words, which must not change until the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipe[2];
    if (::pipe(pipe) != 0) {
        throw std::runtime_error("no pipe for ampsim");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        throw std::runtime_error("cannot start " + program.string());
    }
    // ampsim names its device, then "port COMn" once it serves.
    FILE* out = ::fdopen(pipe[0], "r");
    char* line = nullptr;
    std::size_t size = 0;
    constexpr std::string_view kPort = "port COM";
    // From "port COM7" the digits give 7. If ampsim exits first the loop ends too, with port_
    // still 0, because this process has closed its own write end.
    while (port_ == 0 && ::getline(&line, &size, out) > 0) {
        const std::string_view text(line);
        if (text.starts_with(kPort)) {
            std::from_chars(text.data() + kPort.size(), text.data() + text.size(), port_);
        }
    }
    std::free(line);
    // The pipe stays open while ampsim runs: it still writes to it.
    output_ = out;
    // No destructor runs after a throw from here, so the child is ended and reaped first.
    if (port_ == 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::fclose(output_);
        throw std::runtime_error("ampsim serves no port");
    }
}

AmpsimProcess::~AmpsimProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Closed last, so that ampsim never writes to a pipe without a reader while it shuts down.
    std::fclose(output_);
}

} // namespace tq::sim
