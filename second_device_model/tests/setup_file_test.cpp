// Setup files of the second family: the ".dat" format byte for byte, loads and their faults,
// merges by serial, saves that replace the file whole, and copies back onto a live chain.

#include "model_rig.h"
#include "test_objects.h"
#include "transducer_store.h"

#include "simulator/chain_config.h"
#include "test_support/comma_locale.h"

#include "registry/registry.h"

#include "com/bstr.h"
#include "com/enum_variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tq::rv40data::testing {
namespace {

namespace fs = std::filesystem;

// Exercises setup files through their COM interfaces and compares the results with the bytes on
// disk, the events raised and the commands a simulated amplifier chain receives. The fixture gives
// each test a folder of its own and a rig, which starts a chain of one amplifier when a file is
// first asked for, unless the test has started the demo chain before. A typical test writes or
// saves a file, loads it, and reads the values back through amplifier and parameter objects.
// Events are cleared just before the step under test, so that the counts cover that step alone.
constexpr const char* kEmptyFile = R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes"/>)";

// Binary mode keeps each byte as it is on disk. A file that cannot be opened reads as an empty
// string, so it shows up as a mismatch in the comparison.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on disk when the function returns.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One amplifier element with a channel's content as given (the rest of the file's
// amplifier is left out: a load takes what is there).
std::string OneAmplifier(const std::string& attributes, const std::string& content) {
    // Both arguments go in unescaped, so the caller supplies well-formed XML, or a fault it wants
    // to test.
    return std::string(R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes">)") +
           "<amplifier " + attributes + ">" + content + "</amplifier></SetupFile>";
}

// Holds the rig and the folder for one test and wraps the COM calls, so that the tests read as
// steps on files and values.
class Rv40SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePrivateHome();
        // Positions other tests stored would come back with the identification.
        tq::registry::Key::Root(tq::registry::Hive::CurrentUser).DeleteTree(kTransducerStoreKey);
        // The process id and the test's name keep test runs side by side out of each other's
        // folders. A folder left by an earlier process with the same id is removed first.
        folder = fs::temp_directory_path() /
                 ("tq-rv40-setup-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // One test takes the write permission from the folder; without it the files inside could
        // not be deleted if that test ended early.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    // Leaves a probed chain and an empty event record. A test that wants this chain calls it
    // before NewFile, which would otherwise start the chain of one amplifier.
    void StartDemo() {
        rig.StartChain(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()));
        rig.ConnectAndProbe();
        rig.Events().Clear();
    }
    // The rig's controller; without a probed chain, one on a chain of one amplifier.
    IController* Controller() {
        if (!rig.Controller()) {
            rig.StartChain(sim::Rv40ChainOptions::Uniform(1));
            rig.Connect();
        }
        return rig.Controller();
    }
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and do not compile in
    // a function that returns one. If the creation fails, the pointer returned may be null.
    ComPtr<ISetupFile> NewFile() {
        ComPtr<ISetupFile> file;
        EXPECT_EQ(Controller()->CreateSetupFile(file.put()), S_OK);
        return file;
    }
    // The temporary Bstr lives until the end of the full expression, so the string stays valid
    // throughout the call. Save relies on the same rule.
    HRESULT Load(ISetupFile* file, const fs::path& path) {
        return file->Load(Bstr(path.string()).get());
    }
    HRESULT Save(ISetupFile* file, const fs::path& path) {
        return file->Save(Bstr(path.string()).get());
    }
    static LONG Count(ISetupFile* file) {
        LONG count = -1;
        EXPECT_EQ(file->get_NumberOfAmplifiers(&count), S_OK);
        return count;
    }
    // Compared with VARIANT_FALSE because a COM true is -1 and not 1.
    static bool Dirty(ISetupFile* file) {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        EXPECT_EQ(file->get_IsDirty(&dirty), S_OK);
        return dirty != VARIANT_FALSE;
    }
    // Null for a serial the file does not hold: get_Amplifier reports that with S_OK and a null
    // pointer, so the code alone does not tell.
    static ComPtr<IRv40Amplifier> FileAmp(ISetupFile* file, LONG serial) {
        ComPtr<IAmplifier> amplifier;
        EXPECT_EQ(file->get_Amplifier(serial, amplifier.put()), S_OK);
        return amplifier ? ComPtr<IRv40Amplifier>::query(amplifier.get()) : nullptr;
    }
    // Channel 0 addresses the parameters of the whole amplifier, such as MUX and T_O; 1 to 16
    // address those of a channel.
    static ComPtr<IParameter> Param(IRv40Amplifier* amp, const char* id, LONG ch) {
        ComPtr<IParameter> parameter;
        EXPECT_EQ(amp->get_Parameter(Bstr(id).get(), ch, parameter.put()), S_OK) << id << ch;
        return parameter;
    }
    // A failing ASSERT ends only this helper. The calling test goes on with the value unset.
    static void Set(IRv40Amplifier* amp, const char* id, LONG ch, const Variant& value) {
        ASSERT_EQ(Param(amp, id, ch)->put_Value(value), S_OK) << id << " " << ch;
    }
    static LONG Serial(IRv40Amplifier* amp) {
        LONG serial = 0;
        EXPECT_EQ(amp->get_Serial(&serial), S_OK);
        return serial;
    }

    ModelRig rig;
    fs::path folder;
};

TEST_F(Rv40SetupFileTest, AnEmptyFileSavesItsRootAndLoadsAsEmpty) {
    ComPtr<ISetupFile> file = NewFile();
    EXPECT_FALSE(Dirty(file.get()));
    // A plain path, whatever it holds.
    const fs::path path = folder / "a setup #1 100%.dat";
    ASSERT_EQ(Save(file.get(), path), S_OK) << LastError().first;
    EXPECT_EQ(ReadAll(path), kEmptyFile);
    ASSERT_EQ(Load(file.get(), path), S_OK) << LastError().first;
    EXPECT_EQ(Count(file.get()), 0);
    // A relative name is relative to the working folder, as a user typed it.
    const fs::path here = fs::current_path();
    // The working folder belongs to the whole process. The save is checked with EXPECT, so a
    // failure there still reaches the line that restores the folder.
    fs::current_path(folder);
    EXPECT_EQ(file->Save(Bstr("relative %20.dat").get()), S_OK);
    fs::current_path(here);
    // The file is found under the literal "%20", so the name was not decoded as a URL would be.
    EXPECT_EQ(ReadAll(folder / "relative %20.dat"), kEmptyFile);
    // No name to save to.
    EXPECT_EQ(file->Save(Bstr("").get()), E_INVALIDARG);
    EXPECT_EQ(file->Save(nullptr), E_INVALIDARG);
    ComPtr<IAmplifier> none;
    EXPECT_EQ(file->get_Amplifier(4711, none.put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(Rv40SetupFileTest, AmplifiersAreSavedInAscendingSerial) {
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "two.dat";
    // Serial 200 comes before 100 in the text, so the ascending order seen after saving cannot be
    // the order of reading.
    WriteAll(path, R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes">)"
                   R"(<amplifier type="TQRv40" serial="200"><MUX>3</MUX></amplifier>)"
                   R"(<amplifier type="TQRv40B" serial="100"><T_O>O</T_O></amplifier>)"
                   "</SetupFile>");
    ASSERT_EQ(Load(file.get(), path), S_OK) << LastError().first;
    EXPECT_EQ(Count(file.get()), 2);
    ASSERT_EQ(Save(file.get(), path), S_OK);
    const std::string text = ReadAll(path);
    EXPECT_LT(text.find(R"(serial="100")"), text.find(R"(serial="200")"));
    // The enumeration goes the same way.
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(file->get_EnumAmplifiers(unknown.put()), S_OK);
    auto items = ComPtr<IEnumVARIANT>::query(unknown.get());
    std::vector<LONG> serials;
    Variant item;
    // The loop ends when Next has no further item and returns something other than S_OK. The
    // variant is cleared after each item, because it holds a reference that the next call would
    // overwrite.
    while (items->Next(1, &item, nullptr) == S_OK) {
        serials.push_back(Serial(ComPtr<IRv40Amplifier>::query(item.pdispVal).get()));
        item.clear();
    }
    EXPECT_EQ(serials, (std::vector<LONG>{100, 200}));
}

// The demo chain, copied into a file and given values of every kind, saves to the golden file
// byte for byte; loading it back gives the same values, each CHANGED with one event.
TEST_F(Rv40SetupFileTest, TheGoldenFileOfThreeAmplifiers) {
    StartDemo();
    // The transducers of the first amplifier identified: units as their display texts.
    LONG started = 0;
    // One call with -1 brings 16 completions, one for each channel. Waiting for all of them
    // matters, since the file copies what the amplifiers know when the port is added.
    ASSERT_EQ(rig.Amp(1)->QueryZUDA(-1, &started), S_OK);
    ASSERT_TRUE(rig.Events().WaitFor("OnAmplifierZUDACompleted 1 ", 16));
    ComPtr<ISetupFile> file = NewFile();
    ASSERT_EQ(file->AddPort(rig.Port()), S_OK) << LastError().first;
    ASSERT_EQ(Count(file.get()), 3);
    EXPECT_TRUE(Dirty(file.get()));
    // The amplifiers of the file are found by the serials of the live ones, as a file knows no
    // chain positions.
    ComPtr<IRv40Amplifier> a = FileAmp(file.get(), Serial(rig.Amp(1).get()));
    ComPtr<IRv40Amplifier> b = FileAmp(file.get(), Serial(rig.Amp(2).get()));
    ComPtr<IRv40Amplifier> c = FileAmp(file.get(), Serial(rig.Amp(3).get()));
    ASSERT_TRUE(a && b && c);
    LONG number = -1;
    EXPECT_EQ(a->get_NumberInDaisyChain(&number), S_OK);
    // An amplifier in a file is on no chain: its number is 0, where the live ones count from 1,
    // and its port is null.
    EXPECT_EQ(number, 0);
    ComPtr<IPort> port;
    EXPECT_EQ(a->get_Port(port.put()), S_OK);
    EXPECT_FALSE(port);
    // A boolean, an integer and texts, so that the golden file covers the way each kind of value
    // is written.
    Set(a.get(), "MUX", 0, Variant(false));
    Set(b.get(), "MUX", 0, Variant(std::int32_t{3}));
    Set(a.get(), "T_O", 0, Variant(u"O"));
    Set(c.get(), "A_F", 2, Variant(u"A_Z_F"));
    ASSERT_EQ(a->put_Position(1, Bstr("left wing").get()), S_OK);
    // The angle brackets, the ampersand and the quotes have to be escaped in XML and must come
    // back unchanged.
    ASSERT_EQ(c->put_Position(16, Bstr("tail <rear> & \"top\"").get()), S_OK);
    // The sum is 0.30000000000000004 as a double and needs 17 significant digits. Written with
    // fewer it would load as another number and fail the exact comparison below.
    ASSERT_EQ(b->put_TransducerSensitivity(5, 0.1 + 0.2), S_OK);
    ASSERT_EQ(b->put_TransducerSensitivityUnits(5, Bstr("mV/ms^-2").get()), S_OK);
    ASSERT_EQ(b->put_TransducerSerial(5, Bstr("A-17").get()), S_OK);

    const fs::path path = folder / "three.dat";
    ASSERT_EQ(Save(file.get(), path), S_OK) << LastError().first;
    EXPECT_FALSE(Dirty(file.get()));
    const fs::path golden = fs::path(TQ_RV40_TEST_DATA) / "three_amplifiers.dat";
    // With the variable set, the file just saved becomes the golden file, and the comparison after
    // it is between two copies of the same bytes. Meant for a deliberate change of the format.
    if (std::getenv("TQ_WRITE_GOLDEN") != nullptr) {
        fs::copy_file(path, golden, fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(ReadAll(path), ReadAll(golden));

    // Drops the events of the edits above, so that those counted at the end come from the load.
    rig.Events().Clear();
    ComPtr<ISetupFile> loaded = NewFile();
    ASSERT_EQ(Load(loaded.get(), golden), S_OK) << LastError().first;
    EXPECT_FALSE(Dirty(loaded.get()));
    ASSERT_EQ(Count(loaded.get()), 3);
    // Counts the values that are not empty; the number of change events must match it exactly.
    std::size_t valued = 0;
    for (IRv40Amplifier* from : {a.get(), b.get(), c.get()}) {
        ComPtr<IRv40Amplifier> to = FileAmp(loaded.get(), Serial(from));
        ASSERT_TRUE(to);
        Bstr fromType;
        Bstr toType;
        from->get_TypeNumber(fromType.put());
        to->get_TypeNumber(toType.put());
        EXPECT_EQ(fromType.utf8(), toType.utf8());
        for (LONG ch = 0; ch <= 16; ++ch) {
            for (const char* id : {"MUX", "T_O", "A_F", "LU_C", "I_F", "L_F_L", "MODE", "G"}) {
                const bool wide = std::string(id) == "MUX" || std::string(id) == "T_O";
                // Passes over pairs that do not exist. MUX is compared at channel 0 and skipped at
                // channel 3, while G is skipped at channel 0 and compared at channel 3.
                if (wide != (ch == 0)) {
                    continue;
                }
                ComPtr<IParameter> p = Param(to.get(), id, ch);
                const std::string value = ValueText(p.get());
                EXPECT_EQ(value, ValueText(Param(from, id, ch).get())) << id << " " << ch;
                // Starts as OK, so a call that wrote nothing could not pass for CHANGED.
                PARAMETER_STATE_T state = PARAMETER_OK;
                p->get_State(&state);
                // A parameter without a value raises no event on loading, so it is compared as
                // empty text but not counted.
                if (!value.empty()) {
                    ++valued;
                    EXPECT_EQ(state, PARAMETER_CHANGED) << id << " " << ch;
                }
            }
            // Positions, transducer data and aux modules belong to channels, so there is nothing
            // more to compare for channel 0.
            if (ch == 0) {
                continue;
            }
            // These getters share one signature, so a single loop can call them through member
            // pointers on both amplifiers.
            for (auto get : {&IRv40Amplifier::get_Position, &IRv40Amplifier::get_TransducerSerial,
                             &IRv40Amplifier::get_TransducerSensitivityUnits,
                             &IRv40Amplifier::get_AuxModule}) {
                Bstr x;
                Bstr y;
                (from->*get)(ch, x.put());
                (to.get()->*get)(ch, y.put());
                EXPECT_EQ(x.utf8(), y.utf8()) << ch;
            }
            // The two start out different, so getters that wrote nothing would not compare as
            // equal.
            double x = 0;
            double y = 1;
            from->get_TransducerSensitivity(ch, &x);
            to->get_TransducerSensitivity(ch, &y);
            EXPECT_EQ(x, y) << ch;
        }
    }
    // Three amplifiers of 16 channels make 48. More values than that must have been compared, or
    // the loop could have passed on empty texts alone.
    EXPECT_GT(valued, 3u * 16u);
    const std::vector<std::string> events = rig.Events().Starting("OnParameterChanged");
    EXPECT_EQ(events.size(), valued);
    EXPECT_TRUE(rig.Events().Starting("OnAmplifierChanged").empty());
}

TEST_F(Rv40SetupFileTest, NumbersAreWrittenAndReadInTheCLocale) {
    tq::test_support::CommaLocale comma;
    // Gives a reason when no such locale can be set, and the test is then skipped and not failed.
    if (auto reason = comma.enter()) {
        GTEST_SKIP() << *reason;
    }
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "comma.dat";
    // In a locale with a decimal comma, a conversion that follows the locale stops at the point
    // and reads 10.25 as 10.
    WriteAll(path, OneAmplifier(R"(type="TQRv40" serial="8")",
                                R"(<channel number="2"><transducer-sensitivity dt:dt="r8">)"
                                R"(10.25</transducer-sensitivity></channel><MUX>3</MUX>)"));
    ASSERT_EQ(Load(file.get(), path), S_OK) << LastError().first;
    ComPtr<IRv40Amplifier> amp = FileAmp(file.get(), 8);
    double sensitivity = 0;
    ASSERT_EQ(amp->get_TransducerSensitivity(2, &sensitivity), S_OK);
    EXPECT_EQ(sensitivity, 10.25);
    ASSERT_EQ(Save(file.get(), path), S_OK);
    const std::string text = ReadAll(path);
    // The closing bracket belongs to the search: neither "10,25" nor "10.250000" would match.
    EXPECT_NE(text.find(R"(<transducer-sensitivity dt:dt="r8">10.25<)"), std::string::npos);
    EXPECT_NE(text.find("<MUX>3</MUX>"), std::string::npos);
}

TEST_F(Rv40SetupFileTest, BrokenFilesSayWhyAndLoseNothing) {
    // Valid content, used by the good file and by many of the cases, so that such a case fails for
    // the one fault it is named after.
    const std::string channel = R"(<channel number="1"><G>G_10</G></channel>)";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Each reason is only a part of the expected message. The case with MUX before the unknown tag
    // has a valid value ahead of its fault, which must be dropped with the rest of the amplifier.
    const Case cases[] = {
        {"not xml", "this is no setup file", "Failed to open file"},
        {"empty", "", "Failed to open file"},
        {"foreign", "<?xml version=\"1.0\"?><settings><amplifier/></settings>",
         "Unexpected XML tag. Expecting <SetupFile>"},
        {"unknown type", OneAmplifier(R"(type="TQRv41" serial="7")", channel),
         "Unknown amplifier type"},
        {"no serial", OneAmplifier(R"(type="TQRv40")", channel), "no serial number"},
        {"serial text", OneAmplifier(R"(type="TQRv40" serial="12a")", channel), "no serial number"},
        {"unexpected", OneAmplifier(R"(type="TQRv40" serial="7")", "<MUX>3</MUX><gain/>"),
         "Unexpected XML tag. <gain>"},
        {"channel 0",
         OneAmplifier(R"(type="TQRv40" serial="7")", R"(<channel number="0"><G>G_1</G></channel>)"),
         "Channel number 0 is not one of 1 to 16"},
        {"channel 17", OneAmplifier(R"(type="TQRv40" serial="7")", R"(<channel number="17"/>)"),
         "Channel number 17 is not one of 1 to 16"},
        {"no number", OneAmplifier(R"(type="TQRv40" serial="7")", R"(<channel/>)"),
         "A channel has no number"},
        {"twice", OneAmplifier(R"(type="TQRv40" serial="7")", channel + channel),
         "Channel 1 of amplifier 7 is there twice"},
        {"no aux filter",
         OneAmplifier(R"(type="TQRv40" serial="7")",
                      R"(<channel number="3"><A_F type="N_A_F_M">A_G_F</A_F></channel>)"),
         "has no aux filter module"},
        {"unknown aux module",
         OneAmplifier(R"(type="TQRv40" serial="7")",
                      R"(<channel number="3"><A_F type="AUX15">A_G_F</A_F></channel>)"),
         "Unknown aux module \"AUX15\" on channel 3"},
    };
    // Serial 5, where the broken amplifiers that have a serial use 7: one wrongly kept would raise
    // the count from 1 to 2.
    const fs::path good = folder / "good.dat";
    WriteAll(good, OneAmplifier(R"(type="TQRv40" serial="5")", channel));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<ISetupFile> file = NewFile();
        ASSERT_EQ(Load(file.get(), good), S_OK) << LastError().first;
        // The good load has raised events of its own; after this, any line in the record comes
        // from the broken file.
        rig.Events().Clear();
        const fs::path path = folder / (std::string(c.name) + ".dat");
        WriteAll(path, c.text);
        EXPECT_EQ(Load(file.get(), path), E_FAIL);
        // Taken right after the failed call, before other calls can replace the error text.
        const std::string text = LastError().first;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find(path.string()), std::string::npos) << text;
        // What the file held stays, nothing of the broken amplifier was taken or announced.
        EXPECT_EQ(Count(file.get()), 1);
        ComPtr<IRv40Amplifier> kept = FileAmp(file.get(), 5);
        ASSERT_TRUE(kept);
        EXPECT_EQ(ValueText(Param(kept.get(), "G", 1).get()), "G_10");
        EXPECT_TRUE(rig.Events().Lines().empty());
        // A failed load also leaves the file on disk as it was.
        EXPECT_EQ(ReadAll(path), c.text);
    }
    // A declaration and a comment before the root are no reason to read the file as empty.
    ComPtr<ISetupFile> file = NewFile();
    const fs::path declared = folder / "declared.dat";
    // Serial 9 is the one amplifier that the failed load of the missing file must leave in place.
    WriteAll(declared, "<?xml version=\"1.0\"?><!-- saved by hand -->" +
                           OneAmplifier(R"(type="TQRv40B" serial="9")", channel));
    ASSERT_EQ(Load(file.get(), declared), S_OK) << LastError().first;
    EXPECT_EQ(Count(file.get()), 1);
    // A missing file names itself too.
    EXPECT_EQ(Load(file.get(), folder / "missing.dat"), E_FAIL);
    EXPECT_NE(LastError().first.find("missing.dat"), std::string::npos);
    EXPECT_EQ(Count(file.get()), 1);
}

TEST_F(Rv40SetupFileTest, AmplifiersReadBeforeAFaultStayAndTheFileIsDirty) {
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "partly.dat";
    // The first amplifier is complete, the second has an unknown type and the third is valid but
    // comes after the fault. Reading stops at the second, so the count is 1.
    WriteAll(path, R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes">)"
                   R"(<amplifier type="TQRv40" serial="1"/>)"
                   R"(<amplifier type="TQRv99" serial="2"/>)"
                   R"(<amplifier type="TQRv40" serial="3"/></SetupFile>)");
    EXPECT_EQ(Load(file.get(), path), E_FAIL);
    EXPECT_EQ(Count(file.get()), 1);
    EXPECT_TRUE(FileAmp(file.get(), 1));
    // Dirty, because the content now matches no file on disk: it is only a part of the one that
    // was read.
    EXPECT_TRUE(Dirty(file.get()));
}

TEST_F(Rv40SetupFileTest, AValueOutsideItsRangeIsSkippedAndAnAuxFilterTakesItsModule) {
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "aux.dat";
    // An unknown tag inside a channel is passed over, unlike one directly under the amplifier,
    // which fails the load. I_F comes after the two refused values to show that reading goes on
    // past them.
    WriteAll(path,
             OneAmplifier(R"(type="TQRv40B" serial="8")",
                          R"(<channel number="2"><A_F type="AUX3">A_G_F</A_F>)"
                          R"(<G>G_100</G><MODE>MODE_EN</MODE><I_F>O</I_F><other/></channel>)"));
    ASSERT_EQ(Load(file.get(), path), S_OK) << LastError().first;
    ComPtr<IRv40Amplifier> amp = FileAmp(file.get(), 8);
    Bstr module;
    // The module comes from the type attribute of A_F. The file names it because the amplifier
    // here is not connected and cannot be asked.
    ASSERT_EQ(amp->get_AuxModule(2, module.put()), S_OK);
    EXPECT_EQ(module.utf8(), "AUX3");
    EXPECT_EQ(ValueText(Param(amp.get(), "A_F", 2).get()), "A_G_F");
    EXPECT_EQ(ValueText(Param(amp.get(), "G", 2).get()), "");    // the B model has no 40 dB
    EXPECT_EQ(ValueText(Param(amp.get(), "MODE", 2).get()), ""); // nor a mode to set
    EXPECT_EQ(ValueText(Param(amp.get(), "I_F", 2).get()), "O");
}

TEST_F(Rv40SetupFileTest, UndoNeverBlanksAValueOfTheFile) {
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "undo.dat";
    WriteAll(path, OneAmplifier(R"(type="TQRv40" serial="8")",
                                R"(<channel number="2"><G>G_10</G></channel>)"));
    ASSERT_EQ(Load(file.get(), path), S_OK);
    // The amplifier pointer is a temporary that ends with this statement, while the parameter is
    // used to the end of the test.
    ComPtr<IParameter> gain = Param(FileAmp(file.get(), 8).get(), "G", 2);
    // A loaded value is in the CHANGED state. Undo accepts it as the new base and does not go back
    // to the empty value from before the load.
    ASSERT_EQ(gain->Undo(), S_OK);
    EXPECT_EQ(ValueText(gain.get()), "G_10");
    // Starts as CHANGED, so the OK expected below must have been written by the call.
    PARAMETER_STATE_T state = PARAMETER_CHANGED;
    gain->get_State(&state);
    EXPECT_EQ(state, PARAMETER_OK);
    // A change after that undoes to the value the file had.
    ASSERT_EQ(gain->put_Value(Variant(u"G_100")), S_OK);
    EXPECT_TRUE(Dirty(file.get()));
    ASSERT_EQ(gain->Undo(), S_OK);
    EXPECT_EQ(ValueText(gain.get()), "G_10");
    ASSERT_EQ(Save(file.get(), path), S_OK);
    EXPECT_NE(ReadAll(path).find("<G>G_10</G>"), std::string::npos);
}

TEST_F(Rv40SetupFileTest, MergesBySerialOnLoadAndOnAdd) {
    StartDemo();
    ComPtr<ISetupFile> file = NewFile();
    ComPtr<IRv40Amplifier> online = rig.Amp(2);
    ASSERT_EQ(file->AddAmplifier(online.get()), S_OK) << LastError().first;
    EXPECT_EQ(Count(file.get()), 1);
    // This file keeps channel 7 at G_1, as it was before the change below. The later load depends
    // on that older value.
    ASSERT_EQ(Save(file.get(), folder / "one.dat"), S_OK);
    EXPECT_FALSE(Dirty(file.get()));
    // The same serial again copies into the file's amplifier, with events.
    Set(online.get(), "G", 7, Variant(u"G_10"));
    // Leaves out the events of the change on the live amplifier. The copy then raises one event,
    // for the one value in which the two differ.
    rig.Events().Clear();
    ASSERT_EQ(file->AddAmplifier(online.get()), S_OK);
    EXPECT_EQ(Count(file.get()), 1);
    EXPECT_TRUE(Dirty(file.get()));
    EXPECT_EQ(rig.Events().Starting("OnParameterChanged").size(), 1u);
    // Held across the load below, to show that the load puts a new object in its place and does
    // not write into this one.
    ComPtr<IRv40Amplifier> stored = FileAmp(file.get(), Serial(online.get()));
    EXPECT_EQ(ValueText(Param(stored.get(), "G", 7).get()), "G_10");
    // A load of that serial replaces it; the one a client holds lives on, detached.
    ASSERT_EQ(Load(file.get(), folder / "one.dat"), S_OK);
    EXPECT_EQ(Count(file.get()), 1);
    // The load also clears the flag set by the merge, as the content is again that of a file.
    EXPECT_FALSE(Dirty(file.get()));
    EXPECT_EQ(ValueText(Param(FileAmp(file.get(), Serial(online.get())).get(), "G", 7).get()),
              "G_1");
    EXPECT_EQ(ValueText(Param(stored.get(), "G", 7).get()), "G_10");
    // Remove and InitNew.
    EXPECT_EQ(file->Remove(4711), E_FAIL);
    EXPECT_EQ(LastError().first, "No amplifier match the specified serial");
    EXPECT_FALSE(Dirty(file.get()));
    ASSERT_EQ(file->Remove(Serial(online.get())), S_OK);
    EXPECT_EQ(Count(file.get()), 0);
    EXPECT_TRUE(Dirty(file.get()));
    ASSERT_EQ(file->AddPort(rig.Port()), S_OK);
    EXPECT_EQ(Count(file.get()), 3);
    // Starts the file afresh: the three amplifiers are dropped and the dirty flag is cleared,
    // without a save.
    ASSERT_EQ(file->InitNew(), S_OK);
    EXPECT_EQ(Count(file.get()), 0);
    EXPECT_FALSE(Dirty(file.get()));
    // Not an amplifier of this server.
    EXPECT_EQ(file->AddAmplifier(reinterpret_cast<IAmplifier*>(rig.Port())), E_NOINTERFACE);
}

TEST_F(Rv40SetupFileTest, CopyFromTheFileSendsExactlyTheChangedValues) {
    StartDemo();
    ComPtr<ISetupFile> file = NewFile();
    // The file now equals the chain. The two values set next are the only differences the copy
    // back can find.
    ASSERT_EQ(file->AddPort(rig.Port()), S_OK);
    ComPtr<IRv40Amplifier> stored = FileAmp(file.get(), Serial(rig.Amp(3).get()));
    Set(stored.get(), "G", 12, Variant(u"G_100"));
    Set(stored.get(), "A_F", 4, Variant(u"A_Z_F"));
    rig.Events().Clear();
    // The copy only marks the live parameters as changed; the values go to the chain with
    // SendChangedParameters. The events come by ascending channel, 4 before 12, although G on
    // channel 12 was set first.
    ASSERT_EQ(rig.Port()->CopySetupFromSetupFile(file.get()), S_OK) << LastError().first;
    const std::vector<std::string> changed = rig.Events().Starting("OnParameterChanged");
    EXPECT_EQ(changed, (std::vector<std::string>{"OnParameterChanged 3 A_F 4 CHANGED",
                                                 "OnParameterChanged 3 G 12 CHANGED"}));
    // Remembers how long the log is, so that the searches below see only lines received after this
    // point.
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(rig.Port()->SendChangedParameters(), S_OK);
    // Commands reach the simulator some time after the call returns. Both searches start at the
    // same mark, so it does not matter which line arrives first.
    ASSERT_TRUE(rig.WaitForLineEnding("I_C_12:G G_100", mark));
    ASSERT_TRUE(rig.WaitForLineEnding("I_C_4:A_F A_Z_F", mark));
    std::vector<std::string> sent;
    // Keeps the lines that mention G, A_F, MUX or T_O. Exactly two may remain, so no unchanged
    // value of these four was sent along.
    for (const std::string& line : rig.Received(mark)) {
        if (line.find(":G ") != std::string::npos || line.find(":A_F ") != std::string::npos ||
            line.find("MUX") != std::string::npos || line.find("T_O") != std::string::npos) {
            sent.push_back(line);
        }
    }
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(rig.Chain().Value(3, 12, "G"), "G_100");
    // The same channel on another amplifier keeps its value, so the command went to amplifier 3
    // alone.
    EXPECT_EQ(rig.Chain().Value(1, 12, "G"), "G_1");
}

TEST_F(Rv40SetupFileTest, AFailedSaveKeepsThePreviousFileWhole) {
    ComPtr<ISetupFile> file = NewFile();
    const fs::path path = folder / "kept.dat";
    WriteAll(path, OneAmplifier(R"(type="TQRv40" serial="8")",
                                R"(<channel number="2"><G>G_10</G></channel>)"));
    const std::string before = ReadAll(path);
    ASSERT_EQ(Load(file.get(), path), S_OK);
    // Makes the content in memory differ from the file on disk. A save that went through in spite
    // of the fault would then change the bytes compared below.
    ASSERT_EQ(file->Remove(8), S_OK);
    // Counts what a folder holds, so that a temporary file left behind by a failed save is
    // noticed.
    auto entries = [&](const fs::path& dir) {
        return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    };
    if (::geteuid() != 0) { // a read-only folder does not stop the superuser
        // Without write permission no file can be created in the folder or renamed there, but the
        // existing one can still be read.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_NE(Save(file.get(), path), S_OK);
        EXPECT_NE(LastError().first.find(path.string()), std::string::npos);
        // Write permission is needed again for the folder created below. The one entry counted
        // after this is kept.dat itself.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_TRUE(Dirty(file.get()));
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(entries(folder), 1);
    }
    // A target that cannot be replaced (a folder with something in it).
    const fs::path taken = folder / "taken.dat";
    // A file cannot be renamed over a folder, and this one is not empty either. Unlike the
    // permissions above, this stops the superuser as well.
    fs::create_directories(taken / "inside");
    EXPECT_NE(Save(file.get(), taken), S_OK);
    EXPECT_NE(LastError().first.find("taken.dat"), std::string::npos);
    EXPECT_TRUE(Dirty(file.get()));
    EXPECT_EQ(ReadAll(path), before);
    // The two entries are kept.dat and taken.dat, and the one inside taken.dat is the folder made
    // above, so the failed save left nothing behind in either place.
    EXPECT_EQ(entries(folder), 2);
    EXPECT_EQ(entries(taken), 1);
}

} // namespace
} // namespace tq::rv40data::testing
