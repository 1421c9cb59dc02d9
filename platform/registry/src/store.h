#pragma once

// One store folder: the three hive files, their cached trees and the lock between processes.

#include "registry/registry.h"
#include "tree.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tq::registry {

namespace detail {
// Reads a file from its current offset to its end.
bool ReadAll(int fd, std::string& out);
} // namespace detail

class Store {
public:
    // The store of the folder the environment names now.
    static std::shared_ptr<Store> Current();
    static std::string CurrentDirectory();

    explicit Store(std::string directory);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs fn on the hive as it is now on disk.
    Status Read(Hive hive, const std::function<Status(const detail::Node& root)>& fn);

    // Runs fn on the hives freshly read under the lock between processes, then writes back
    // each hive whose content changed. hives: bit (1 << Hive) per hive fn may change.
    using Change = std::function<Status(detail::Node* roots[3])>;
    Status Write(unsigned hives, const Change& fn);

    static unsigned Bit(Hive hive) { return 1u << static_cast<unsigned>(hive); }

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        long mtimeSec = 0;
        long mtimeNsec = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    struct HiveFile {
        bool loaded = false;
        bool exists = false;
        FileIdentity identity;
        // The loaded file stays open, so that its inode number cannot be reused by a newer
        // file and a change is always seen.
        int pinnedFd = -1;
        detail::Node root;
        std::string text; // what the file holds (or an empty hive's text when missing)
    };

    std::string FilePath(Hive hive) const;
    // Brings the cached hive up to date; force re-reads even when the file looks unchanged.
    Status Refresh(Hive hive, bool locked, bool force);
    Status Load(Hive hive, bool locked);
    Status SetAside(Hive hive, const std::string& why);
    void Forget(Hive hive);
    void RemoveStaleTemporaries() const;
    bool WriteFile(Hive hive, const std::string& text);

    const std::string directory_;
    std::mutex mutex_;
    HiveFile hives_[3];
};

} // namespace tq::registry
