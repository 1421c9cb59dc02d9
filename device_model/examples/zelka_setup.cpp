// Sets up the amplifiers on one serial port through the device object model, the way an
// automation script does: everything goes by name through IDispatch.
//
//   zelka_setup <port number | device path> [--set AMP[.CHANNEL].NAME[.NAME]=VALUE]...
//               [--save FILE.zlk]
//
// It creates the root object by its program identifier (the servers must be registered in
// the registry store), adds the port, probes the chain and waits until every amplifier's
// settings are read back, prints them, changes and sends the settings given with --set
// (for example "1.2.Transducer.CableLength=20" or "1.PolarisedSupply=P200V") and saves
// every amplifier's setup to a setup file when asked.

#include "device_model/tqzelkad_if.h"
#include "registry/serial_ports.h"

#include "com/automation.h"
#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tq::com::Automation;

// Tells the waiting probe what the port reports.
class ProbeEvents final : public IPortEvents {
public:
    // Hands out the pointer without raising a count, since the counts below are constants. For an
    // unknown interface the result is set to null, as COM requires.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IPortEvents) {
            *out = static_cast<IPortEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; } // lives on main's stack, past every advise
    ULONG Release() override { return 1; }
    // May run on a worker thread of the port while the progress thread reads the flag, which is
    // why the flag is atomic. It marks the end of discovery; the settings are still being read
    // back at that point.
    HRESULT ProbeCompleted() override {
        found_ = true;
        return S_OK;
    }
    HRESULT OnAmplifierOffline(LONG ampNo) override {
        // Starts with a line break because the progress line may still be open on the terminal.
        std::printf("\namplifier %d went offline\n", ampNo);
        return S_OK;
    }
    bool Found() const { return found_; }

private:
    std::atomic<bool> found_{false};
};

// Accepts a number only if it takes up the whole argument: "3" gives 3, while "/dev/ttyS0" and
// "3x" are handed to the registry as device paths. A result of 0 means that no port could be had,
// and main turns down anything below 1.
int PortNumber(std::string_view argument) {
    int number = 0;
    auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), number);
    if (ec == std::errc() && end == argument.data() + argument.size()) {
        return number;
    }
    return tq::registry::AddSerialPort(argument).value_or(0);
}

// Probes with waiting, showing a line of progress meanwhile.
void Probe(const Automation& port, long number, ProbeEvents& events) {
    // On a terminal one line is rewritten in place; in a pipe or a log file each phase is printed
    // once.
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    std::atomic<bool> done{false};
    // The thread refers to locals of this function, so it must be joined before the function is
    // left by any path.
    std::thread progress([&] {
        const auto start = std::chrono::steady_clock::now();
        // Phases are compared by pointer, which works because each comes from one and the same
        // literal. The null start value makes the first phase count as new.
        const char* shown = nullptr;
        while (!done) {
            const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count();
            const char* phase = events.Found() ? "reading the amplifiers' settings"
                                               : "waking and probing the chain";
            if (terminal) {
                // The carriage return goes back to the start of the line, and the trailing blanks
                // cover what is left of a longer text. Without the flush nothing would show, as
                // the line has no line break.
                std::printf("\rCOM%ld: %s ... %lld s   ", number, phase, seconds);
                std::fflush(stdout);
            } else if (phase != shown) {
                std::printf("COM%ld: %s ...\n", number, phase);
                std::fflush(stdout);
            }
            shown = phase;
            // Also the longest time, roughly, that the joins below have to wait once the probe is
            // done.
            std::this_thread::sleep_for(250ms);
        }
    });
    try {
        port.Call("PowerOn", {Variant(std::int32_t{1})});
        // The argument asks for waiting, so the call comes back when the settings have been read
        // and the printing that follows finds them filled in.
        port.Call("Probe", {Variant(true)});
    } catch (...) {
        // Destroying a thread that is still joinable would end the program, so the thread is
        // stopped and joined before the error travels on to main.
        done = true;
        progress.join();
        if (terminal) {
            std::printf("\n");
        }
        throw;
    }
    done = true;
    progress.join();
    if (terminal) {
        std::printf("\n");
    }
}

// The table is indexed by PARAMETER_STATE_T, so its order must follow that enumeration: 1 gives "
// (changed)" and 3 gives " (failed)". A settled parameter and an unknown state both add nothing.
std::string StateText(const Automation& parameter) {
    static const char* const kStates[] = {"",          " (changed)",     " (sending)",
                                          " (failed)", " (invalidated)", " (out of bounds)"};
    const long state = parameter.Number("State");
    return state >= 0 && state <= 5 ? kStates[state] : "";
}

// Joins value and state into one text, so a cable length of 20 that has not been sent yet reads
// "20 (changed)".
std::string ParameterText(const Automation& owner, const char* name) {
    const Automation parameter = owner.Object(name);
    return Automation::TextOf(parameter.Get("Value")) + StateText(parameter);
}

void PrintAmplifier(const Automation& amp) {
    const long channels = amp.Number("NumberOfChannels");
    // The serial number is padded with zeros to seven digits: 1234 prints as 0001234. The online
    // flag is compared with 0 because a true VARIANT_BOOL is -1, not 1.
    std::printf("amplifier %ld: serial %07ld, %s, %ld channel(s), %s\n",
                amp.Number("DaisyChainNumber"), amp.Number("Serial"), amp.Text("TQTypeNo").c_str(),
                channels, amp.Number("IsOnline") != 0 ? "online" : "offline");
    std::printf("  polarised supply %s, display contrast %s, back-lighting %s\n",
                ParameterText(amp, "PolarisedSupply").c_str(),
                ParameterText(amp, "DisplayContrast").c_str(),
                ParameterText(amp, "DisplayBackLighting").c_str());
    // The model numbers channels from 1, so the count itself is the last valid index.
    for (long c = 1; c <= channels; ++c) {
        const Automation channel = amp.Object("Channel", {Variant(std::int32_t(c))});
        const Automation transducer = channel.Object("Transducer");
        const Automation aux = channel.Object("AuxFilter");
        // Fetched as an object of its own because its second value is printed as well, right after
        // the first.
        const Automation sensitivity = transducer.Object("TransducerSensitivity");
        std::printf("  channel %ld (%s, aux filter %s)\n", c, channel.Text("Type").c_str(),
                    aux.Text("Type").c_str());
        std::printf("    output sensitivity %s dB, floating %s, frequency limits %s to %s\n",
                    ParameterText(channel, "OutputSensitivity").c_str(),
                    ParameterText(channel, "OutputFloating").c_str(),
                    ParameterText(channel, "LowerFrequencyLimit").c_str(),
                    ParameterText(channel, "UpperFrequencyLimit").c_str());
        std::printf("    transducer %s: sensitivity %s %s, supply %s, cable %s m, input "
                    "floating %s, correction %s\n",
                    transducer.Text("TransducerMode").c_str(),
                    ParameterText(transducer, "TransducerSensitivity").c_str(),
                    Automation::TextOf(sensitivity.Get("Value2")).c_str(),
                    ParameterText(transducer, "Supply").c_str(),
                    ParameterText(transducer, "CableLength").c_str(),
                    ParameterText(transducer, "InputFloating").c_str(),
                    ParameterText(transducer, "ApplicationCorrection").c_str());
        // Without a mounted filter there is no setting to show, so the parameter is not asked for.
        if (aux.Text("Type") != "NO AUX MOUNTED") {
            std::printf("    aux filter %s\n", ParameterText(aux, "AuxFilter").c_str());
        }
    }
}

// "AMP[.CHANNEL].NAME[.NAME]=VALUE": the parameter named, reached from the port.
struct Change {
    std::string path;
    std::string value;
};

// Walks from the port to a parameter along the dotted path. "1.2.Transducer.CableLength" goes to
// amplifier 1, channel 2, its Transducer and then CableLength. In "1.PolarisedSupply" the second
// part is no number, so the name is looked up on the amplifier itself.
Automation Parameter(const Automation& port, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        // For the last part dot is npos; the length then comes out larger than what is left, and
        // substr cuts it at the end of the text.
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    // Gives -1 unless the whole part is a number, so "2x" is treated as a name and not as channel
    // 2.
    auto number = [](const std::string& text) {
        long n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        return ec == std::errc() && end == text.data() + text.size() ? n : -1;
    };
    const long amp = number(parts.front());
    // Turns down a path that starts with a name or with 0, and also a bare amplifier number, which
    // names no parameter.
    if (amp < 1 || parts.size() < 2) {
        throw std::runtime_error(path + ": give the amplifier number first");
    }
    Automation object = port.Object("Amplifier", {Variant(std::int32_t(amp))});
    std::size_t next = 1;
    if (const long channel = number(parts[1]); channel >= 0) {
        object = object.Object("Channel", {Variant(std::int32_t(channel))});
        ++next;
    }
    // Each remaining part is a property that yields the next object; the last of them is the
    // parameter.
    for (; next < parts.size(); ++next) {
        object = object.Object(parts[next].c_str());
    }
    return object;
}

// Works in three steps: put all values, send them with one call, then follow each parameter until
// it settles. An error in any path or value throws before the send, so no part of the list goes
// out.
void SendChanges(const Automation& root, const Automation& port,
                 const std::vector<Change>& changes) {
    std::vector<std::pair<std::string, Automation>> sent;
    for (const Change& change : changes) {
        Automation parameter = Parameter(port, change.path);
        parameter.Put("Value", Variant(std::string_view(change.value)));
        // Prints the value read back from the parameter, which shows what the model took over and
        // not merely what was typed.
        std::printf("%s := %s\n", change.path.c_str(),
                    Automation::TextOf(parameter.Get("Value")).c_str());
        sent.emplace_back(change.path, parameter);
    }
    root.Call("SendChangedParameters");
    for (auto& [path, parameter] : sent) {
        // Each parameter has its own 30 seconds, counted from the moment its turn comes. While one
        // is waited for the others go on, so later ones have often settled already; three that
        // never answer take about 90 seconds.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        long state = parameter.Number("State");
        // State 2 is PARAMETER_SENDING. It is polled, since this program connects no sink for
        // parameter events.
        while (state == 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            state = parameter.Number("State");
        }
        const std::string value = Automation::TextOf(parameter.Get("Value"));
        // States 0, 3 and 2 tell an acknowledgement, a refusal and a wait that ran out. The
        // remaining ones, such as 1 (still changed) or 5 (out of bounds), mean that the value did
        // not go out.
        const char* outcome = state == 0   ? "acknowledged by the amplifier"
                              : state == 3 ? "refused by the amplifier"
                              : state == 2 ? "no acknowledgement within 30 s"
                                           : "not sent";
        std::printf("%s = %s%s: %s\n", path.c_str(), value.c_str(), StateText(parameter).c_str(),
                    outcome);
    }
}

void Save(const Automation& root, const std::string& file) {
    CLSID clsid{};
    Bstr progId(kSetupFileVersionIndependentProgId);
    ComPtr<IDispatch> object;
    // The object is created only if the program identifier was found, as the second test is
    // skipped when the first one fails.
    if (FAILED(CLSIDFromProgID(progId.get(), &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                object.putVoid()))) {
        throw std::runtime_error("the setup file class is not registered");
    }
    Automation setup(object);
    // Hands over the whole root, so the setup file collects the amplifiers by itself and no loop
    // is needed here.
    setup.Call("AddRC", {Variant(static_cast<IDispatch*>(root.get()))});
    const std::string path = std::filesystem::absolute(file).string();
    setup.Call("SaveToURL", {Variant(std::string_view("file://" + path))});
    std::printf("saved %ld amplifier setup(s) to %s\n", setup.Number("NumberOfAmplifiers"),
                path.c_str());
}

int Usage() {
    std::fprintf(stderr, "usage: zelka_setup <port number | device path> "
                         "[--set AMP[.CHANNEL].NAME[.NAME]=VALUE]... [--save FILE.zlk]\n");
    // Exit code 2 marks a wrong command line, as distinct from 1 for a run that failed.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    std::vector<Change> changes;
    std::string saveTo;
    // The whole command line is read before any port is touched, so a mistake in the last option
    // cannot leave the amplifiers half changed. An option without its value ends in the usage text
    // too.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--set" || arg == "--save") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--save") {
                saveTo = value;
                continue;
            }
            // Splits at the first equals sign, so a value may contain further ones.
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) {
                return Usage();
            }
            changes.push_back({value.substr(0, equals), value.substr(equals + 1)});
        } else {
            return Usage();
        }
    }
    const int number = PortNumber(argv[1]);
    if (number <= 0) {
        std::fprintf(stderr, "zelka_setup: %s is no serial port\n", argv[1]);
        return 1;
    }
    // Must come before the first object is created. Its counterpart at the end runs after the try
    // block, when root, port and connection have already been destroyed.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int result = 0;
    // Outlives every object of the model: on an error the port (which holds it until it is
    // unadvised) goes only when the objects below let go of the root.
    ProbeEvents events;
    try {
        const Automation root = tq::com::CreateByProgId(
            kCondAmpRCVersionIndependentProgId,
            "the device object model is not registered (run regsvr on libTQZelkaD.so)");
        root.Call("AddPort", {Variant(std::int32_t{number})});
        const Automation port = root.Object("Port", {Variant(std::int32_t{number})});

        // Unadvised also when a step below fails.
        const tq::com::Advised advised(port, IID_IPortEvents, &events);
        // Runs with the sink already connected; otherwise the progress line could miss the switch
        // from probing to reading.
        Probe(port, number, events);
        const long count = port.Number("NumberOfAmplifiers");
        std::printf("COM%d: %ld amplifier(s)\n", number, count);
        for (long a = 1; a <= count; ++a) {
            PrintAmplifier(port.Object("Amplifier", {Variant(std::int32_t(a))}));
        }
        if (!changes.empty()) {
            SendChanges(root, port, changes);
        }
        // Saving comes after the changes, so the file holds the new values and not those found by
        // the probe.
        if (!saveTo.empty()) {
            Save(root, saveTo);
        }
        // An empty chain counts as a failure, so a script can tell it from the exit code.
        result = count > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelka_setup: %s\n", e.what());
        result = 1;
    }
    CoUninitialize();
    return result;
}
