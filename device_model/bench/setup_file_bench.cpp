// Load and save of a setup file of 99 four-channel amplifiers through the setup file object,
// against the XML library's own parse and save of the same bytes in the same run.
// Goal: at most 2 times the library's time for each.

#include "amplifier.h"
#include "setup/amplifier_setup.h"
#include "setup/setup_file.h"

#include "com/bstr.h"
#include "com/object.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace tq::device_model;

namespace {

constexpr int kAmplifiers = 99;

// The lambda initialises a static, so the folder is made on the first call and every benchmark
// shares it. If it cannot be made, the files go straight into /tmp.
const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tq-setup-bench-XXXXXX";
        return std::string(::mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}

// Builds the stored form of one amplifier. The serial number differs for each index, 1000001 for 0
// up to 1000099 for 98, because a setup file keeps its amplifiers by serial number and equal ones
// could not stand side by side.
AmplifierSetup Amplifier(int i) {
    static const char* const kTypes[] = {"CC1", "P1", "C1", "CC1_L"};
    AmplifierSetup amp;
    amp.type = "Zelka";
    amp.tqType = "Type Kp52";
    amp.serial = 1000001 + i;
    amp.polarisedSupply = "P0V";
    // Channels count from 1 and the type table from 0, hence the c - 1 below. The transducer texts
    // vary with the channel too: channel 2 gets "12" and "position 2".
    for (int c = 1; c <= 4; ++c) {
        ChannelSetup channel;
        channel.type = kTypes[c - 1];
        channel.number = c;
        channel.lowerLimit = "F_1";
        channel.outputFloating = "0";
        channel.outputSensitivity = "-60";
        channel.upperLimit = "F_10K";
        channel.transducer = {"User",  "1",    std::to_string(10 + c),
                              "0",     "-1",   "position " + std::to_string(c),
                              "S_4MA", "0.01", "C/M/S2"};
        channel.auxFilter = {kNoAuxMounted, std::nullopt};
        amp.channels.push_back(std::move(channel));
    }
    return amp;
}

ComPtr<tq::com::ComObject<CSetupFile>> NewFile() {
    tq::com::ComObject<CSetupFile>* file = nullptr;
    tq::com::ComObject<CSetupFile>::CreateInstance(&file);
    ComPtr<tq::com::ComObject<CSetupFile>> held;
    // attach takes over the reference that CreateInstance handed out, without adding another, so
    // the object goes when the last ComPtr does.
    held.attach(file);
    return held;
}

// The file of the benchmark, written once through the setup file object.
const std::string& SampleFile() {
    static const std::string path = [] {
        std::string file = Folder() + "/sample.zlk";
        auto setup = NewFile();
        for (int i = 0; i < kAmplifiers; ++i) {
            AmplifierRef amplifier;
            if (FAILED(CreateStoredAmplifier(Amplifier(i), &amplifier))) {
                std::fprintf(stderr, "cannot build the sample amplifiers\n");
                std::exit(1);
            }
            setup->AddAmplifier(static_cast<IAmplifier*>(amplifier.get()));
        }
        // Without the sample there is nothing to measure, so a failure ends the program instead of
        // letting the benchmarks time an absent file.
        if (FAILED(setup->SaveToURL(Bstr("file://" + file).get()))) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::exit(1);
        }
        return file;
    }();
    return path;
}

// The sample is written and the object created before the loop, so the timing covers loading
// alone. One object is loaded again and again.
void ModelLoad(benchmark::State& state) {
    Bstr url("file://" + SampleFile());
    auto setup = NewFile();
    for (auto _ : state) {
        if (setup->LoadFromURL(url.get()) != S_OK) {
            state.SkipWithError("load failed");
        }
    }
}

void LibraryLoad(benchmark::State& state) {
    const std::string& file = SampleFile();
    for (auto _ : state) {
        // The document is created inside the loop, so building and freeing its tree count towards
        // the library's time.
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(file.c_str()));
    }
}

void ModelSave(benchmark::State& state) {
    auto setup = NewFile();
    // Filled once outside the timed loop, so that each pass measures a save of the same 99
    // amplifiers. The result goes to a file of its own, which leaves the sample untouched for the
    // other benchmarks.
    setup->LoadFromURL(Bstr("file://" + SampleFile()).get());
    Bstr url("file://" + Folder() + "/model.zlk");
    for (auto _ : state) {
        if (setup->SaveToURL(url.get()) != S_OK) {
            state.SkipWithError("save failed");
        }
    }
}

void LibrarySave(benchmark::State& state) {
    pugi::xml_document document;
    document.load_file(SampleFile().c_str());
    const std::string file = Folder() + "/library.zlk";
    for (auto _ : state) {
        // The same work as the model's atomic save: beside the target, then renamed.
        const std::string temporary = file + ".tmp";
        // Raw format writes no indentation or line breaks, and the second flag leaves out the XML
        // declaration.
        document.save_file(temporary.c_str(), "", pugi::format_raw | pugi::format_no_declaration);
        // The temporary file lies in the same folder as the target, so rename replaces the target
        // in one step without copying data.
        std::rename(temporary.c_str(), file.c_str());
    }
}

// Benchmarks run in the order they are registered, which puts each model figure directly above the
// library figure it is to be compared with.
BENCHMARK(ModelLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibraryLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibrarySave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
