/*
 * Builds the rig the engine tests run on and reads back what happened. The fixture's constructor
 * makes private folders and names them in environment variables, StartChain puts a simulated chain
 * behind a registered port, and OpenEngine connects an engine to that port, so the calls have to
 * come in this order. Engine callbacks end in RecordingSink::Record, which stores them under a
 * lock and wakes a waiting test. Closing runs the other way, the engine first and then the
 * simulator. Separate helpers read the Linux /proc files to find the engine's worker threads and
 * measure them.
 */
#include "engine_harness.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace tq::zelka::test {

std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR are treated alike and fall back to /tmp.
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tq-engine-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

void UseTimingFile(const std::string& text) {
    std::string folder = MakeTempFolder();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the variable points to its folder.
    std::ofstream(folder + "/TQZelkaCommMgr.cfg") << text;
    ::setenv("TQ_CONFIG_DIR", folder.c_str(), 1);
}

HRESULT RecordingSink::ProbeCompleted() {
    Record({Event::Probe, 0, 0, 0, {}, {}});
    return S_OK;
}

HRESULT RecordingSink::CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    // The initialisers follow the field order of Event: kind, amp, channel, code, text, levels.
    // The ok flag lands in code.
    Record({Event::Command, amp, channel, ok, Utf8FromBstr(keyword), {}});
    return S_OK;
}

HRESULT RecordingSink::QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    Record({Event::Query, amp, channel, ok, Utf8FromBstr(keyword), {}});
    return S_OK;
}

HRESULT RecordingSink::ErrorReported(LONG amp, LONG code, BSTR text) {
    Record({Event::Error, amp, 0, code, Utf8FromBstr(text), {}});
    return S_OK;
}

HRESULT RecordingSink::MeasurementStatus(LONG amp, LONG channel, LONG status) {
    Record({Event::Measurement, amp, channel, status, {}, {}});
    return S_OK;
}

HRESULT RecordingSink::DeviceStatus(LONG amp, LONG status) {
    Record({Event::Device, amp, 0, status, {}, {}});
    return S_OK;
}

// Reads the first record only and keeps count in code, so it needs at least one record. The sink
// owns the memory and frees it after the levels have been copied out.
HRESULT RecordingSink::PeakLevels(LONG count, tPeakLevel* records) {
    Event event{Event::Peaks, records->amplifier, 0, count, {}, {}};
    event.levels.assign(records->levels, records->levels + kMaxChannels);
    CoTaskMemFree(records);
    Record(event);
    return S_OK;
}

// Stores the event first and calls the hook last, so a hook finds its own event in Events().
void RecordingSink::Record(Event event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
    std::function<void(const Event&)> hook;
    {
        std::lock_guard lock(hookMutex_);
        // The hook is copied and then called with no lock held. It may therefore use the sink, or
        // even replace itself through OnEvent, without a deadlock.
        hook = onEvent_;
    }
    if (hook) {
        hook(event);
    }
}

void RecordingSink::OnEvent(std::function<void(const Event&)> hook) {
    // A callback that has already copied the old hook still runs it once after this returns.
    std::lock_guard lock(hookMutex_);
    onEvent_ = std::move(hook);
}

std::vector<Event> RecordingSink::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Event> RecordingSink::Events(Event::Kind kind) const {
    std::vector<Event> found;
    // Works on a copy of the list, so the lock is not held while filtering.
    for (const Event& event : Events()) {
        if (event.kind == kind) {
            found.push_back(event);
        }
    }
    return found;
}

std::size_t RecordingSink::Count(Event::Kind kind) const {
    return Events(kind).size();
}

bool RecordingSink::WaitUntil(const std::function<bool(const std::vector<Event>&)>& done,
                              std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // done runs with mutex_ held and must use the list it is given; calling Events or Count from
    // it would lock the same mutex again. It is tested before the first wait, so events that
    // arrived earlier count too.
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool RecordingSink::WaitFor(Event::Kind kind, std::size_t count,
                            std::chrono::milliseconds timeout) const {
    return WaitUntil(
        [&](const std::vector<Event>& events) {
            std::size_t n = 0;
            for (const Event& event : events) {
                n += event.kind == kind ? 1 : 0;
            }
            // Counts from the start or the last Clear. To wait for a new event, pass the earlier
            // count plus one, as OpenAndProbe does.
            return n >= count;
        },
        timeout);
}

void RecordingSink::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

// Each folder is named after its variable, and TraceFile and WriteDataFile build their paths on
// that. The variables apply to the whole process, so the fixture made last decides.
EngineFixture::EngineFixture() : home_(MakeTempFolder()) {
    for (const char* name : {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR"}) {
        std::string folder = home_ + "/" + name;
        ::mkdir(folder.c_str(), 0700);
        ::setenv(name, folder.c_str(), 1);
    }
}

EngineFixture::~EngineFixture() {
    CloseEngine();
    pty_.reset();
}

void EngineFixture::StartChain(sim::ZelkaChainOptions options, bool pace) {
    // The fixture and the simulator share the chain, which lets a test inspect or change it
    // through Chain() while the simulator runs.
    chain_ = std::make_shared<sim::ZelkaChain>(std::move(options));
    sim::PtyOptions pty;
    pty.pace = pace;
    pty.registerPort = true;
    pty_ = std::make_unique<sim::PtySimulator>(chain_, pty);
}

void EngineFixture::OpenEngine() {
    if (CreateZelkaPort(&engine_) != S_OK) {
        throw std::runtime_error("no engine");
    }
    // Advised before the port is opened, so that no callback from opening can be missed.
    engine_->Advise(&sink_);
    if (engine_->OpenPort(static_cast<SHORT>(pty_->PortNumber()), 9600, 'n', 8, 1) != S_OK) {
        throw std::runtime_error("the engine cannot open the chain's port");
    }
}

void EngineFixture::OpenAndProbe() {
    OpenEngine();
    engine_->PowerOn(1);
    // Read before the probe is started; otherwise a completion from an earlier probe could end the
    // wait at once.
    const std::size_t before = sink_.Count(Event::Probe);
    if (engine_->Probe() != S_OK || !sink_.WaitFor(Event::Probe, before + 1, 60s)) {
        throw std::runtime_error("no probe completed");
    }
}

void EngineFixture::CloseEngine() {
    // Tests may close the engine themselves. The pointer is reset below, so the second call from
    // the destructor does nothing.
    if (engine_ != nullptr) {
        engine_->ClosePort();
        engine_->Unadvise();
        engine_->Release();
        engine_ = nullptr;
    }
}

std::vector<std::string> EngineFixture::Received(std::size_t from) const {
    std::vector<std::string> lines;
    for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
        // The index counts entries of both directions, so from must be a value of LogSize() and
        // not a position in an earlier result.
        if (entry.index >= from && entry.direction == sim::Direction::Received) {
            lines.push_back(entry.text);
        }
    }
    return lines;
}

bool EngineFixture::WaitForLine(const std::string& line, std::size_t from,
                                std::chrono::milliseconds timeout) const {
    return pty_->Log().WaitForLine(sim::Direction::Received, line, timeout, from).has_value();
}

std::string EngineFixture::TraceFile() const {
    std::ifstream file(home_ + "/TQ_STATE_DIR/ZelkaLogFile.txt", std::ios::binary);
    std::stringstream bytes;
    // A log that does not exist yet gives an empty string, not an error.
    bytes << file.rdbuf();
    return bytes.str();
}

void EngineFixture::WriteDataFile(const std::string& relative, const std::string& content) const {
    // Only the last folder of the path is created. For a/b.txt that is a; for a bare file name it
    // is the data folder itself, where mkdir fails because it exists and the result is ignored.
    std::string path = home_ + "/TQ_DATA_DIR/" + relative;
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << content;
}

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    // Files under /proc report a size of 0, so the text is read to the end of the stream instead
    // of by size. A file that has vanished gives an empty string.
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::vector<int> WorkerThreads() {
    std::vector<int> threads;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return threads;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        const std::string tid = entry->d_name;
        if (tid.front() == '.') {
            continue;
        }
        std::string name = ReadSmallFile("/proc/self/task/" + tid + "/comm");
        // The kernel ends comm with a line feed and keeps at most 15 characters of a name; the 14
        // of the worker's name fit. A thread that ended after being listed reads as empty and is
        // passed over.
        if (name == std::string(kEngineWorkerThreadName) + "\n") {
            threads.push_back(std::stoi(tid));
        }
    }
    ::closedir(tasks);
    return threads;
}

bool WaitUntilNoWorker(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The threads are looked at before the clock, so a process without workers succeeds even with
    // a timeout of zero.
    while (!WorkerThreads().empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::optional<ThreadUsage> UsageOf(int thread) {
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    std::istringstream schedule(ReadSmallFile(task + "/schedstat"));
    long long cpu = 0;
    // The first number in schedstat is the CPU time in nanoseconds. Nothing can be read once the
    // thread has ended, which gives nullopt.
    if (!(schedule >> cpu)) {
        return std::nullopt;
    }
    ThreadUsage usage;
    usage.cpu = std::chrono::nanoseconds(cpu);
    std::istringstream status(ReadSmallFile(task + "/status"));
    for (std::string line; std::getline(status, line);) {
        const std::string key = "voluntary_ctxt_switches:";
        // Matches at the start of the line only, which keeps out nonvoluntary_ctxt_switches, a
        // line that contains the same key.
        if (line.rfind(key, 0) == 0) {
            usage.sleeps = std::stol(line.substr(key.size()));
        }
    }
    return usage;
}

std::optional<ThreadUsage> WorkerUsageOver(std::chrono::milliseconds period) {
    std::vector<int> workers = WorkerThreads();
    // Allows up to 500 times 10 ms, about five seconds, for a worker to appear.
    for (int i = 0; i < 500 && workers.empty(); ++i) {
        std::this_thread::sleep_for(10ms); // a worker just started names itself first
        workers = WorkerThreads();
    }
    // With two workers there would be no telling which one to measure, so exactly one is required.
    if (workers.size() != 1) {
        return std::nullopt;
    }
    const auto before = UsageOf(workers[0]);
    std::this_thread::sleep_for(period);
    const auto after = UsageOf(workers[0]);
    if (!before || !after) {
        return std::nullopt;
    }
    // Both counters run from the start of the thread, so the difference is what the period itself
    // used.
    return ThreadUsage{after->cpu - before->cpu, after->sleeps - before->sleeps};
}

// Uses the first occurrence of first and the next last after it. Without first the result is
// empty; without last it runs to the end of the log, so a missing end line shows up as extra
// lines.
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& last) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (inside && line == last) {
            return out;
        }
        if (inside) {
            out.push_back(line);
        }
        // Tested after the other two conditions, so the opening line is neither collected nor
        // taken for the end when first and last are equal.
        if (!inside && line == first) {
            inside = true;
        }
    }
    return out;
}

} // namespace tq::zelka::test
