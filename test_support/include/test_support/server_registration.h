#pragma once

// For tests of servers: a registry store of the test's own, and servers
// registered into it with the regsvr command, as an installation does.
// Tests get it through tq_register_server (or the tq_com_testing target),
// which defines TQ_REGSVR_PATH.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tq::com::testing {

// Points TQ_REGISTRY_DIR at a fresh folder while it lives.
class RegistrySandbox {
public:
    RegistrySandbox() {
        const char* old = std::getenv("TQ_REGISTRY_DIR");
        had_ = old != nullptr;
        if (had_) {
            old_ = old;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tq-registry-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
        ::setenv("TQ_REGISTRY_DIR", path_.c_str(), 1);
    }
    ~RegistrySandbox() {
        if (had_) {
            ::setenv("TQ_REGISTRY_DIR", old_.c_str(), 1);
        } else {
            ::unsetenv("TQ_REGISTRY_DIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string old_;
    bool had_ = false;
};

// Runs "regsvr -s [-u] library" against the current TQ_REGISTRY_DIR; its exit code.
inline int RunRegsvr(const std::string& library, bool unregister = false) {
    std::vector<std::string> words = {TQ_REGSVR_PATH, "-s"};
    if (unregister) {
        words.push_back("-u");
    }
    words.push_back(library);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tq::com::testing
