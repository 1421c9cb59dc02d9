/*
 * Keeps a registry list that maps serial devices to COM numbers in step with the devices present.
 * ScanDevices collects the device paths; Merge then drops scanned entries whose device is gone and
 * numbers the new ones. The lookups by number or by device read the stored list without scanning.
 * In the list a value's name is the device path and its data the port text, while a subkey marks
 * the entries the scan may drop. Changes run inside Store::Write, so two processes cannot hand out
 * numbers from the same state.
 */
#include "registry/serial_ports.h"

#include "serial_scan.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace tq::registry {

using detail::Node;

namespace {

// Which list entries the scan made. A scanned entry goes when its device is gone; an entry a
// user or the simulator added (or that came from elsewhere, e.g. an import) stays until it
// is removed, even while its device is absent.
constexpr const char* kScannedKey = "Scanned";

const std::vector<std::string> kListPath = {"HARDWARE", "DEVICEMAP", "SERIALCOMM"};

// An argument wins over the environment variable, and that over the fallback. An empty string
// counts as not given in both.
std::string Setting(const std::string& given, const char* variable, const char* fallback) {
    if (!given.empty()) {
        return given;
    }
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Requires at least one digit and nothing else after the prefix: for ttyS, the name ttyS0 passes,
// but ttyS and ttySAC0 do not.
bool HasNumberAfter(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Every /dev/ttyS* node exists whether or not a UART sits behind it; the kernel shows a real
// one by a bound driver or a nonzero port type.
bool IsRealUart(const std::filesystem::path& sysTty, const std::string& name) {
    std::error_code error;
    if (std::filesystem::exists(sysTty / name / "device" / "driver", error)) {
        return true;
    }
    std::ifstream typeFile(sysTty / name / "type");
    std::string text;
    std::getline(typeFile, text);
    // A missing or unreadable type file leaves the text empty, so the number stays 0 and the port
    // counts as not real.
    int type = 0;
    std::from_chars(text.data(), text.data() + text.size(), type);
    return type != 0;
}

std::vector<std::string> ScanDevices(const SerialScanRoots& roots) {
    namespace fs = std::filesystem;
    const fs::path dev = Setting(roots.devDir, "TQ_DEV_DIR", "/dev");
    const fs::path sysTty = Setting(roots.sysTtyDir, "TQ_SYS_TTY_DIR", "/sys/class/tty");
    std::error_code error;

    // The stable name of a device that has one.
    std::map<fs::path, std::string> stableNames;
    for (fs::directory_iterator it(dev / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        const fs::path target = fs::canonical(it->path(), error);
        if (!error) {
            auto [slot, inserted] = stableNames.try_emplace(target, it->path().string());
            // Several links may lead to one node. Taking the smallest path makes the choice
            // independent of the folder's order, so the device keeps its name from scan to scan.
            if (!inserted && it->path().string() < slot->second) {
                slot->second = it->path().string();
            }
        }
        // A dangling link must not end the walk, and the loop stops on a set error.
        error.clear();
    }
    error.clear();

    // The set sorts the paths, which fixes the order in which Merge numbers new devices: ttyUSB10
    // comes before ttyUSB2.
    std::set<std::string> devices;
    for (fs::directory_iterator it(dev, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool wanted = HasNumberAfter(name, "ttyUSB") || HasNumberAfter(name, "ttyACM") ||
                            (HasNumberAfter(name, "ttyS") && IsRealUart(sysTty, name));
        if (!wanted) {
            continue;
        }
        // A code of its own, so that a node that cannot be resolved does not stop the loop; it is
        // listed by its plain path.
        std::error_code canonicalError;
        const fs::path target = fs::canonical(it->path(), canonicalError);
        const auto stable = canonicalError ? stableNames.end() : stableNames.find(target);
        devices.insert(stable != stableNames.end() ? stable->second : it->path().string());
    }
    return {devices.begin(), devices.end()};
}

int EntryNumber(const detail::ValueEntry& entry) {
    const auto text = entry.value.AsString();
    return text ? PortNumberOfEntry(*text) : 0;
}

// Entries of absent devices count as taken too. With COM1, COM2 and COM4 listed the result is 3.
// Entries numbered 0 block nothing, since the search starts at 1.
int LowestFreeNumber(const Node& list) {
    std::set<int> used;
    for (const auto& [folded, entry] : list.values) {
        used.insert(EntryNumber(entry));
    }
    int number = 1;
    while (used.count(number) != 0) {
        ++number;
    }
    return number;
}

int AddEntry(Node& list, const std::string& device) {
    const int number = LowestFreeNumber(list);
    list.SetValue(device, Value::String("COM" + std::to_string(number)));
    return number;
}

// Needs the complete list of present devices, because a scanned entry that is not in it is
// removed. Entries without a mark under the subkey are left alone.
void Merge(Node& list, const std::vector<std::string>& devices) {
    const std::set<std::string> present(devices.begin(), devices.end());
    if (Node* scanned = list.Find({kScannedKey})) {
        // The names are gathered first, because deleting while walking the values would upset the
        // iteration.
        std::vector<std::string> gone;
        for (const auto& [folded, entry] : scanned->values) {
            if (present.count(entry.name) == 0) {
                gone.push_back(entry.name);
            }
        }
        for (const std::string& device : gone) {
            scanned->DeleteValue(device);
            list.DeleteValue(device);
        }
    }
    // Numbers freed above are handed out again here, so a device that only changed its name
    // (it gained a stable one) usually keeps its number.
    for (const std::string& device : devices) {
        // A device already listed keeps its number, and an entry the user added stays unmarked.
        if (list.FindValue(device) == nullptr) {
            AddEntry(list, device);
            list.Create({kScannedKey})->SetValue(device, Value::Dword(1));
        }
    }
    if (const Node* scanned = list.Find({kScannedKey});
        scanned != nullptr && scanned->values.empty()) {
        list.Remove({kScannedKey});
    }
}

std::vector<SerialPort> Entries(const Node& list) {
    std::vector<SerialPort> ports;
    for (const auto& [folded, entry] : list.values) {
        ports.push_back({EntryNumber(entry), entry.name});
    }
    // Entries that share a number keep the list's own order.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SerialPort& a, const SerialPort& b) { return a.number < b.number; });
    return ports;
}

Status ScanInto(Store& store, const SerialScanRoots& roots, std::vector<SerialPort>* ports) {
    // The scan runs before the store's lock is taken, so slow device folders do not hold up other
    // processes.
    const std::vector<std::string> devices = ScanDevices(roots);
    return store.Write(Store::Bit(Hive::LocalMachine), [&](Node* trees[3]) {
        Node& list = *trees[static_cast<int>(Hive::LocalMachine)]->Create(kListPath);
        Merge(list, devices);
        if (ports != nullptr) {
            *ports = Entries(list);
        }
        return Status::Success;
    });
}

// Runs fn on the list as it stands; nullptr when there is none.
template <typename Fn>
void ReadList(Fn&& fn) {
    Store::Current()->Read(Hive::LocalMachine, [&](const Node& root) {
        fn(root.Find(kListPath));
        return Status::Success;
    });
}

} // namespace

namespace detail {

bool IsSerialListPath(const std::vector<std::string>& path) {
    // The length is tested first, because a longer path would run past the end of kListPath. The
    // two-name path, the parent of the list, matches as well.
    return (path.size() == 2 || path.size() == 3) &&
           std::equal(path.begin(), path.end(), kListPath.begin(),
                      [](const std::string& a, const std::string& b) { return EqualNames(a, b); });
}

Status RefreshSerialPorts(Store& store, const SerialScanRoots& roots) {
    return ScanInto(store, roots, nullptr);
}

} // namespace detail

int PortNumberOfEntry(std::string_view data) {
    // Parsing starts at the first digit and stops at the next character that is none, so COM12
    // gives 12. A number too large for int leaves 0.
    const std::size_t digit = data.find_first_of("0123456789");
    if (digit == std::string_view::npos) {
        return 0;
    }
    int number = 0;
    std::from_chars(data.data() + digit, data.data() + data.size(), number);
    return number;
}

std::vector<SerialPort> ListSerialPorts(const SerialScanRoots& roots) {
    std::vector<SerialPort> ports;
    // If the store cannot be changed, the list stored earlier is returned instead, provided it can
    // be read.
    if (ScanInto(*Store::Current(), roots, &ports) != Status::Success) {
        ReadList([&](const Node* list) {
            if (list != nullptr) {
                ports = Entries(*list);
            }
        });
    }
    return ports;
}

std::optional<std::string> DevicePathOfPort(int number) {
    std::optional<std::string> device;
    ReadList([&](const Node* list) {
        if (list == nullptr) {
            return;
        }
        for (const auto& [folded, entry] : list->values) {
            // If two entries carry the same number, the first in the list's order is taken.
            if (!device && EntryNumber(entry) == number) {
                device = entry.name;
            }
        }
    });
    return device;
}

std::optional<int> PortOfDevice(std::string_view device) {
    std::optional<int> number;
    ReadList([&](const Node* list) {
        const detail::ValueEntry* entry = list == nullptr ? nullptr : list->FindValue(device);
        if (entry != nullptr) {
            number = EntryNumber(*entry);
        }
    });
    return number;
}

std::optional<int> AddSerialPort(std::string_view device) {
    if (device.empty() || !detail::IsValidValueName(device)) {
        return std::nullopt;
    }
    int number = 0;
    const Status status =
        Store::Current()->Write(Store::Bit(Hive::LocalMachine), [&](Node* trees[3]) {
            Node& list = *trees[static_cast<int>(Hive::LocalMachine)]->Create(kListPath);
            const detail::ValueEntry* entry = list.FindValue(device);
            // Adding a listed device again keeps its number.
            number = entry != nullptr ? EntryNumber(*entry) : AddEntry(list, std::string(device));
            // From now on the entry is the user's: it stays while the device is absent.
            if (Node* scanned = list.Find({kScannedKey})) {
                scanned->DeleteValue(std::string(device));
            }
            return Status::Success;
        });
    return status == Status::Success ? std::optional<int>(number) : std::nullopt;
}

// A removed device that is still present comes back with the next scan, then as a scanned entry
// and perhaps under another number.
Status RemoveSerialPort(std::string_view device) {
    return Store::Current()->Write(Store::Bit(Hive::LocalMachine), [&](Node* trees[3]) {
        Node* list = trees[static_cast<int>(Hive::LocalMachine)]->Find(kListPath);
        if (list == nullptr || !list->DeleteValue(std::string(device))) {
            // A status other than Success makes Write drop the changed tree and leave the file
            // alone.
            return Status::NotFound;
        }
        if (Node* scanned = list->Find({kScannedKey})) {
            scanned->DeleteValue(std::string(device));
        }
        return Status::Success;
    });
}

} // namespace tq::registry
