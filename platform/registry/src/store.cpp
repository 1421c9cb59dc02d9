/*
 * Caches three registry hives in memory and keeps them in step with their files in one folder. A
 * read compares the file's identity with the cached one and parses the file again if they differ.
 * A change takes the folder's lock, re-reads the hives it names, runs the callback on the trees
 * and replaces the files whose text changed. A mutex orders the threads that share a Store and a
 * lock file orders the processes; the mutex is taken first. A file that cannot be parsed is moved
 * aside and its hive starts empty.
 */
#include "store.h"

#include "reg_format.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace tq::registry {

namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kTempInfix = ".tmp-";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string HomeDirectory() {
    std::string home = Environment("HOME");
    if (!home.empty()) {
        return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

void Report(const std::string& message) {
    std::fprintf(stderr, "registry: %s\n", message.c_str());
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Creates the folder and any missing parents with mode 0700.
bool MakeDirectories(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    // For /a/b/c with just /a present, the inner call creates /a/b first. The recursion ends at a
    // path that exists or has no parent part left.
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
        return false;
    }
    // EEXIST covers another process creating the folder between stat and mkdir.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

// On false, errno tells the cause and out may hold part of the file. A read interrupted by a
// signal is repeated.
bool detail::ReadAll(int fd, std::string& out) {
    out.clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

namespace {

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller's report.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The lock between processes. Opened afresh for every change: a descriptor inherited over
// fork() would share its lock with the parent.
class DirectoryLock {
public:
    // Waits until the lock is free. On failure the object exists without a lock, so callers must
    // ask Held() before they change the folder.
    explicit DirectoryLock(const std::string& directory) {
        const std::string path = directory + "/" + kLockName;
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            Report("cannot open the lock file " + path + ": " + ErrnoText(errno));
            return;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Report("cannot lock " + path + ": " + ErrnoText(errno));
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) {
            close(fd_); // releases the lock
        }
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

} // namespace

std::string Store::CurrentDirectory() {
    std::string directory = Environment("TQ_REGISTRY_DIR");
    if (!directory.empty()) {
        return directory;
    }
    std::string config = Environment("XDG_CONFIG_HOME");
    // A relative path would depend on the working directory, so it is ignored like an empty one.
    if (config.empty() || config.front() != '/') {
        config = HomeDirectory() + "/.config";
    }
    return config + "/tq/registry";
}

std::shared_ptr<Store> Store::Current() {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Store>> stores;
    // The environment is read on each call, so a changed TQ_REGISTRY_DIR leads to another Store.
    // Callers that get the same folder text share one cache and one mutex.
    const std::string directory = CurrentDirectory();
    const std::lock_guard<std::mutex> guard(mutex);
    std::shared_ptr<Store>& store = stores[directory];
    if (!store) {
        store = std::make_shared<Store>(directory);
    }
    return store;
}

Store::Store(std::string directory) : directory_(std::move(directory)) {}

Store::~Store() {
    for (HiveFile& file : hives_) {
        if (file.pinnedFd >= 0) {
            close(file.pinnedFd);
        }
    }
}

std::string Store::FilePath(Hive hive) const {
    return directory_ + "/" + HiveName(hive) + ".reg";
}

// Returns the hive to the unloaded state with an empty tree, so the next Refresh has to consult
// the file. The descriptor is closed first because the assignment overwrites its number.
void Store::Forget(Hive hive) {
    HiveFile& file = hives_[static_cast<int>(hive)];
    if (file.pinnedFd >= 0) {
        close(file.pinnedFd);
    }
    file = HiveFile{};
}

// Callers must hold mutex_; locked says whether they also hold the directory lock.
Status Store::Refresh(Hive hive, bool locked, bool force) {
    HiveFile& file = hives_[static_cast<int>(hive)];
    struct stat info {};
    if (stat(FilePath(hive).c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            Report("cannot read " + FilePath(hive) + ": " + ErrnoText(errno));
            return Status::IoError;
        }
        // A missing file is a valid empty hive. Its text becomes what WriteHive gives for an empty
        // tree, so a Write that changes nothing compares equal and creates no file.
        if (!file.loaded || file.exists) {
            Forget(hive);
            file.loaded = true;
            file.text = detail::WriteHive(hive, file.root);
        }
        return Status::Success;
    }
    const FileIdentity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                                info.st_mtim.tv_nsec};
    if (!force && file.loaded && file.exists && file.identity == identity) {
        return Status::Success;
    }
    return Load(hive, locked);
}

Status Store::Load(Hive hive, bool locked) {
    const std::string path = FilePath(hive);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) { // replaced between stat and open: look again
            return Refresh(hive, locked, true);
        }
        Report("cannot open " + path + ": " + ErrnoText(errno));
        return Status::IoError;
    }
    std::string bytes;
    struct stat info {};
    if (!detail::ReadAll(fd, bytes) || fstat(fd, &info) != 0) {
        Report("cannot read " + path + ": " + ErrnoText(errno));
        close(fd);
        return Status::IoError;
    }
    detail::ParsedFile parsed = detail::ParseRegFile(bytes);
    std::string problem = parsed.error;
    for (const detail::RegChange& change : parsed.changes) {
        // ApplyChanges gets all three roots, so a key of another hive would alter a tree that
        // belongs to a different file.
        if (problem.empty() && change.key.hive != hive) {
            problem = "line " + std::to_string(change.line) + ": a key of another hive";
        }
    }
    if (!problem.empty()) {
        close(fd);
        // With locked set, taking the lock again would wait forever: flock treats a second open of
        // the lock file as another holder, even within one process.
        if (!locked) {
            // Set the file aside under the lock, unless another process mended it meanwhile.
            const DirectoryLock lock(directory_);
            if (!lock.Held()) {
                return Status::IoError;
            }
            return Refresh(hive, true, true);
        }
        return SetAside(hive, problem);
    }
    // The file describes the whole hive, so its changes must start from an empty tree; otherwise
    // keys that are gone from the file would survive.
    Forget(hive);
    HiveFile& file = hives_[static_cast<int>(hive)];
    detail::Node* roots[3] = {&hives_[0].root, &hives_[1].root, &hives_[2].root};
    detail::ApplyChanges(parsed.changes, roots);
    file.loaded = true;
    file.exists = true;
    // Taken from the open descriptor, so it describes the file whose bytes were read even if the
    // path has been replaced since.
    file.identity = FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                                 info.st_mtim.tv_nsec};
    file.pinnedFd = fd;
    file.text = std::move(bytes);
    return Status::Success;
}

// Returns BadStore in both outcomes, and loaded tells them apart: true once the file was moved,
// false when the rename failed. Write relies on this.
Status Store::SetAside(Hive hive, const std::string& why) {
    const std::string path = FilePath(hive);
    const std::string base = path + ".bad-" + Timestamp();
    std::string aside = base;
    struct stat info {};
    // Files set aside within the same second get -1, -2 and so on, since rename would silently
    // replace an earlier one.
    for (int n = 1; lstat(aside.c_str(), &info) == 0; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    Forget(hive);
    if (rename(path.c_str(), aside.c_str()) != 0) {
        Report("the store file " + path + " cannot be read (" + why +
               ") and cannot be moved aside: " + ErrnoText(errno) + "; it is left unchanged");
        return Status::BadStore;
    }
    Report("the store file " + path + " cannot be read (" + why + "); it was moved to " + aside +
           " and " + HiveName(hive) + " starts empty");
    HiveFile& file = hives_[static_cast<int>(hive)];
    file.loaded = true;
    file.text = detail::WriteHive(hive, file.root);
    return Status::BadStore;
}

// Runs fn with mutex_ held, so fn must not call back into this Store. A readable file needs no
// directory lock, because WriteFile swaps files in one step. The call that sets a file aside
// returns BadStore; the next one finds an empty hive.
Status Store::Read(Hive hive, const std::function<Status(const detail::Node& root)>& fn) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const Status status = Refresh(hive, false, false);
    if (status != Status::Success) {
        return status;
    }
    return fn(hives_[static_cast<int>(hive)].root);
}

void Store::RemoveStaleTemporaries() const {
    // Temporaries are made only under the lock, so any found while holding it was left by an
    // interrupted write.
    DIR* folder = opendir(directory_.c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        for (const Hive hive : {Hive::CurrentUser, Hive::ClassesRoot, Hive::LocalMachine}) {
            if (name.starts_with(std::string(HiveName(hive)) + ".reg" + kTempInfix)) {
                unlinkat(dirfd(folder), name.c_str(), 0);
            }
        }
    }
    closedir(folder);
}

// Must run under the directory lock. The temporary lies beside the target because rename cannot
// cross file systems.
bool Store::WriteFile(Hive hive, const std::string& text) {
    const std::string path = FilePath(hive);
    std::string temporary = path + kTempInfix + "XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0) {
        Report("cannot write " + path + ": " + ErrnoText(errno));
        return false;
    }
    // The order matters: the data is flushed before rename makes it visible, so a crash does not
    // leave a half-written file under the real name.
    if (!WriteAll(fd, text) || fsync(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        Report("cannot write " + path + ": " + ErrnoText(errno));
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    // Flushes the rename itself. A failure here is ignored, as the new file is already in place.
    const int folder = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    struct stat info {};
    // The descriptor follows the file through the rename and so yields the new identity. The
    // cached tree then counts as current, and the next Read need not parse the file.
    fstat(fd, &info);
    HiveFile& file = hives_[static_cast<int>(hive)];
    if (file.pinnedFd >= 0) {
        close(file.pinnedFd);
    }
    file.loaded = true;
    file.exists = true;
    file.identity = FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                                 info.st_mtim.tv_nsec};
    file.pinnedFd = fd;
    file.text = text;
    return true;
}

// Passes fn all three trees, but fn may change just those named in hives: the others are neither
// refreshed nor written. As in Read, fn must not call this Store.
Status Store::Write(unsigned hives, const Change& fn) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (!MakeDirectories(directory_)) {
        Report("cannot create the store folder " + directory_ + ": " + ErrnoText(errno));
        return Status::IoError;
    }
    const DirectoryLock lock(directory_);
    if (!lock.Held()) {
        return Status::IoError;
    }
    RemoveStaleTemporaries();
    constexpr Hive kAll[] = {Hive::CurrentUser, Hive::ClassesRoot, Hive::LocalMachine};
    for (const Hive hive : kAll) {
        if ((hives & Bit(hive)) == 0) {
            continue;
        }
        Status status = Refresh(hive, true, true);
        // If the bad file could not be moved, loaded is false and the change is refused, so that
        // file is not overwritten.
        if (status == Status::BadStore && hives_[static_cast<int>(hive)].loaded) {
            status = Status::Success; // set aside: the change goes to a fresh hive
        }
        if (status != Status::Success) {
            return status;
        }
    }
    detail::Node* roots[3] = {&hives_[0].root, &hives_[1].root, &hives_[2].root};
    const Status status = fn(roots);
    for (const Hive hive : kAll) {
        if ((hives & Bit(hive)) == 0) {
            continue;
        }
        if (status != Status::Success) {
            Forget(hive); // the tree may hold part of the change: read the file again
            continue;
        }
        const std::string text = detail::WriteHive(hive, hives_[static_cast<int>(hive)].root);
        // Equal text skips the write, so a port scan that finds nothing new leaves the file and
        // its identity alone.
        if (text != hives_[static_cast<int>(hive)].text && !WriteFile(hive, text)) {
            Forget(hive);
            return Status::IoError;
        }
    }
    return status;
}

} // namespace tq::registry
