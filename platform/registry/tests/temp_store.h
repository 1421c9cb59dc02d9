/*
 * Points the registry at a new folder under the temporary directory by setting TQ_REGISTRY_DIR
 * before the test body, then unsets the variable and deletes the folder afterwards. The variable
 * belongs to the whole process, so tests sharing a process must not use the fixture at the same
 * time.
 */
#pragma once

// A fresh store folder per test, so that no test touches the user's registry.

#include "registry/registry.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tq::registry {

// Has to stay in the namespace of Status, where GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(Status status, std::ostream* out) {
    *out << static_cast<int>(status) << " (" << StatusText(status) << ")";
}

} // namespace tq::registry

namespace tq::registry::testing {

inline std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tq-registry-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so the string returned below names the folder it made.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    return pattern;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class TempStore : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempFolder();
        // Only the path is set here; WriteFileText creates missing parent folders itself.
        store_ = root_ / "store";
        UseStore(store_.string());
    }
    void TearDown() override {
        unsetenv("TQ_REGISTRY_DIR");
        // With an error_code, remove_all reports failure without throwing out of the teardown.
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    static void UseStore(const std::string& folder) {
        setenv("TQ_REGISTRY_DIR", folder.c_str(), 1);
    }

    // Another name of the same folder gives a store without cached content, as another
    // process would see it.
    void UseFreshView() {
        // The first call gives "store/" and the second "store//".
        ++views_;
        UseStore(store_.string() + std::string(views_, '/'));
    }

    std::filesystem::path HiveFile(Hive hive) const {
        return store_ / (std::string(HiveName(hive)) + ".reg");
    }

    std::filesystem::path root_;
    std::filesystem::path store_;
    int views_ = 0;
};

} // namespace tq::registry::testing
