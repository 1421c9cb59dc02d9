// Runs a simulated chain of amplifiers (first family unless told otherwise) on a
// pseudo-terminal until SIGINT or SIGTERM, registered in the serial-port list while it runs.

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "simulator/zelka_chain.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char kUsage[] =
    "usage: ampsim [--port N] [--amps K] [--channels C1,P1,...] [--awake] [--pace]\n"
    "              [--config FILE] [--set KEY=VALUE]... [--family zelka|rv40] [--demo]\n"
    "Serves a chain of K amplifiers (default 1) on a pseudo-terminal and enters it in the\n"
    "serial-port list as COMn (N when it is free, else the next free number) until SIGINT\n"
    "or SIGTERM. FILE holds key=value lines (amps=, awake=, ampN.id=, ...); each --set adds\n"
    "one such line; command-line options win over FILE. --family rv40 serves sixteen-channel\n"
    "amplifiers of the second family instead (its keys: ampN.identification=TQRv40B,\n"
    "ampN.aux=AUX2,..., ampN.chM.transducer=TYPE,SENSITIVITY,UNIT[,SERIAL],\n"
    "ampN.chM.overload=voltage|signal|both, ampN.refuse=G,...; no --channels).\n"
    "--demo serves the second family's demonstration chain: three amplifiers with\n"
    "transducers, the second a TQRv40B, the third with aux modules (FILE and --set may\n"
    "change it).\n";

// Gives main its exit code for a bad command line, 2, as against 1 for a failure while the chain
// is built or served. The text goes to stderr, while --help prints to stdout.
int Usage(const std::string& problem) {
    std::cerr << "ampsim: " << problem << "\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string config;
    // Lines from --awake, --amps and --channels, kept apart from the FILE text so they can be
    // placed last.
    std::string overrides;
    // 0 means that no number was asked for; --port itself accepts only 1 and up.
    int port = 0;
    std::string family = "zelka";
    // Tells a typed --family zelka from the default, so that --demo alone can switch the family
    // but contradicts a typed one.
    bool familyGiven = false;
    bool demo = false;
    bool channels = false;
    std::string sets; // --set lines, in their order
    tq::sim::PtyOptions pty;
    pty.registerPort = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next word and moves i past it, whatever it looks like: in "--port --awake" the
        // second word is read as the number and refused.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--awake") {
            overrides += "awake=1\n";
        } else if (arg == "--pace") {
            pty.pace = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--port" || arg == "--amps" || arg == "--channels" || arg == "--config" ||
                   arg == "--family" || arg == "--set") {
            const char* v = value();
            if (!v)
                return Usage(arg + " needs a value");
            if (arg == "--port") {
                std::string_view text(v);
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
                // from_chars stops at the first character that does not fit, so "12x" gives 12
                // without an error; comparing end with the end of the text refuses it.
                if (ec != std::errc() || end != text.data() + text.size() || port < 1)
                    return Usage("--port needs a number from 1");
            } else if (arg == "--family") {
                family = v;
                familyGiven = true;
                if (family != "zelka" && family != "rv40")
                    return Usage("--family is zelka or rv40");
            } else if (arg == "--amps") {
                overrides += std::string("amps=") + v + "\n";
                std::string_view text(v);
                int amps = 0;
                // Parsed only to refuse a bad count with the usage text; the chain gets its count
                // from the line added above.
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), amps);
                if (ec != std::errc() || end != text.data() + text.size() || amps < 0)
                    return Usage("--amps needs a number from 0");
            } else if (arg == "--channels") {
                overrides += std::string("channels=") + v + "\n";
                channels = true;
            } else if (arg == "--set") {
                const std::string line = v;
                // A newline inside the value would turn one --set into two lines of the
                // description.
                if (line.find('=') == std::string::npos || line.find('\n') != std::string::npos)
                    return Usage("--set needs KEY=VALUE");
                sets += line + "\n";
            } else {
                std::ifstream file(v);
                if (!file)
                    return Usage(std::string("cannot read ") + v);
                std::ostringstream text;
                text << file.rdbuf();
                // A second --config replaces the text of the first, whereas repeated --set lines
                // add up.
                config = text.str();
            }
        } else {
            return Usage("unknown option " + arg);
        }
    }
    pty.wantedPort = port;
    // Checked after the loop, so the order of --demo and --family on the command line does not
    // matter.
    if (demo) {
        if (familyGiven && family != "rv40")
            return Usage("--demo is a chain of the second family");
        family = "rv40";
        // The demonstration lines go in front, so that the lines of FILE come later and can change
        // them.
        config = tq::sim::Rv40DemoChain() + config;
    }
    // Comes after the --demo step, which may have just set the family, so --demo with --channels
    // is refused too.
    if (family == "rv40" && channels)
        return Usage("--channels is for the first family only");

    // Block the stop signals before the serving thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them. A stop signal that arrives while
    // the chain is still being built stays pending, and sigwait then returns at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        std::shared_ptr<tq::sim::ChainModel> model;
        std::size_t size = 0;
        bool powered = false;
        // The order sets the precedence: FILE, then --set, then the other options, wherever they
        // were typed. The newline closes a FILE without a final one; otherwise "amps=2" and
        // "awake=1" would run together as "amps=2awake=1".
        const std::string description = config + "\n" + sets + overrides;
        if (family == "rv40") {
            auto chain =
                std::make_shared<tq::sim::Rv40Chain>(tq::sim::ParseRv40ChainConfig(description));
            // Size and power state are read while the concrete type is at hand; after the branches
            // only the shared base pointer is left.
            size = chain->Size();
            powered = chain->Awake();
            model = chain;
        } else {
            auto chain =
                std::make_shared<tq::sim::ZelkaChain>(tq::sim::ParseZelkaChainConfig(description));
            size = chain->Size();
            powered = chain->Awake();
            model = chain;
        }
        tq::sim::PtySimulator sim(model, pty);
        std::cout << "device " << sim.DevicePath() << "\n";
        // Port number 0 means the device is not in the list; the chain is still served under its
        // device path.
        if (sim.PortNumber() != 0)
            std::cout << "port COM" << sim.PortNumber() << "\n";
        else
            std::cout << "port none (the serial-port list could not take the device)\n";
        // endl flushes, so a program reading this output through a pipe has all the lines before
        // sigwait blocks.
        std::cout << "amplifiers " << size << (powered ? " awake" : " asleep") << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        sim.Stop();
    } catch (const std::exception& e) {
        std::cerr << "ampsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
