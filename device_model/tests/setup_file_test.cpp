// The setup file object in a process without a root: its ".zlk" files byte for byte, every
// way a file can be broken, atomic saves, filling it from amplifiers, ports and roots, and
// copying its setups back onto live amplifiers.
#include "amplifier_object.h"
#include "amplifier_port.h"
#include "dispatch_tables.h"
#include "error_text.h"
#include "model_fixture.h"
#include "setup/amplifier_setup.h"
#include "setup/setup_file.h"
#include "test_support/comma_locale.h"

#include "com/bstr.h"
#include "com/enum_variant.h"
#include "com/error_info.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace tq::device_model {

// Failures show a setup as the element it writes.
void PrintTo(const AmplifierSetup& setup, std::ostream* out) {
    // googletest finds PrintTo by argument-dependent lookup, so the function must stay in the
    // namespace of AmplifierSetup and outside the unnamed one below. The <xml> element is only a
    // parent for WriteAmplifierElement to append to.
    xml::XmlDocument document;
    xml::XmlElement root = document.CreateElement("xml");
    WriteAmplifierElement(root, setup);
    *out << root.FirstChild().AsElement().Name() << ": ";
    // The element is created by the document but is not part of it until this call, so Xml() has
    // to come afterwards.
    document.AppendChild(root);
    *out << document.Xml();
}

namespace {

using testing::ErrorDescription;

// What a file keeps of a setup: its element.
std::string FileForm(const AmplifierSetup& setup) {
    // Comparing this text instead of the structs makes two setups equal when they would be saved
    // alike, whatever else differs between them in memory.
    xml::XmlDocument document;
    xml::XmlElement root = document.CreateElement("xml");
    WriteAmplifierElement(root, setup);
    document.AppendChild(root);
    return document.Xml();
}

// Keeps the order of the setups, so comparing two such lists checks the order of the amplifiers as
// well.
std::vector<std::string> FileForms(const std::vector<AmplifierSetup>& setups) {
    std::vector<std::string> forms;
    for (const AmplifierSetup& setup : setups) {
        forms.push_back(FileForm(setup));
    }
    return forms;
}

using SetupFileObject = tq::com::ComObject<CSetupFile>;

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string and no
// error, so a test that depends on the file must check that it was saved.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Derives some fields from the number so that channels can be told apart: number 2 gives an output
// floating of "-1", a cable length of "20" and the position "rig 2", while number 3 gives "0",
// "30" and "rig 3".
ChannelSetup Channel(const char* type, long number, const char* aux, const char* filter) {
    ChannelSetup channel;
    channel.type = type;
    channel.number = number;
    channel.lowerLimit = "F_1";
    channel.outputFloating = number % 2 == 0 ? "-1" : "0";
    channel.outputSensitivity = "-60";
    channel.upperLimit = "F_10K";
    channel.transducer = {"User",  "1.5",   std::to_string(10 * number),
                          "-1",    "0",     "rig " + std::to_string(number),
                          "S_4MA", "1E-12", "C/M/S2"};
    // A null filter means that the channel has no A_F. The filter is wrapped in SetupText because
    // a plain pointer and std::nullopt have no common type for the conditional.
    channel.auxFilter = {aux, filter ? SetupText(filter) : std::nullopt};
    return channel;
}

// An empty supply stands for an amplifier that writes no POL_SUP element.
AmplifierSetup Amplifier(long serial, const char* tqType, const char* supply,
                         std::vector<ChannelSetup> channels) {
    AmplifierSetup amp;
    amp.type = "Zelka";
    amp.tqType = tqType;
    amp.serial = serial;
    amp.polarisedSupply = supply;
    amp.channels = std::move(channels);
    return amp;
}

// Three amplifiers added out of serial order: charge, piezo and constant-current channels,
// with and without an aux filter module, with and without a polarised supply.
std::vector<AmplifierSetup> ThreeAmplifiers() {
    // The tests pick these by index: 0 is serial 3000300 with four channels, 1 is serial 1000100
    // with two, and 2 is serial 2000200 with one. Changing an entry also changes what the golden
    // file must hold.
    return {
        Amplifier(3000300, "Type Kp54", "",
                  {Channel("P1", 1, kNoAuxMounted, nullptr), Channel("CC1_L", 2, "AUX4", "A_S_I_F"),
                   Channel("C1_L", 3, kNoAuxMounted, nullptr),
                   Channel("I1", 4, kNoAuxMounted, nullptr)}),
        Amplifier(1000100, "Type Kp52", "P200V",
                  {Channel("CC1", 1, "AUX4", "A_D_I_F"), Channel("C1", 2, kNoAuxMounted, nullptr)}),
        Amplifier(2000200, "Type Kp51", "P0V", {Channel("P1", 1, kNoAuxMounted, nullptr)})};
}

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one.
AmplifierRef Stored(const AmplifierSetup& setup) {
    AmplifierRef amplifier;
    EXPECT_EQ(CreateStoredAmplifier(setup, &amplifier), S_OK) << ErrorDescription();
    return amplifier;
}

// Gives a plain pointer without a reference of its own, so it is good only while the AmplifierRef
// lives. In a call such as AddAmplifier(Itf(Stored(setup))) the temporary lasts until the call has
// returned.
IAmplifier* Itf(const AmplifierRef& amplifier) {
    return static_cast<IAmplifier*>(amplifier.get());
}

// Gives each test a new folder and an empty setup file object. The tests go through the object's
// public methods and look at the bytes on disk or at Contents.
class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X characters.
        char pattern[] = "/tmp/tq-setup-file-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        SetupFileObject* file = nullptr;
        ASSERT_EQ(SetupFileObject::CreateInstance(&file), S_OK);
        // attach takes over the pointer from CreateInstance without adding a reference, so file_
        // alone keeps the object alive.
        file_.attach(file);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A failed ASSERT in here leaves only this helper, and the calling test goes on with whatever
    // was added so far.
    void Fill() {
        for (const AmplifierSetup& setup : ThreeAmplifiers()) {
            ASSERT_EQ(file_->AddAmplifier(Itf(Stored(setup))), S_OK) << ErrorDescription();
        }
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // The object takes URLs while the standard library takes paths, so tests use Url for calls on
    // the object and Path to look at the same file directly.
    Bstr Url(const std::string& name) const { return Bstr("file://" + Path(name)); }
    // Walks the enumerator as a client would, so the result has the file object's own order.
    // GatherSetup reads the setups back from the stored amplifiers, which means that they show the
    // values the parameters hold and not the text that was loaded.
    std::vector<AmplifierSetup> Contents() {
        std::vector<AmplifierSetup> setups;
        ComPtr<IUnknown> enumerator;
        EXPECT_EQ(file_->get_EnumAmplifiers(enumerator.put()), S_OK);
        ComPtr<IEnumVARIANT> items = ComPtr<IEnumVARIANT>::query(enumerator.get());
        for (;;) {
            Variant item; // Next writes over what it is given
            ULONG fetched = 0;
            // Next gives S_FALSE once no item is left, which is how the loop normally ends.
            if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) {
                break;
            }
            ComPtr<IAmplifier> amp = ComPtr<IAmplifier>::query(item.pdispVal);
            // The cast from the interface down to the class works because the amplifiers live in
            // this process and are CAmplifier objects.
            setups.push_back(GatherSetup(*static_cast<CAmplifier*>(amp.get())));
        }
        return setups;
    }

    std::string folder_;
    ComPtr<SetupFileObject> file_;
};

TEST_F(SetupFileTest, SavesThreeAmplifiersByteForByteAndLoadsThemBack) {
    Fill();
    ASSERT_EQ(file_->SaveToURL(Url("three.zlk").get()), S_OK) << ErrorDescription();
    // The golden file fixes the format itself. Saving and loading alone would still agree if
    // writer and reader changed together.
    EXPECT_EQ(ReadFile(Path("three.zlk")),
              ReadFile(std::string(TQ_GOLDEN_DIR) + "/three_amplifiers.zlk"));

    // A second object that has never held anything, so whatever it contains after loading can only
    // come from the file.
    SetupFileObject* loaded = nullptr;
    ASSERT_EQ(SetupFileObject::CreateInstance(&loaded), S_OK);
    ComPtr<SetupFileObject> again;
    again.attach(loaded);
    ASSERT_EQ(again->LoadFromURL(Url("three.zlk").get()), S_OK) << ErrorDescription();
    // Must be taken before file_ is replaced, since Contents reads whichever object file_ holds.
    std::vector<AmplifierSetup> before = Contents();
    file_ = again;
    EXPECT_EQ(FileForms(Contents()), FileForms(before));
    ASSERT_EQ(before.size(), 3u);
    // Serial 1000100 was added second but comes first, because the object lists its amplifiers by
    // serial and not in the order of adding.
    EXPECT_EQ(before[0].serial, 1000100);
    EXPECT_EQ(before[0].tqType, "Type Kp52") << "the type number goes into the file";
}

// A file without a sensitivity gives it no value: what it keeps is a value its range holds
// (its start value 0 is not), so the file saved again opens as it was saved, and again.
TEST_F(SetupFileTest, AValueTheFileDoesNotGiveIsOneTheParameterHolds) {
    {
        // The inner scope closes the stream, so its text is on disk before the load below opens
        // the file.
        std::ofstream file(Path("sparse.zlk"), std::ios::binary);
        file << R"(<xml><setup><amplifier type="Zelka" tqtype="Type Kp51" serial="9">)"
                R"(<channel type="C1" number="1"><transducer type="User"><SUP>S_4MA</SUP>)"
                R"(</transducer><auxfilter type="NO AUX MOUNTED"/></channel>)"
                R"(</amplifier></setup></xml>)";
    }
    ASSERT_EQ(file_->LoadFromURL(Url("sparse.zlk").get()), S_OK) << ErrorDescription();
    const std::vector<AmplifierSetup> read = Contents();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].channels.size(), 1u);
    // The file has no T_S. Had the start value "0" been kept, it would be saved and then refused
    // at the next load, because it lies outside the parameter's range.
    EXPECT_NE(read[0].channels[0].transducer.sensitivity, "0");
    // The chain is sparse.zlk, first.zlk, second.zlk. The first save writes out the values that
    // were filled in; loading and saving once more must then give the same bytes.
    ASSERT_EQ(file_->SaveToURL(Url("first.zlk").get()), S_OK);
    ASSERT_EQ(file_->LoadFromURL(Url("first.zlk").get()), S_OK) << ErrorDescription();
    EXPECT_EQ(FileForms(Contents()), FileForms(read));
    ASSERT_EQ(file_->SaveToURL(Url("second.zlk").get()), S_OK);
    EXPECT_EQ(ReadFile(Path("second.zlk")), ReadFile(Path("first.zlk")));
}

TEST_F(SetupFileTest, AFileNameWithANulIsRefused) {
    Fill();
    // The NUL is added as a single character, because a literal that contained it would end there
    // when converted to a string.
    const std::u16string name = Utf16FromUtf8(Path("cut")) + u'\0' + u".zlk";
    Bstr url(u"file://" + name);
    EXPECT_EQ(file_->SaveToURL(url.get()), E_INVALIDARG);
    // Code that treated the name as a C string would stop at the NUL and create the file "cut", so
    // the test also looks for that file.
    EXPECT_FALSE(std::filesystem::exists(Path("cut")));
    EXPECT_EQ(file_->LoadFromURL(url.get()), E_INVALIDARG);
}

TEST_F(SetupFileTest, AnEmptyFileHoldsAnEmptySetup) {
    ASSERT_EQ(file_->SaveToURL(Url("empty.zlk").get()), S_OK);
    EXPECT_EQ(ReadFile(Path("empty.zlk")), "<xml><setup/></xml>");
    // Filled first, so that a count of 0 shows that loading replaces the content and does not add
    // to it.
    Fill();
    ASSERT_EQ(file_->LoadFromURL(Url("empty.zlk").get()), S_OK);
    // Starts at a value that no count can have, so a call that left it untouched would fail the
    // check.
    LONG count = -1;
    file_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(SetupFileTest, ABrokenFileIsRefusedWithItsReasonAndChangesNothing) {
    Fill();
    ASSERT_EQ(file_->SaveToURL(Url("good.zlk").get()), S_OK);
    const std::string good = ReadFile(Path("good.zlk"));
    // The state each failed load is measured against. One amplifier taken over before the fault
    // was found would show as a difference.
    const std::vector<AmplifierSetup> before = Contents();
    // Builds the whole document around the body, so each case below is the full content of a file.
    auto amplifier = [&](const std::string& body) {
        return "<xml><setup><amplifier type=\"Zelka\" tqtype=\"T\" serial=\"9\">" + body +
               "</amplifier></setup></xml>";
    };
    auto channel = [](const std::string& number, const std::string& body = "") {
        return "<channel type=\"C1\" number=\"" + number + "\">" + body + "</channel>";
    };
    struct Case {
        const char* name;
        std::string content; // none: the file does not exist
        std::string reason;  // part of the error text
    };
    // The cases fail at different stages: opening the file, parsing the XML, reading the elements,
    // and finally giving the values to an amplifier. "P900V" passes the reader and is refused only
    // in that last stage, where a half-made change would be easiest to leave behind.
    const Case cases[] = {
        {"missing file", "", "No such file"},
        {"not well formed", "<xml><setup>", "line 1"},
        {"document type", "<!DOCTYPE xml [<!ENTITY e \"x\">]><xml><setup/></xml>",
         "document type declarations are not accepted"},
        {"entity", "<xml><setup><amplifier type=\"&e;\"/></setup></xml>",
         "undeclared entity reference"},
        {"no setup", "<xml><amplifier/></xml>", "Unexpected XML tag. Expected <setup>"},
        {"unexpected tag", amplifier("<X/>"), "Unexpected tag."},
        {"channel number 0", amplifier(channel("0")), "Channel number 0 is outside 1 to 4"},
        {"channel number 5", amplifier(channel("5")), "Channel number 5 is outside 1 to 4"},
        {"channel repeated", amplifier(channel("1") + channel("1")), "Channel 1 appears twice"},
        {"too many channels",
         amplifier(channel("1") + channel("2") + channel("3") + channel("4") + channel("5")),
         "Channel number 5 is outside 1 to 4"},
        {"sensitivity no number",
         amplifier(channel("1", "<transducer type=\"User\"><T_S>1..2</T_S></transducer>")),
         "\"1..2\" is not a number"},
        {"boolean no boolean", amplifier(channel("1", "<O_F>yes</O_F>")),
         "\"yes\" is not a boolean"},
        {"supply not one of the amplifier's", amplifier("<POL_SUP>P900V</POL_SUP>"),
         "<POL_SUP> \"P900V\" is not accepted"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".zlk";
        // Empty content means that no file is written, which makes the "missing file" case.
        // Otherwise the temporary stream closes at the end of its statement, before the load.
        if (!c.content.empty()) {
            std::ofstream(Path(name)) << c.content;
        }
        const HRESULT hr = file_->LoadFromURL(Url(name).get());
        // Fetched straight after the load, because later COM calls, among them those in Contents,
        // can replace the error information.
        const std::string text = ErrorDescription();
        EXPECT_TRUE(FAILED(hr)) << c.name;
        // The text has to name the file as well as the reason, so that a user who opens several
        // files knows which one failed.
        EXPECT_NE(text.find(Path(name)), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(Contents(), before) << c.name;
    }
    // Loading the element itself refuses another tag the same way and keeps the content.
    xml::XmlDocument document;
    ASSERT_EQ(document.LoadXml("<amplifier/>"), S_OK);
    xml::XmlElement element = document.DocumentElement();
    // The element comes from memory, so the text is the bare reason without a path and can be
    // compared whole.
    EXPECT_EQ(file_->LoadFromXML(&element), DISP_E_EXCEPTION);
    EXPECT_EQ(ErrorDescription(), "Unexpected XML tag. Expected <setup>");
    EXPECT_EQ(Contents(), before);
}

// Files are exchanged between installations whatever their locale: "." is written, and
// a comma written by another installation is read as well.
TEST_F(SetupFileTest, NumbersAreWrittenWithAPointAndReadWithAPointOrAComma) {
    tq::test_support::CommaLocale comma;
    // enter gives back a reason when the locale cannot be set, and the test is then skipped, since
    // without a decimal comma in force it would prove nothing.
    if (auto why = comma.enter()) {
        GTEST_SKIP() << *why;
    }
    // The amplifier with a single channel, so that each searched element occurs once in the file.
    ASSERT_EQ(file_->AddAmplifier(Itf(Stored(ThreeAmplifiers()[2]))), S_OK) << ErrorDescription();
    ASSERT_EQ(file_->SaveToURL(Url("point.zlk").get()), S_OK);
    const std::string saved = ReadFile(Path("point.zlk"));
    EXPECT_NE(saved.find("<A_C>1.5</A_C>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<T_S>1E-12</T_S>"), std::string::npos) << saved;

    std::string other = saved;
    // The lengths are those of the replaced text: "<A_C>1.5</A_C>" has 14 characters and
    // "<T_S>1E-12</T_S>" has 16. The checks above make sure that both are there; replace would
    // throw if find had given npos.
    other.replace(other.find("<A_C>1.5</A_C>"), 14, "<A_C>0,5</A_C>");
    other.replace(other.find("<T_S>1E-12</T_S>"), 16, "<T_S>1,5E-3</T_S>");
    std::ofstream(Path("comma.zlk")) << other;
    ASSERT_EQ(file_->LoadFromURL(Url("comma.zlk").get()), S_OK) << ErrorDescription();
    const std::vector<AmplifierSetup> read = Contents();
    ASSERT_EQ(read.size(), 1u);
    // The parameters take the comma and give the number back with a point: "0,5" becomes "0.5",
    // and "1,5E-3" becomes "0.0015".
    EXPECT_EQ(read[0].channels[0].transducer.applicationCorrection, "0.5");
    EXPECT_EQ(read[0].channels[0].transducer.sensitivity, "0.0015");
}

TEST_F(SetupFileTest, AFailedSaveKeepsThePreviousFileWhole) {
    // Saved while the object is still empty, so the previous file is tiny and differs clearly from
    // the three amplifiers that the failing save tries to write.
    ASSERT_EQ(file_->SaveToURL(Url("kept.zlk").get()), S_OK);
    const std::string previous = ReadFile(Path("kept.zlk"));
    Fill();
    // A file size limit makes the write fail part-way, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    // Going over the limit raises SIGXFSZ, which would end the process. With the signal ignored
    // the write returns an error that the save has to handle.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Less than the three amplifiers need, so the write starts and then fails. Only the soft limit
    // is lowered; the hard one stays, so that the process may raise the soft limit again
    // afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result and its text are kept and the old limit is put back before anything is checked,
    // so that a failed check still returns to a process with its normal limit.
    const HRESULT hr = file_->SaveToURL(Url("kept.zlk").get());
    const std::string text = ErrorDescription();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(text.find("Cannot save " + Path("kept.zlk")), std::string::npos) << text;
    EXPECT_EQ(ReadFile(Path("kept.zlk")), previous);
    // A save that writes to another file first must remove that file on failure, so only kept.zlk
    // may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        EXPECT_EQ(entry.path().filename(), "kept.zlk") << "a temporary file was left";
    }
}

TEST_F(SetupFileTest, KeepsOneSetupPerSerialAndNamesWhatItLacks) {
    AmplifierRef amp = Stored(ThreeAmplifiers()[1]);
    ASSERT_EQ(file_->AddAmplifier(Itf(amp)), S_OK);
    ComPtr<IParameter> supply;
    Itf(amp)->get_PolarisedSupply(supply.put());
    // Changes the amplifier after it was added. The file holds a copy, so the new supply reaches
    // it only with the second AddAmplifier, which replaces the entry of the same serial and leaves
    // the count at 1.
    ASSERT_EQ(supply->put_Value(Variant("P0V")), S_OK);
    ASSERT_EQ(file_->AddAmplifier(Itf(amp)), S_OK) << "the setup is copied again";
    LONG count = 0;
    file_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Contents()[0].polarisedSupply, "P0V");

    ComPtr<IAmplifier> none;
    // A lookup of an unknown serial is not an error: it gives S_FALSE and a null pointer, so a
    // caller who tests only for failure must still check the pointer. Removing an unknown serial
    // does fail.
    EXPECT_EQ(file_->get_Amplifier(4711, none.put()), S_FALSE);
    EXPECT_FALSE(none);
    EXPECT_EQ(file_->Remove(4711), E_INVALIDARG);
    EXPECT_EQ(ErrorDescription(), "Cannot find specified amplifier");
    EXPECT_EQ(file_->Remove(1000100), S_OK);
    file_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 0);
    VARIANT_BOOL dirty = VARIANT_TRUE;
    EXPECT_EQ(file_->get_IsDirty(&dirty), E_NOTIMPL);
}

// A port and a root that hand out amplifiers, as the real ones do through their enumerators.
class FakePort : public tq::com::DispatchImpl<IPort, kIPortTable> {
public:
    using Interfaces = tq::com::InterfaceList<IPort, IDispatch>;
    std::vector<AmplifierRef> amplifiers;

    // Wraps each amplifier as a dispatch item, the form in which collections are enumerated over
    // COM. detach passes the enumerator's reference to the caller, who then has to release it.
    HRESULT get_EnumAmplifiers(IUnknown** enumerator) override {
        std::vector<Variant> items;
        for (const AmplifierRef& amp : amplifiers) {
            items.emplace_back(static_cast<IDispatch*>(Itf(amp)));
        }
        ComPtr<IEnumVARIANT> result;
        HRESULT hr = tq::com::CreateEnumVariant(std::move(items), nullptr, result.put());
        *enumerator = result.detach();
        return hr;
    }
    // Nothing but the enumerator is provided, so the amplifiers can reach the setup file by no
    // other way. The other methods are here because the interface's pure virtual functions must be
    // defined.
    HRESULT get_Amplifier(LONG, IAmplifier**) override { return E_NOTIMPL; }
    HRESULT get_NumberOfAmplifiers(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Number(LONG*) override { return E_NOTIMPL; }
    HRESULT Probe(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT RecallWork() override { return E_NOTIMPL; }
    HRESULT PowerOn(LONG) override { return E_NOTIMPL; }
    HRESULT PowerOff() override { return E_NOTIMPL; }
    HRESULT get_Monitoring(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Monitoring(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override { return E_NOTIMPL; }
};

class FakeRoot : public tq::com::DispatchImpl<ICondAmpRC, kICondAmpRCTable> {
public:
    using Interfaces = tq::com::InterfaceList<ICondAmpRC, IDispatch>;
    std::vector<ComPtr<IPort>> ports;

    // Hands out the ports as dispatch items followed by a plain integer, so AddRC has to check
    // each item and carry on past one that is no port.
    HRESULT get_EnumPorts(IUnknown** enumerator) override {
        std::vector<Variant> items;
        for (const ComPtr<IPort>& port : ports) {
            items.emplace_back(static_cast<IDispatch*>(port.get()));
        }
        items.emplace_back(std::int32_t{7}); // not a port: passed over
        ComPtr<IEnumVARIANT> result;
        HRESULT hr = tq::com::CreateEnumVariant(std::move(items), nullptr, result.put());
        *enumerator = result.detach();
        return hr;
    }
    HRESULT get_Port(LONG, IPort**) override { return E_NOTIMPL; }
    HRESULT get_NumberOfPorts(LONG*) override { return E_NOTIMPL; }
    HRESULT AddPort(LONG) override { return E_NOTIMPL; }
    HRESULT RemovePort(LONG) override { return E_NOTIMPL; }
    HRESULT get_Dictionary(IDictionary**) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT PowerOn(LONG) override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override { return E_NOTIMPL; }
    HRESULT get_RecoveryFile(ISetupFile**) override { return E_NOTIMPL; }
    HRESULT ShowMessageLog() override { return E_NOTIMPL; }
    HRESULT HookMessageLog(IMessageLog*) override { return E_NOTIMPL; }
};

// Creates a reference-counted object and returns it in a pointer that owns it, as SetUp does for
// the setup file.
template <class T>
ComPtr<tq::com::ComObject<T>> Make() {
    tq::com::ComObject<T>* object = nullptr;
    tq::com::ComObject<T>::CreateInstance(&object);
    ComPtr<tq::com::ComObject<T>> held;
    held.attach(object);
    return held;
}

TEST_F(SetupFileTest, TakesEveryAmplifierOfAPortAndOfARoot) {
    const std::vector<AmplifierSetup> setups = ThreeAmplifiers();
    auto first = Make<FakePort>();
    first->amplifiers = {Stored(setups[0]), Stored(setups[1])};
    auto second = Make<FakePort>();
    second->amplifiers = {Stored(setups[2])};
    auto root = Make<FakeRoot>();
    // Each ComPtr adds a reference of its own, so the ports are held both by the root and by the
    // test's variables.
    root->ports = {ComPtr<IPort>(first.get()), ComPtr<IPort>(second.get())};

    // The second port goes in alone first and comes again through the root. Its amplifier, serial
    // 2000200, is then replaced and not doubled, so the count goes from 1 to 3 and not to 4.
    ASSERT_EQ(file_->AddPort(second.get()), S_OK) << ErrorDescription();
    LONG count = 0;
    file_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(file_->AddRC(root.get()), S_OK) << ErrorDescription();
    file_->get_NumberOfAmplifiers(&count);
    EXPECT_EQ(count, 3);
    // Ascending serials: 1000100, 2000200, 3000300, which are the setups 1, 2 and 0.
    EXPECT_EQ(FileForms(Contents()), FileForms({setups[1], setups[2], setups[0]}));
}

TEST_F(SetupFileTest, OneAmplifierGoesToItsOwnDocumentAndBack) {
    AmplifierRef amp = Stored(ThreeAmplifiers()[0]);
    ComPtr<IPersistURL> persist = ComPtr<IPersistURL>::query(Itf(amp));
    ASSERT_TRUE(persist);
    ASSERT_EQ(persist->Save(Url("one.xml").get()), S_OK) << ErrorDescription();
    const std::string text = ReadFile(Path("one.xml"));
    // A single amplifier is saved directly under <xml>, without the <setup> element of a setup
    // file. The first channel follows the amplifier's tag at once because this amplifier has no
    // polarised supply to write.
    EXPECT_TRUE(text.starts_with("<xml><amplifier type=\"Zelka\" tqtype=\"Type Kp54\" "
                                 "serial=\"3000300\"><channel type=\"P1\" number=\"1\">"))
        << text;
    // Begins from an empty setup, so the type, serial and channels that it has after loading must
    // all come from the document.
    AmplifierRef other = Stored(AmplifierSetup{});
    ComPtr<IPersistURL> load = ComPtr<IPersistURL>::query(Itf(other));
    ASSERT_EQ(load->Load(Url("one.xml").get()), S_OK) << ErrorDescription();
    EXPECT_EQ(FileForm(GatherSetup(*other)), FileForm(GatherSetup(*amp)));
    EXPECT_TRUE(FAILED(load->Load(Url("missing.xml").get())));
}

TEST_F(SetupFileTest, ACopyFromTheFileChangesOnlyWhatDiffersAndOnlyThatIsSent) {
    const AmplifierSetup setup = ThreeAmplifiers()[1];
    // A live amplifier with the same setup, as a probe and its read-back leave it.
    AmplifierRef live = Stored(setup);
    // Records what is sent to it. It is declared after the live amplifier and so is destroyed
    // first, which is why DetachPort has to be called before the test ends.
    testing::RecordingPort port;
    live->AttachPort(&port, 1);
    ASSERT_EQ(file_->AddAmplifier(Itf(live)), S_OK);
    ComPtr<IAmplifier> stored;
    // Gives the amplifier that the file itself holds, so the change made through it below alters
    // the file's setup and leaves the live amplifier as it was.
    ASSERT_EQ(file_->get_Amplifier(setup.serial, stored.put()), S_OK);
    ComPtr<IChannel> channel;
    ComPtr<ITransducer> transducer;
    ComPtr<IParameter> cable;
    stored->get_Channel(2, channel.put());
    channel->get_Transducer(transducer.put());
    transducer->get_CableLength(cable.put());
    // Channel 2 was built with a cable length of "20", so "25" is the one value in which the file
    // and the live amplifier now differ.
    ASSERT_EQ(cable->put_Value(Variant("25")), S_OK);

    // The copy compares each value with the live one. The cable length becomes PARAMETER_CHANGED,
    // while the supply, which is equal on both sides, stays PARAMETER_OK.
    ASSERT_EQ(Itf(live)->CopySetupFromSetupFile(file_.get()), S_OK) << ErrorDescription();
    ComPtr<IChannel> liveChannel;
    ComPtr<ITransducer> liveTransducer;
    ComPtr<IParameter> liveCable, liveSupply;
    Itf(live)->get_Channel(2, liveChannel.put());
    liveChannel->get_Transducer(liveTransducer.put());
    liveTransducer->get_CableLength(liveCable.put());
    liveTransducer->get_Supply(liveSupply.put());
    LONG state = -1;
    liveCable->get_State(&state);
    EXPECT_EQ(state, PARAMETER_CHANGED);
    liveSupply->get_State(&state);
    EXPECT_EQ(state, PARAMETER_OK);

    ASSERT_EQ(Itf(live)->SendChangedParameters(), S_OK) << ErrorDescription();
    // One line for the whole amplifier: the number 1 given to AttachPort, channel 2, the element
    // name C_L and the new value 25. A copy that marked equal values as changed would add more
    // lines here.
    EXPECT_EQ(port.TakeLines(), std::vector<std::string>{"1 2 C_L 25"});
    live->DetachPort();
}

} // namespace
} // namespace tq::device_model
