#pragma once

// A home of a test's own for the second family's programs: config (with the engine's timing
// file for tests), state and data folders, the environment pointed at them while it lives.

#include "test_support/rv40_test_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tq::test_support {

class Rv40TestHome {
public:
    explicit Rv40TestHome(const std::string& name)
        : root_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
        for (const auto& [folder, variable] :
             {std::pair{"config", "TQ_CONFIG_DIR"}, std::pair{"state", "TQ_STATE_DIR"},
              std::pair{"data", "TQ_DATA_DIR"}}) {
            std::filesystem::create_directories(root_ / folder);
            ::setenv(variable, (root_ / folder).c_str(), 1);
        }
        std::ofstream(root_ / "config" / "TQRv40Comm.cfg") << kRv40TestSettings;
    }
    ~Rv40TestHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Rv40TestHome(const Rv40TestHome&) = delete;
    Rv40TestHome& operator=(const Rv40TestHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace tq::test_support
