/*
 * Makes a unique temporary directory and points TQ_REGISTRY_DIR into it while an object lives,
 * then puts the variable back and deletes the directory. The environment belongs to the whole
 * process, so objects that overlap must be destroyed in reverse order of creation.
 */
#pragma once

// A registry folder of a test's own, so that no test touches the user's settings.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tq::window_classes::testing {

class TempRegistryFolder {
public:
    TempRegistryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/tq-window-classes-XXXXXX";
        // mkdtemp replaces the X characters in place, so root_ may be taken from pattern only
        // after this call.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        root_ = pattern;
        const char* previous = std::getenv("TQ_REGISTRY_DIR");
        if (previous != nullptr) {
            previous_ = previous;
        }
        setenv("TQ_REGISTRY_DIR", (root_ / "store").c_str(), 1);
    }
    ~TempRegistryFolder() {
        // An unset variable is restored by unsetting it, not by setting it to an empty text.
        if (previous_) {
            setenv("TQ_REGISTRY_DIR", previous_->c_str(), 1);
        } else {
            unsetenv("TQ_REGISTRY_DIR");
        }
        std::error_code error;
        // The overload with an error code reports failures without throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(root_, error);
    }
    TempRegistryFolder(const TempRegistryFolder&) = delete;
    TempRegistryFolder& operator=(const TempRegistryFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

// A fixture with a fresh registry folder per test.
class TempRegistry : public ::testing::Test {
protected:
    TempRegistryFolder folder_;
};

} // namespace tq::window_classes::testing
