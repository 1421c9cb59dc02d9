#pragma once

// Puts the process into a locale whose decimal separator is a comma, for tests
// that prove number texts never follow the user's locale. The locale is built
// at run time into a private folder, so no locale package need be installed.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace tq::test_support {

class CommaLocale {
public:
    CommaLocale() = default;
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    ~CommaLocale() { leave(); }

    // Switches the C and the C++ global locale; gives the reason when that is
    // impossible here (the caller skips the test then).
    std::optional<std::string> enter() {
        char pattern[] = "/tmp/tq_locale_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return "no comma locale: cannot make a private folder";
        }
        dir_ = pattern;
        const std::string target = dir_ + "/de_DE.UTF-8";
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            return "no comma locale: localedef is not available";
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // localedef exits non-zero for mere warnings; the folder is what counts.
        if (!std::filesystem::exists(target)) {
            return "no comma locale: localedef could not build de_DE.UTF-8";
        }
        if (const char* old = std::getenv("LOCPATH")) {
            oldLocpath_ = old;
        }
        setenv("LOCPATH", dir_.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            return "no comma locale: setlocale(de_DE.UTF-8) failed";
        }
        switched_ = true;
        try {
            std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::exception& e) {
            return std::string("no comma locale: std::locale(de_DE.UTF-8): ") + e.what();
        }
        return std::nullopt;
    }

    void leave() {
        if (switched_) {
            std::locale::global(std::locale::classic());
            std::setlocale(LC_ALL, "C");
            switched_ = false;
        }
        if (oldLocpath_) {
            setenv("LOCPATH", oldLocpath_->c_str(), 1);
            oldLocpath_.reset();
        } else if (!dir_.empty()) {
            unsetenv("LOCPATH");
        }
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
            dir_.clear();
        }
    }

private:
    std::string dir_;
    std::optional<std::string> oldLocpath_;
    bool switched_ = false;
};

} // namespace tq::test_support

// glibc keeps the LOCPATH search list it builds in setlocale for the rest of
// the process; the leak checker would report it as ours. Defined once per test
// program that includes this header.
extern "C" __attribute__((visibility("default"), weak)) const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}
