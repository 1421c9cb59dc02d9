/*
 * Runs a test program's engine against a simulated chain and turns what happens into text a test
 * can compare. The rig's constructor prepares the settings and the private folders, StartChain
 * puts the chain behind a pseudo-terminal, and OpenEngine connects to that terminal's port, so
 * they are needed in this order. Results come back two ways: callbacks are stored by TextSink
 * under its mutex, where WaitFor can block on them, and the lines the chain received are read from
 * the terminal's log. Settings, environment variables and the loaded library belong to the whole
 * process, not to one rig.
 */
#include "rv40_harness.h"

#include "test_support/rv40_test_settings.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace tq::rv40::test {
namespace {

// Falls back to /tmp when TMPDIR is unset or empty. mkdtemp replaces the six X in pattern itself,
// so the returned string is the name of the folder it created.
std::string PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tq-rv40-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a private folder");
    }
    return pattern;
}

std::string Ok(BOOL ok) {
    return ok ? "ok" : "failed";
}

} // namespace

const char* const kTestSettings = tq::test_support::kRv40TestSettings;

// The first call in a process wins. A test file that calls this from a static initialiser runs
// before main, so the rig's later call with kTestSettings returns at the check below and the
// file's own timings stay.
void UseSettings(const std::string& text) {
    if (std::getenv("TQ_CONFIG_DIR") != nullptr) {
        return; // the engine has read (or will read) the file of the first call
    }
    const std::string folder = PrivateFolder();
    // The temporary stream is closed at the end of this statement, so the text is written before
    // the variable points to the folder.
    std::ofstream(folder + "/TQRv40Comm.cfg") << text;
    ::setenv("TQ_CONFIG_DIR", folder.c_str(), 1);
}

HRESULT TextSink::ProbeCompleted() {
    Record("probe");
    return S_OK;
}

HRESULT TextSink::CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    Record("command " + std::to_string(amp) + " " + std::to_string(channel) + " " +
           Utf8FromBstr(keyword) + " " + Ok(ok));
    return S_OK;
}

HRESULT TextSink::QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    Record("query " + std::to_string(amp) + " " + std::to_string(channel) + " " +
           Utf8FromBstr(keyword) + " " + Ok(ok));
    return S_OK;
}

// The text goes into the detail, not the event, so the event stays "error 1 910" and ErrorText can
// find it by an exact comparison.
HRESULT TextSink::ErrorReported(LONG amp, LONG code, BSTR text) {
    Record("error " + std::to_string(amp) + " " + std::to_string(code), Utf8FromBstr(text));
    return S_OK;
}

HRESULT TextSink::AllOverload(LONG amp, LONG firstMask, LONG secondMask) {
    Record("overload " + std::to_string(amp) + " " + std::to_string(firstMask) + " " +
           std::to_string(secondMask));
    return S_OK;
}

HRESULT TextSink::DeviceStatus(LONG amp, LONG status) {
    Record("device " + std::to_string(amp) + " " + std::to_string(status));
    return S_OK;
}

// Both lists grow under one lock, so details_[i] always belongs to events_[i]. The waiters are
// notified after the lock is released, so they do not wake up just to wait for it.
void TextSink::Record(std::string event, std::string detail) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        details_.push_back(std::move(detail));
    }
    changed_.notify_all();
}

std::vector<std::string> TextSink::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Searches the copy that Events() returns. Holding mutex_ here as well would lock it twice in one
// thread, which std::mutex does not allow.
std::vector<std::string> TextSink::Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : Events()) {
        if (event.starts_with(prefix)) {
            found.push_back(event);
        }
    }
    return found;
}

// Counts from the start of the list, not from the call: events that came earlier satisfy it at
// once, and a second probe needs a count of 2 unless Clear ran between. False means the time ran
// out.
bool TextSink::WaitFor(const std::string& prefix, std::size_t count,
                       std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(
                   std::count_if(events_.begin(), events_.end(), [&](const std::string& event) {
                       return event.starts_with(prefix);
                   })) >= count;
    });
}

// Gives the first match; the result is empty when there is no such error and also when its text
// was empty.
std::string TextSink::ErrorText(LONG amp, LONG code) const {
    std::lock_guard lock(mutex_);
    const std::string wanted = "error " + std::to_string(amp) + " " + std::to_string(code);
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i] == wanted) {
            return details_[i];
        }
    }
    return {};
}

void TextSink::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    details_.clear();
}

// The static is initialised once; if that throws, the next call tries again. The library is never
// closed, so the pointer stays valid. A missing symbol gives null, which OpenEngine checks.
CreateZelkaPortFunction Rv40Rig::Factory() {
    static const CreateZelkaPortFunction factory = [] {
        // Beside the test program, by full path: a sanitizer's own dlopen would not search
        // the program's run path.
        const std::filesystem::path beside =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / kLibraryName;
        void* library = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(std::string("cannot load the engine: ") + ::dlerror());
        }
        return reinterpret_cast<CreateZelkaPortFunction>(::dlsym(library, kCreateZelkaPortSymbol));
    }();
    return factory;
}

// The variables are set for the whole process, so a later rig redirects them to its own folders.
// Each folder carries the name of its variable, which TraceFile relies on.
Rv40Rig::Rv40Rig() : home_(PrivateFolder()) {
    UseSettings(kTestSettings);
    for (const char* name : {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR"}) {
        const std::string folder = home_ + "/" + name;
        ::mkdir(folder.c_str(), 0700);
        ::setenv(name, folder.c_str(), 1);
    }
}

// The engine closes its port while the terminal still exists, and the folders go last. The
// error_code overload keeps a failed removal from throwing out of the destructor.
Rv40Rig::~Rv40Rig() {
    CloseEngine();
    pty_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

void Rv40Rig::StartChain(sim::Rv40ChainOptions options, bool pace) {
    chain_ = std::make_shared<sim::Rv40Chain>(std::move(options));
    sim::PtyOptions pty;
    pty.pace = pace;
    pty.registerPort = true;
    pty_ = std::make_unique<sim::PtySimulator>(chain_, pty);
}

void Rv40Rig::StartAwakeChain(std::size_t amplifiers) {
    auto options = sim::Rv40ChainOptions::Uniform(amplifiers);
    options.awake = true;
    StartChain(std::move(options));
}

// Needs StartChain first, as the port number comes from pty_. The sink is advised before the port
// opens so that no callback is missed. When opening fails, engine_ stays set and the destructor
// releases it.
void Rv40Rig::OpenEngine() {
    if (Factory() == nullptr || Factory()(&engine_) != S_OK) {
        throw std::runtime_error("no engine");
    }
    engine_->Advise(&sink_);
    if (engine_->OpenPort(static_cast<SHORT>(pty_->PortNumber()), 9600, 'n', 8, 1) != S_OK) {
        throw std::runtime_error("the engine cannot open the chain's port");
    }
}

void Rv40Rig::OpenAndProbe() {
    OpenEngine();
    engine_->PowerOn(1);
    // Counted before Probe, since the callback may arrive before the wait starts; earlier probes
    // in the sink are then not taken for this one.
    const std::size_t before = sink_.Starting("probe").size();
    if (engine_->Probe() != S_OK || !sink_.WaitFor("probe", before + 1, 60s)) {
        throw std::runtime_error("no probe completed");
    }
}

// Can be called again, as the destructor does after a test has closed the engine. The sink stays
// advised until ClosePort has returned.
void Rv40Rig::CloseEngine() {
    if (engine_ != nullptr) {
        engine_->ClosePort();
        engine_->Unadvise();
        engine_->Release();
        engine_ = nullptr;
    }
}

// from is compared with the log's own index, which also counts entries that are not received
// lines. Take it from LogSize(), not from the size of an earlier result.
std::vector<std::string> Rv40Rig::Received(std::size_t from) const {
    std::vector<std::string> lines;
    for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
        if (entry.index >= from && entry.direction == sim::Direction::Received) {
            lines.push_back(entry.text);
        }
    }
    return lines;
}

bool Rv40Rig::WaitForLine(const std::string& line, std::size_t from,
                          std::chrono::milliseconds timeout) const {
    return pty_->Log().WaitForLine(sim::Direction::Received, line, timeout, from).has_value();
}

// Amplifier 1 gives "ZELKA01 S_B?". Each poll has its own 30 s, so a count of 3 may take up to 90
// s.
bool Rv40Rig::WaitForPolls(int amp, std::size_t count, std::size_t from) const {
    const std::string poll =
        std::string("ZELKA") + (amp < 10 ? "0" : "") + std::to_string(amp) + " S_B?";
    for (std::size_t seen = 0; seen < count; ++seen) {
        const auto at = pty_->Log().WaitForLine(sim::Direction::Received, poll, 30s, from);
        if (!at) {
            return false;
        }
        // Continues behind the line just found, so one poll is not counted twice.
        from = at->index + 1;
    }
    return true;
}

// Joins the files in the order of the directory iterator, which is unspecified; search the result
// for text rather than rely on the order between files.
std::string Rv40Rig::TraceFile() const {
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(home_ + "/TQ_STATE_DIR")) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        bytes += text.str();
    }
    return bytes;
}

// VT_BSTR marks bstrVal as the member in use, so VariantClear frees the string allocated here.
VARIANT TextValue(const char* text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringUtf8(text);
    return value;
}

VARIANT IntegerValue(SHORT number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I2;
    value.iVal = number;
    return value;
}

HRESULT SendText(CZelkaMgrIF& engine, LONG amp, LONG channel, const char* keyword,
                 const char* text) {
    Bstr name(keyword);
    VARIANT value = TextValue(text);
    // Kept in a variable so that the value is cleared whether or not the command was accepted.
    const HRESULT result = engine.SendCommand(amp, channel, name.get(), value, nullptr);
    VariantClear(&value);
    return result;
}

std::vector<std::string> Slice(const std::vector<std::string>& lines, const std::string& first,
                               const std::string& last) {
    const auto begin = std::find(lines.begin(), lines.end(), first);
    if (begin == lines.end()) {
        return {};
    }
    // The search for last starts behind begin, so both may be the same text: "a", "b", "a" with
    // "a" for both gives "a", "b". Without a last, the slice runs to the end.
    return {begin, std::find(begin + 1, lines.end(), last)};
}

} // namespace tq::rv40::test
