// The elements of a setup file as data: their exact written form, and every way a file
// can be broken.
#include "setup/setup_elements.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::device_model {
namespace {

using xml::XmlDocument;

// The setup that kTwoChannelsXml spells out; the two must be changed together. The first channel
// gives every field a value, the second covers empty and absent ones. Values are kept as text, so
// "1E-12" is compared in exactly that form.
AmplifierSetup TwoChannels() {
    AmplifierSetup amp;
    amp.type = "Zelka";
    amp.tqType = "Type Kp52";
    amp.serial = 1000002;
    amp.polarisedSupply = "P200V";
    ChannelSetup cc1;
    cc1.type = "CC1";
    cc1.number = 1;
    cc1.lowerLimit = "F_1";
    cc1.outputFloating = "0";
    cc1.outputSensitivity = "-60";
    cc1.upperLimit = "F_10K";
    // Filled by position, in the order of the XML: type, A_C, C_L, LU_V, I_F, Position, SUP, T_S,
    // T_S_Units. A field inserted in the struct would shift all values after it.
    cc1.transducer = {"User", "1", "10", "-1", "0", "left wing", "S_4MA", "1E-12", "C/M/S2"};
    cc1.auxFilter = {"AUX4", "A_S_I_F"};
    ChannelSetup c1;
    c1.type = "C1";
    c1.number = 2;
    c1.lowerLimit = "F_0_1";
    c1.outputFloating = "-1";
    c1.outputSensitivity = "0";
    // An empty string is still a value and is written as an empty element, here <U_F_L/>. A field
    // without a value, such as the std::nullopt below, gets no element.
    c1.upperLimit = "";
    c1.transducer = {"User", "0.5", "0", std::nullopt, "-1", "", "S_14V", "0.01", "V/G"};
    c1.auxFilter = {kNoAuxMounted, std::nullopt};
    amp.channels = {cc1, c1};
    return amp;
}

// One unbroken line, because the comparison is on the exact text: any white space, or a change in
// the order of elements or attributes, fails it.
const std::string kTwoChannelsXml =
    "<xml><setup><amplifier type=\"Zelka\" tqtype=\"Type Kp52\" serial=\"1000002\">"
    "<POL_SUP>P200V</POL_SUP>"
    "<channel type=\"CC1\" number=\"1\"><L_F_L>F_1</L_F_L><O_F>0</O_F><O_S>-60</O_S>"
    "<U_F_L>F_10K</U_F_L><transducer type=\"User\"><A_C>1</A_C><C_L>10</C_L><LU_V>-1</LU_V>"
    "<I_F>0</I_F><Position>left wing</Position><SUP>S_4MA</SUP><T_S>1E-12</T_S>"
    "<T_S_Units>C/M/S2</T_S_Units></transducer>"
    "<auxfilter type=\"AUX4\"><A_F>A_S_I_F</A_F></auxfilter></channel>"
    "<channel type=\"C1\" number=\"2\"><L_F_L>F_0_1</L_F_L><O_F>-1</O_F><O_S>0</O_S><U_F_L/>"
    "<transducer type=\"User\"><A_C>0.5</A_C><C_L>0</C_L><I_F>-1</I_F><Position/>"
    "<SUP>S_14V</SUP><T_S>0.01</T_S><T_S_Units>V/G</T_S_Units></transducer>"
    "<auxfilter type=\"NO AUX MOUNTED\"/></channel></amplifier></setup></xml>";

TEST(SetupElementsTest, WritesEveryElementInItsOrderAndOnlyWhereItBelongs) {
    XmlDocument document;
    ASSERT_EQ(WriteSetupDocument(document, {TwoChannels()}), S_OK);
    EXPECT_EQ(document.Xml(), kTwoChannelsXml);
}

TEST(SetupElementsTest, EmptySupplyWritesNoElementAndEmptySetupStaysEmpty) {
    AmplifierSetup amp = TwoChannels();
    amp.polarisedSupply = "";
    // Keeps only the first channel; the supply is what matters here. Unlike upperLimit, whose
    // empty string becomes <U_F_L/>, an empty supply leaves out its element altogether.
    amp.channels.resize(1);
    XmlDocument document;
    ASSERT_EQ(WriteSetupDocument(document, {amp}), S_OK);
    EXPECT_EQ(document.Xml().find("POL_SUP"), std::string::npos);

    XmlDocument empty;
    ASSERT_EQ(WriteSetupDocument(empty, {}), S_OK);
    EXPECT_EQ(empty.Xml(), "<xml><setup/></xml>");
    // Starts with one amplifier in it, so that the empty result proves that reading replaces the
    // vector's content and does not add to it.
    std::vector<AmplifierSetup> read{TwoChannels()};
    EXPECT_EQ(ReadSetupDocument(empty, &read).hr, S_OK);
    EXPECT_TRUE(read.empty());
}

TEST(SetupElementsTest, ReadsBackWhatItWrote) {
    XmlDocument document;
    // Reads the constant and not the output of a fresh write, so a mistake made alike by writer
    // and reader cannot cancel itself out.
    ASSERT_EQ(document.LoadXml(kTwoChannelsXml), S_OK);
    std::vector<AmplifierSetup> read;
    const SetupError error = ReadSetupDocument(document, &read);
    ASSERT_EQ(error.hr, S_OK) << error.text;
    ASSERT_EQ(read.size(), 1u);
    AmplifierSetup expected = TwoChannels();
    // The file has no LU_V for the charge channel and an empty A_F is not written.
    EXPECT_EQ(read[0], expected);
}

TEST(SetupElementsTest, ReadsFilesOfOtherWritersAndOtherVersions) {
    struct Case {
        const char* name;
        std::string text;
    };
    // D_C and D_B_L are accepted in an amplifier although the writer's expected text has neither.
    // The unknown <Extra/> and <Other/> are passed over inside a transducer and a channel, whereas
    // an unknown element directly in an amplifier is an error, as <D_X/> shows in the next test.
    // The numbers use a decimal comma, and the cable length has a leading blank and a unit.
    const std::string amp = "<amplifier type=\"Zelka\" tqtype=\"T\" serial=\"7\"><D_C>50</D_C>"
                            "<D_B_L>-1</D_B_L><channel type=\"P1\" number=\"1\"><O_F>True</O_F>"
                            "<transducer type=\"User\"><A_C>0,5</A_C><T_S>1,5E-3</T_S>"
                            "<C_L> 15 m</C_L><Extra/></transducer><Other/></channel></amplifier>";
    // The same amplifier in three wrappings, so that a declaration, comments or white space
    // between elements must make no difference to what is read.
    const Case cases[] = {
        {"plain", "<xml><setup>" + amp + "</setup></xml>"},
        {"declaration", "<?xml version=\"1.0\"?><xml><setup>" + amp + "</setup></xml>"},
        {"comments and white space",
         "<!-- saved --><xml>\n <!-- setups -->\n <setup>\n  " + amp + "\n </setup>\n</xml>\n"},
    };
    for (const Case& c : cases) {
        XmlDocument document;
        ASSERT_EQ(document.LoadXml(c.text), S_OK) << c.name;
        std::vector<AmplifierSetup> read;
        const SetupError error = ReadSetupDocument(document, &read);
        ASSERT_EQ(error.hr, S_OK) << c.name << ": " << error.text;
        ASSERT_EQ(read.size(), 1u) << c.name;
        ASSERT_EQ(read[0].channels.size(), 1u) << c.name;
        const ChannelSetup& channel = read[0].channels[0];
        // The reader checks values but keeps their text: "True" does not become "-1", and "0,5"
        // does not become "0.5".
        EXPECT_EQ(channel.outputFloating, "True") << c.name;
        EXPECT_EQ(channel.transducer.applicationCorrection, "0,5") << c.name;
        EXPECT_EQ(channel.transducer.sensitivity, "1,5E-3") << c.name;
        EXPECT_EQ(channel.transducer.cableLength, " 15 m") << c.name;
        // An element that the file lacks leaves its field without a value, which differs from an
        // empty string.
        EXPECT_FALSE(channel.lowerLimit.has_value()) << c.name;
    }
}

TEST(SetupElementsTest, BrokenFilesNameWhatIsWrong) {
    struct Case {
        const char* name;
        std::string inner; // inside <setup>
        std::string error;
    };
    // Takes the number as text, so that a case can pass one outside the range.
    auto channel = [](const std::string& number, const std::string& body = "") {
        return "<channel type=\"C1\" number=\"" + number + "\">" + body + "</channel>";
    };
    auto amplifier = [](const std::string& body) {
        return "<amplifier type=\"Zelka\" tqtype=\"T\" serial=\"5\">" + body + "</amplifier>";
    };
    // The reason counts amplifiers from 1. Numbers 0 and 5 lie just outside the range, and the
    // fifth channel is reported for its number, not for the count of channels. Channels 1 and 3
    // are two channels, so the gap is reported as a run that should go from 1 to 2. "1e999" is
    // written like a number but overflows a double, so it is refused as none.
    const Case cases[] = {
        {"unknown element in an amplifier", amplifier("<D_X/>"), "Amplifier 1: Unexpected tag."},
        {"channel number 0", amplifier(channel("0")),
         "Amplifier 1: Channel number 0 is outside 1 to 4"},
        {"channel number 5", amplifier(channel("5")),
         "Amplifier 1: Channel number 5 is outside 1 to 4"},
        {"channel repeated", amplifier(channel("1") + channel("1")),
         "Amplifier 1: Channel 1 appears twice"},
        {"a fifth channel",
         amplifier(channel("1") + channel("2") + channel("3") + channel("4") + channel("5")),
         "Amplifier 1: Channel number 5 is outside 1 to 4"},
        {"channel numbers with a gap", amplifier(channel("1") + channel("3")),
         "Amplifier 1: Channel numbers must run from 1 to 2"},
        {"channel without number", amplifier("<channel type=\"C1\"/>"),
         "Amplifier 1: <channel> has no attribute \"number\""},
        {"serial not a number", "<amplifier type=\"Zelka\" tqtype=\"T\" serial=\"12a\"/>",
         "Amplifier 1: <amplifier> attribute \"serial\": \"12a\" is not a whole number"},
        {"serial missing", "<amplifier type=\"Zelka\" tqtype=\"T\"/>",
         "Amplifier 1: <amplifier> has no attribute \"serial\""},
        {"boolean that is none", amplifier(channel("1", "<O_F>maybe</O_F>")),
         "Amplifier 1: <O_F> of channel 1: \"maybe\" is not a boolean"},
        {"sensitivity that is no number",
         amplifier(channel("1", "<transducer type=\"User\"><T_S>abc</T_S></transducer>")),
         "Amplifier 1: <T_S> of the transducer of channel 1: \"abc\" is not a number"},
        {"cable length not finite",
         amplifier(channel("1", "<transducer type=\"User\"><C_L>1e999</C_L></transducer>")),
         "Amplifier 1: <C_L> of the transducer of channel 1: \"1e999\" is not a number"},
        {"output sensitivity not whole", amplifier(channel("1", "<O_S>-6x</O_S>")),
         "Amplifier 1: <O_S> of channel 1: \"-6x\" is not a whole number"},
        {"aux filter without type", amplifier(channel("1", "<auxfilter/>")),
         "Amplifier 1: <auxfilter> has no attribute \"type\""},
    };
    for (const Case& c : cases) {
        XmlDocument document;
        // Each case is well-formed XML and must load, so the error that follows comes from the
        // reader and not from the parser.
        ASSERT_EQ(document.LoadXml("<xml><setup>" + c.inner + "</setup></xml>"), S_OK) << c.name;
        std::vector<AmplifierSetup> read;
        const SetupError error = ReadSetupDocument(document, &read);
        EXPECT_EQ(error.hr, DISP_E_EXCEPTION) << c.name;
        EXPECT_EQ(error.text, c.error) << c.name;
    }
}

TEST(SetupElementsTest, ElementsOfAnotherNameAreRefused) {
    XmlDocument document;
    ASSERT_EQ(document.LoadXml("<xml><amplifier/></xml>"), S_OK);
    std::vector<AmplifierSetup> setups;
    EXPECT_EQ(ReadSetupDocument(document, &setups).text, "Unexpected XML tag. Expected <setup>");
    // A handle into the document's present content, so it is used before LoadXml replaces that
    // content.
    const xml::XmlElement wrong = document.DocumentElement().FirstChild().AsElement();
    EXPECT_EQ(ReadSetupElement(wrong, &setups).text, "Unexpected XML tag. Expected <setup>");
    ASSERT_EQ(document.LoadXml("<setup/>"), S_OK);
    // A valid element of the wrong name, handed to each inner reader in turn. The channel,
    // transducer and auxfilter readers are held only to E_INVALIDARG, the setup and amplifier
    // readers to their text.
    const xml::XmlElement setup = document.DocumentElement();
    AmplifierSetup amp;
    EXPECT_EQ(ReadAmplifierElement(setup, &amp).text, "Unexpected XML tag. Expected <amplifier>");
    ChannelSetup channel;
    EXPECT_EQ(ReadChannelElement(setup, &channel).hr, E_INVALIDARG);
    TransducerSetup transducer;
    EXPECT_EQ(ReadTransducerElement(setup, &transducer).hr, E_INVALIDARG);
    AuxFilterSetup aux;
    EXPECT_EQ(ReadAuxFilterElement(setup, &aux).hr, E_INVALIDARG);
}

} // namespace
} // namespace tq::device_model
