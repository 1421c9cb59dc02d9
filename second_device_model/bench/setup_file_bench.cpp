// Load and save of a ".dat" setup file of 99 sixteen-channel amplifiers through the setup
// file object, against the XML library's own parse and write of the same bytes in the same
// run. Goal: at most 10 times the library's time for each.

#include "bench_controller.h"

#include "com/bstr.h"
#include "xml/xml_document.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace tq::rv40data;

namespace {

constexpr int kAmplifiers = 99;

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tq-rv40-setup-bench-XXXXXX";
        return std::string(::mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}

// Every element of every channel with a value, both models, an aux module on half the
// channels of every third amplifier.
std::string SampleText() {
    std::string text = R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes">)";
    for (int a = 0; a < kAmplifiers; ++a) {
        const bool b = a % 2 == 1;
        text += std::string("<amplifier type=\"") + (b ? "TQRv40B" : "TQRv40") + "\" serial=\"" +
                std::to_string(1000001 + a) + "\"><MUX>" + std::to_string(a % 17) +
                "</MUX><T_O>OF</T_O>";
        for (int c = 1; c <= 16; ++c) {
            const bool aux = a % 3 == 2 && c <= 8;
            text += "<channel number=\"" + std::to_string(c) +
                    "\"><transducer-sensitivity dt:dt=\"r8\">10.5</transducer-sensitivity>"
                    "<transducer-sensitivity-unit>V/Pa</transducer-sensitivity-unit>"
                    "<transducer-serial>" +
                    std::to_string(100000 + c) + "</transducer-serial><position>wing " +
                    std::to_string(c) + "</position>" +
                    (aux ? "<A_F type=\"AUX2\">A_X_F</A_F>" : "<A_F type=\"N_A_F_M\"/>") +
                    "<LU_C>O</LU_C><I_F>OF</I_F>" +
                    (b ? "<L_F_L/><MODE/><G>G_10</G>"
                       : "<L_F_L>F_1</L_F_L><MODE>MODE_EN</MODE><G>G_3_16</G>") +
                    "</channel>";
        }
        text += "</amplifier>";
    }
    return text + "</SetupFile>";
}

struct Sample {
    ComPtr<IController> controller;
    std::string path;
};

// The file of the benchmark, written once through the setup file object.
Sample& TheSample() {
    static Sample sample = [] {
        bench::UsePrivateHome();
        Sample made{bench::NewController(), Folder() + "/sample.dat"};
        const std::string source = Folder() + "/source.dat";
        pugi::xml_document document;
        document.load_string(SampleText().c_str());
        document.save_file(source.c_str(), "", pugi::format_raw | pugi::format_no_declaration);
        ComPtr<ISetupFile> file;
        made.controller->CreateSetupFile(file.put());
        if (file->Load(Bstr(source).get()) != S_OK || file->Save(Bstr(made.path).get()) != S_OK) {
            std::fprintf(stderr, "cannot write %s\n", made.path.c_str());
            std::exit(1);
        }
        LONG count = 0;
        file->get_NumberOfAmplifiers(&count);
        if (count != kAmplifiers) {
            std::fprintf(stderr, "the sample holds %d amplifiers\n", count);
            std::exit(1);
        }
        return made;
    }();
    return sample;
}

ComPtr<ISetupFile> NewFile() {
    ComPtr<ISetupFile> file;
    TheSample().controller->CreateSetupFile(file.put());
    return file;
}

void ModelLoad(benchmark::State& state) {
    Bstr path(TheSample().path);
    ComPtr<ISetupFile> file = NewFile();
    for (auto _ : state) {
        if (file->Load(path.get()) != S_OK) {
            state.SkipWithError("load failed");
        }
    }
}

void LibraryLoad(benchmark::State& state) {
    const std::string& path = TheSample().path;
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(path.c_str()));
    }
}

// The platform's document alone: where the model's load starts.
void DocumentLoad(benchmark::State& state) {
    const std::string& path = TheSample().path;
    for (auto _ : state) {
        tq::xml::XmlDocument document;
        benchmark::DoNotOptimize(document.Load(path));
    }
}

void ModelSave(benchmark::State& state) {
    ComPtr<ISetupFile> file = NewFile();
    file->Load(Bstr(TheSample().path).get());
    Bstr path(Folder() + "/model.dat");
    for (auto _ : state) {
        if (file->Save(path.get()) != S_OK) {
            state.SkipWithError("save failed");
        }
    }
}

void LibrarySave(benchmark::State& state) {
    pugi::xml_document document;
    document.load_file(TheSample().path.c_str());
    const std::string path = Folder() + "/library.dat";
    for (auto _ : state) {
        // The same work as the model's atomic save: beside the target, then renamed.
        const std::string temporary = path + ".tmp";
        document.save_file(temporary.c_str(), "", pugi::format_raw | pugi::format_no_declaration);
        std::rename(temporary.c_str(), path.c_str());
    }
}

BENCHMARK(ModelLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibraryLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(DocumentLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibrarySave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
