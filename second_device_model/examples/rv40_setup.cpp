// Sets up the sixteen-channel amplifiers on one serial port through the second family's
// device object model, the way an automation script does: everything goes by name through
// IDispatch.
//
//   rv40_setup <port number | device path> [--set AMP[.CHANNEL].ID=VALUE]... [--save FILE.dat]
//
// It creates the controller by its program identifier (the servers must be registered in the
// registry store), connects the port, probes the chain and waits for it, identifies the
// transducers, prints every amplifier with its channels (values as their display texts),
// changes and sends the parameters given with --set (for example "2.7.G=G_10" or
// "1.MUX=3") with the amplifier's acknowledgement, and saves the setups to a ".dat" file when
// asked.

#include "registry/serial_ports.h"
#include "second_device_model/tqrv40data_if.h"

#include "com/automation.h"
#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tq::com::Automation;
using namespace tq::rv40data;

// What the controller reports while the client waits: the end of a probe and of each
// channel's identification.
class WaitEvents final : public IControllerEvents {
public:
    // Hands out the pointer without counting a reference, which fits the constant AddRef and
    // Release below: the object's lifetime is that of its stack frame, not of its references.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IControllerEvents) {
            *out = static_cast<IControllerEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; } // lives on main's stack, past every advise
    ULONG Release() override { return 1; }
    HRESULT OnParameterChanged(IParameter*) override { return S_OK; }
    HRESULT OnAllParametersChanged(IAmplifier*) override { return S_OK; }
    HRESULT OnOverload(IAmplifier* amp, LONG ch, OVERLOAD_T overload) override {
        LONG number = 0;
        amp->get_NumberInDaisyChain(&number);
        std::printf("amplifier %d channel %d: %s overload\n", number, ch,
                    overload == OVERLOAD_VOLTAGE ? "voltage" : "signal");
        return S_OK;
    }
    HRESULT OnAmplifierChanged(IAmplifier*, LONG, AMPLIFIER_CHANGE_T) override { return S_OK; }
    HRESULT OnPortHasConnected(IPort*) override { return S_OK; }
    // Does not end the wait for the probe, which is the blocking Probe call itself; it switches
    // the progress text from waking the chain to reading the settings.
    HRESULT OnProbeCompleted(IPort*) override {
        found_ = true;
        return S_OK;
    }
    HRESULT OnAmplifierZUDACompleted(IAmplifier*, LONG) override {
        ++identified_;
        return S_OK;
    }
    HRESULT OnAmplifierOff(IAmplifier* amp) override {
        LONG number = 0;
        amp->get_NumberInDaisyChain(&number);
        std::printf("amplifier %d went off the chain\n", number);
        return S_OK;
    }
    bool Found() const { return found_; }
    long Identified() const { return identified_; }

private:
    // Atomic because the event methods write them while the progress thread reads them through
    // Found and Identified.
    std::atomic<bool> found_{false};
    std::atomic<long> identified_{0};
};

// A number is a port number; anything else is a device, entered in the port list.
int PortNumber(std::string_view argument) {
    int number = 0;
    const char* end = argument.data() + argument.size();
    // The whole argument has to be digits: "3" is port 3, while "3x" stops before the end and goes
    // on to the port list as a device. A negative number also parses and is turned down by the
    // range test in main.
    if (auto [at, ec] = std::from_chars(argument.data(), end, number);
        ec == std::errc() && at == end) {
        return number;
    }
    // A device that could not be entered becomes 0, which main reports as no serial port.
    return tq::registry::AddSerialPort(argument).value_or(0);
}

// Runs work while a line of progress says what is being waited for.
template <class Work, class Phase>
void WithProgress(long port, Work&& work, Phase&& phase) {
    // On a terminal one line is rewritten in place with the seconds running; in a pipe or log file
    // a line is written when the phase text changes, so the output does not fill with repeats.
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    std::atomic<bool> done{false};
    // The thread captures this frame's variables and the caller's phase by reference, so it has to
    // be joined on every way out. phase runs on this thread while work runs on the caller's, so it
    // may read only atomics or values that work leaves alone.
    std::thread progress([&] {
        const auto start = std::chrono::steady_clock::now();
        std::string shown;
        while (!done) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            const std::string now = phase();
            if (terminal) {
                std::printf("\rCOM%ld: %s ... %lld s   ", port, now.c_str(),
                            static_cast<long long>(seconds));
            } else if (now != shown) {
                std::printf("COM%ld: %s ...\n", port, now.c_str());
            }
            std::fflush(stdout);
            shown = now;
            std::this_thread::sleep_for(250ms);
        }
        if (terminal) {
            std::printf("\n");
        }
    });
    try {
        work();
    } catch (...) {
        // Destroying a thread that is still joinable ends the process, so the thread is stopped
        // and joined before the exception travels on. The join can take up to about one 250 ms
        // sleep.
        done = true;
        progress.join();
        throw;
    }
    done = true;
    progress.join();
}

class Client {
public:
    explicit Client(Automation controller) : controller_(std::move(controller)) {}

    // A value as the user reads it.
    std::string Display(const Variant& value) const {
        // An unset value is shown as a dash without asking the controller for a translation.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
            return "-";
        }
        return Automation::TextOf(controller_.Call("TranslateID", {value}));
    }
    // Gives the display text followed by a note on the parameter's state. Channel 0 addresses a
    // parameter of the amplifier as a whole, as Print does for "MUX" and "T_O".
    std::string ParameterText(const Automation& amp, const char* id, long ch) const {
        const Automation parameter =
            amp.Object("Parameter", {Variant(std::string_view(id)), Variant(std::int32_t(ch))});
        std::string text = Display(parameter.Get("Value"));
        // Indexed by the number State returns, so the order has to follow the state values: 0 adds
        // nothing, 2 adds " (sending)". The range test below keeps a number outside 0 to 5 from
        // reading past the table and shows the bare value instead.
        static const char* const kStates[] = {"",          " (changed)",     " (sending)",
                                              " (failed)", " (invalidated)", " (out of bounds)"};
        const long state = parameter.Number("State");
        return state >= 0 && state <= 5 ? text + kStates[state] : text;
    }
    void Print(const Automation& amp) const {
        std::printf("amplifier %ld: serial %ld, %s, %s; multiplexer %s, tacho output %s\n",
                    amp.Number("NumberInDaisyChain"), amp.Number("Serial"),
                    amp.Text("TypeNumber").c_str(),
                    amp.Number("IsOnline") != 0 ? "online" : "offline",
                    ParameterText(amp, "MUX", 0).c_str(), ParameterText(amp, "T_O", 0).c_str());
        for (long ch = 1; ch <= 16; ++ch) {
            const Variant c(std::int32_t{static_cast<std::int32_t>(ch)});
            const std::string module = Automation::TextOf(amp.Get("AuxModule", {c}));
            std::printf(
                "  channel %2ld: gain %s, mode %s, lower limit %s, supply %s, "
                "floating %s",
                ch, ParameterText(amp, "G", ch).c_str(), ParameterText(amp, "MODE", ch).c_str(),
                ParameterText(amp, "L_F_L", ch).c_str(), ParameterText(amp, "LU_C", ch).c_str(),
                ParameterText(amp, "I_F", ch).c_str());
            if (module != "N_A_F_M") {
                std::printf(", aux filter %s (%s)", ParameterText(amp, "A_F", ch).c_str(),
                            module.c_str());
            }
            std::printf("\n");
            // Type 0 leaves out the transducer line. Number also gives 0 for a value that does not
            // convert to an integer, so such a channel is treated the same way.
            const long type = Number(amp.Get("TransducerType", {c}));
            if (type != 0) {
                std::printf("              transducer type %ld, serial %s, sensitivity %s %s, "
                            "position \"%s\"\n",
                            type, Automation::TextOf(amp.Get("TransducerSerial", {c})).c_str(),
                            Automation::TextOf(amp.Get("TransducerSensitivity", {c})).c_str(),
                            Automation::TextOf(amp.Get("TransducerSensitivityUnits", {c})).c_str(),
                            Automation::TextOf(amp.Get("Position", {c})).c_str());
            }
        }
    }

private:
    // Takes its argument by value because changeType converts in place; the caller's variant keeps
    // its type.
    static long Number(Variant value) {
        if (FAILED(value.changeType(VT_I4))) {
            return 0;
        }
        return value.lVal;
    }
    Automation controller_;
};

// "AMP[.CHANNEL].ID=VALUE".
struct Change {
    long amp = 0;
    // Stays 0 when the text names no channel, which addresses the amplifier itself.
    long channel = 0;
    std::string id;
    std::string value;
};

// Splits at the first '=', so the value may contain more of them. "2.7.G=G_10" gives the path
// "2.7.G": 2 is taken as amplifier, 7 as channel, and "G" is left as the identifier. In "1.MUX=3"
// the second number fails on "MUX", so the channel stays 0. Nothing is returned without '=',
// without an amplifier of at least 1, or with an empty identifier.
std::optional<Change> ParseChange(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    Change change;
    change.value = text.substr(equals + 1);
    std::string_view path(text.data(), equals);
    // Takes a leading number together with its dot off the path. Without that dot the path stays
    // as it was, so the same text can still be read as the identifier.
    auto number = [&](long* out) {
        const char* end = path.data() + path.size();
        auto [at, ec] = std::from_chars(path.data(), end, *out);
        if (ec != std::errc() || at == end || *at != '.') {
            return false;
        }
        path.remove_prefix(static_cast<std::size_t>(at - path.data()) + 1);
        return true;
    };
    if (!number(&change.amp) || change.amp < 1) {
        return std::nullopt;
    }
    // Parsed into a local because from_chars stores the number before the dot is checked. For
    // "1.7=x" it stores 7, the missing dot makes the step fail, and "7" becomes the identifier
    // while change.channel stays 0.
    long channel = 0;
    if (number(&channel)) {
        change.channel = channel;
    }
    change.id = std::string(path);
    if (change.id.empty()) {
        return std::nullopt;
    }
    return change;
}

// Works in three passes: set all values, tell the amplifiers to send, then follow each parameter
// to its outcome. Setting everything first lets several changes to one amplifier go out with one
// call, and the waits overlap because all sending has begun before the first one.
void SendChanges(const Automation& port, const std::vector<Change>& changes, const Client& client) {
    std::vector<std::pair<std::string, Automation>> sent;
    std::vector<Automation> amplifiers;
    for (const Change& change : changes) {
        const Automation amp = port.Object("Amplifier", {Variant(std::int32_t(change.amp))});
        Automation parameter = amp.Object("Parameter", {Variant(std::string_view(change.id)),
                                                        Variant(std::int32_t(change.channel))});
        parameter.Put("Value", Variant(std::string_view(change.value)));
        const std::string name = std::to_string(change.amp) + "." +
                                 (change.channel > 0 ? std::to_string(change.channel) + "." : "") +
                                 change.id;
        // Reads the value back from the parameter, so the line shows what the model holds and not
        // the text that was typed.
        std::printf("%s := %s\n", name.c_str(), client.Display(parameter.Get("Value")).c_str());
        sent.emplace_back(name, parameter);
        amplifiers.push_back(amp);
    }
    for (const Automation& amp : amplifiers) {
        amp.Call("SendChangedParameters");
    }
    for (auto& [name, parameter] : sent) {
        // The 30 s start afresh for each parameter, so a silent chain can hold the program for
        // that long per change.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        long state = parameter.Number("State");
        while (state == PARAMETER_SENDING && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            state = parameter.Number("State");
        }
        // A state still at sending here means that the deadline ended the loop. States other than
        // the three named, such as a value that is merely changed, are reported as not sent.
        const char* outcome = state == PARAMETER_OK        ? "acknowledged by the amplifier"
                              : state == PARAMETER_ERROR   ? "refused by the amplifier"
                              : state == PARAMETER_SENDING ? "no acknowledgement within 30 s"
                                                           : "not sent";
        std::printf("%s = %s: %s\n", name.c_str(), client.Display(parameter.Get("Value")).c_str(),
                    outcome);
    }
}

int Usage() {
    std::fprintf(stderr, "usage: rv40_setup <port number | device path> "
                         "[--set AMP[.CHANNEL].ID=VALUE]... [--save FILE.dat]\n");
    return 2;
}

} // namespace

// Returns 2 for a wrong command line, 1 for a failure or a chain without amplifiers, and 0
// otherwise. A change refused by an amplifier is printed but does not alter the result.
int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    std::vector<Change> changes;
    std::string saveTo;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Both options need a value after them, so an option in last place is a usage error.
        if ((arg != "--set" && arg != "--save") || i + 1 >= argc) {
            return Usage();
        }
        const std::string value = argv[++i];
        if (arg == "--save") {
            saveTo = value;
        } else if (auto change = ParseChange(value)) {
            changes.push_back(*change);
        } else {
            return Usage();
        }
    }
    // Comes after the options are parsed, since resolving a device path can add an entry to the
    // port list; a mistyped option leaves that list untouched.
    const int number = PortNumber(argv[1]);
    if (number <= 0 || number > 255) {
        std::fprintf(stderr, "rv40_setup: %s is no serial port\n", argv[1]);
        return 1;
    }
    // Multithreaded, since this thread waits by blocking and sleeping and runs no message loop.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int result = 0;
    // Outlives every object of the model: the controller holds it until it is unadvised.
    WaitEvents events;
    // The model's objects are all created inside this block, so they are released, on success or
    // on an exception, before CoUninitialize runs.
    try {
        const Automation controller = tq::com::CreateByProgId(
            kControllerProgId, "the second device object model is not registered (run regsvr "
                               "on libtqrv40data.so)");
        const Client client(controller);
        // Unadvised also when a step below fails.
        const tq::com::Advised advised(controller, IID_IControllerEvents, &events);

        const Automation port = controller.Object("ConnectPort", {Variant(std::int32_t{number})});
        WithProgress(
            number,
            [&] {
                port.Call("PowerOn", {Variant(std::int16_t{1})});
                // Passing true makes the call wait for the probe, so the amplifier count read
                // afterwards is final for this run.
                port.Call("Probe", {Variant(true)});
            },
            [&] {
                return std::string(events.Found() ? "reading the amplifiers' settings"
                                                  : "waking and probing the chain");
            });
        const long count = port.Number("NumberOfAmplifiers");
        std::printf("COM%d: %ld amplifier(s)\n", number, count);

        // The number of identifications to wait for, summed over the amplifiers. If two calls
        // return 16 each, the wait below runs until 32 completions have been counted.
        long started = 0;
        for (long a = 1; a <= count; ++a) {
            const Automation amp = port.Object("Amplifier", {Variant(std::int32_t(a))});
            Variant channels = amp.Call("QueryZUDA", {Variant(std::int32_t{-1})});
            if (SUCCEEDED(channels.changeType(VT_I4))) {
                started += channels.lVal;
            }
        }
        // One limit for all amplifiers together. Completions that arrive while later amplifiers
        // are still being started are not lost, because events counts from its creation.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        WithProgress(
            number,
            [&] {
                while (events.Identified() < started &&
                       std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(50ms);
                }
            },
            [&] {
                return "identifying the transducers (" + std::to_string(events.Identified()) +
                       " of " + std::to_string(started) + " channels)";
            });
        // Running out of time is reported but not fatal; the amplifiers are still printed, changed
        // and saved.
        if (events.Identified() < started) {
            std::printf("the identification of %ld channel(s) did not end within 120 s\n",
                        started - events.Identified());
        }
        // Printed before any change is sent, so the listing shows the settings as they were found.
        for (long a = 1; a <= count; ++a) {
            client.Print(port.Object("Amplifier", {Variant(std::int32_t(a))}));
        }
        if (!changes.empty()) {
            SendChanges(port, changes, client);
        }
        // Comes after SendChanges has returned, so the port is added to the file once the changes
        // have been answered or their waits have run out.
        if (!saveTo.empty()) {
            const Automation file = controller.Object("CreateSetupFile");
            file.Call("AddPort", {Variant(static_cast<IDispatch*>(port.get()))});
            file.Call("Save", {Variant(std::string_view(saveTo))});
            std::printf("saved %ld amplifier setup(s) to %s\n", file.Number("NumberOfAmplifiers"),
                        saveTo.c_str());
        }
        // An empty chain counts as a failure for the calling script, though the steps above have
        // run without an error.
        result = count > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rv40_setup: %s\n", e.what());
        result = 1;
    }
    CoUninitialize();
    return result;
}
