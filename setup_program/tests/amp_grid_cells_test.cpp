// The grid's cell texts per column code on the fake model.

#include "grid_fixture.h"

#include <functional>

namespace tq::setup_program::testing {
namespace {

// Checks the text, state and type image that the grids derive from a channel of the fake model.
// Each test writes values straight into the fake's fields and then asks the list control for a
// cell by column code, so no painting or editing is involved. The large table runs on one fixture,
// and values set by a case stay for the cases after it, apart from the channel type. Later tests
// cover rows without a channel, the deviation limit, a failed conversion, a null dictionary and
// the choice of type image.
class GridCellsTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Show({0});
    }
    // The code names a column by meaning and is not its index in the list. Row 0 is the first
    // channel of the amplifier that SetUp shows.
    QString Text(int code, int row = 0) { return ampGrid->GetListCtrl().GetCellText(row, code); }
};

// One row of the table: arrange changes the model through the fixture it is given, then the cell
// of the given code must read exactly as text.
struct CellCase {
    const char* name;
    std::function<void(GridCellsTest&)> arrange;
    int code;
    const char* text;
};

TEST_F(GridCellsTest, TextPerColumnCode) {
    // Builds an arrange step for a parameter of the first channel's transducer. The lambda keeps
    // the name as a bare pointer, so pass string literals, which outlive it; the Variant is held
    // by value.
    const auto transducer = [](const char* parameter, Variant value) {
        return [parameter, value](GridCellsTest& t) {
            t.TransducerParameter(parameter).value_ = value;
        };
    };
    const auto channel = [](const char* parameter, Variant value) {
        return
            [parameter, value](GridCellsTest& t) { t.ChannelParameter(parameter).value_ = value; };
    };
    const auto type = [](const char* keyword) {
        return [keyword](GridCellsTest& t) { t.FakeChan(0, 0).type = keyword; };
    };
    // Runs two steps in order on the same fixture, for columns whose text depends on two settings,
    // such as the type and a frequency.
    const auto both = [](auto first, auto second) {
        return [first, second](GridCellsTest& t) {
            first(t);
            second(t);
        };
    };
    // Used where the model's present values give the text: the fake's defaults, or what an earlier
    // case left behind.
    const auto nothing = [](GridCellsTest&) {};

    // Pairs of cases show what decides a text. A type prints the mounted resonance of 25000.0 as
    // 25.00 kHz, and CC1 leaves that cell empty. Sensitivities are scaled to a prefix, so 0.5
    // becomes 500.000 m, while 0 comes out with z. The low pass is empty behind F_A_F and F_I_F
    // although its own value is F_10K.
    const CellCase cases[] = {
        {"amp: owner - chain number - serial", nothing, kColAmp, "COM3 - 1 - 101"},
        {"channel number", nothing, kColChannel, "1"},
        {"position as it stands",
         [](GridCellsTest& t) { t.FakeChan(0, 0).transducer->position = "Wing 2/3"; }, kColPosition,
         "Wing 2/3"},
        {"type of a voltage transducer", transducer("LumivoVoltage", Variant(true)),
         kColTransducerType, "Voltage"},
        {"type translated", both(transducer("LumivoVoltage", Variant(false)), type("C1")),
         kColTransducerType, "Charge"},
        {"sensitivity 1e-12", transducer("TransducerSensitivity", Variant(1e-12)), kColSensitivity,
         "1.000 p"},
        {"sensitivity 0.5", transducer("TransducerSensitivity", Variant(0.5)), kColSensitivity,
         "500.000 m"},
        {"sensitivity 0", transducer("TransducerSensitivity", Variant(0.0)), kColSensitivity,
         "0.000 z"},
        {"units translated",
         [](GridCellsTest& t) { t.TransducerParameter("TransducerSensitivity").value2_ = "pC"; },
         kColUnits, "pC/g"},
        {"supply translated", transducer("Supply", Variant("S_4MA")), kColSupplyVoltage, "4 mA"},
        {"cable length in metres", transducer("CableLength", Variant(std::int32_t{12})),
         kColCableLength, "12 m"},
        {"polarity translated",
         [](GridCellsTest& t) { t.FakeAmp(0).parameters["PolarisedSupply"]->value_ = "POS"; },
         kColPolarity, "POS"},
        {"input floating", transducer("InputFloating", Variant(true)), kColInputFloating, "Yes"},
        {"output grounded", channel("OutputFloating", Variant(false)), kColOutputFloating, "No"},
        {"application correction", transducer("ApplicationCorrection", Variant(1.25)),
         kColApplicationCorrection, "1.2500"},
        {"high pass translated", channel("LowerFrequencyLimit", Variant("F_0_1")), kColHighPass,
         "0.1 Hz"},
        {"low pass translated",
         both(channel("LowerFrequencyLimit", Variant("F_0_1")),
              channel("UpperFrequencyLimit", Variant("F_10K"))),
         kColLowPass, "10 kHz"},
        {"no low pass after F_A_F",
         both(channel("LowerFrequencyLimit", Variant("F_A_F")),
              channel("UpperFrequencyLimit", Variant("F_10K"))),
         kColLowPass, ""},
        {"no low pass after F_I_F",
         both(channel("LowerFrequencyLimit", Variant("F_I_F")),
              channel("UpperFrequencyLimit", Variant("F_10K"))),
         kColLowPass, ""},
        {"aux filter translated",
         [](GridCellsTest& t) {
             t.FakeChan(0, 0).auxFilter->parameters["AuxFilter"]->value_ = "TEDS";
         },
         kColAuxFilter, "Teds"},
        // The number, the prefix letter (a blank for none), then the unit.
        {"output sensitivity 0 dB",
         [](GridCellsTest& t) {
             // A level of 0 dB is a factor of 10^(0/20) = 1, and a factor without a prefix leaves
             // a blank where the letter would be, hence two spaces before the unit.
             t.ChannelParameter("OutputSensitivity").value_ = Variant(0.0);
             t.ChannelParameter("OutputSensitivity").value2_ = "mVpC";
         },
         kColOutputSensitivity, "1.000  mV/pC"},
        {"output sensitivity 20 dB",
         [](GridCellsTest& t) {
             // 20 dB is 10^(20/20) = 10, which shows that the level is converted as an amplitude
             // ratio; as a power ratio it would print 100.
             t.ChannelParameter("OutputSensitivity").value_ = Variant(20.0);
             t.ChannelParameter("OutputSensitivity").value2_ = "mVpC";
         },
         kColOutputSensitivity, "10.000  mV/pC"},
        {"total gain", [](GridCellsTest& t) { t.FakeChan(0, 0).totalGain = 6.5; }, kColTotalGain,
         "6.50 dB"},
        {"peak meter has no text", nothing, kColPeakLevel, ""},
        {"overload has no text", nothing, kColOverload, ""},
        {"mode translated", nothing, kColTransducerMode, "Teds"},
        {"deviation of C1",
         [](GridCellsTest& t) { t.FakeChan(0, 0).transducer->mrDeviation = 2.5; }, kColMrDeviation,
         "2.50 %"},
        {"no deviation of P1", type("P1"), kColMrDeviation, ""},
        {"measured of C1_L",
         both(type("C1_L"),
              [](GridCellsTest& t) { t.FakeChan(0, 0).transducer->mrMeasured = 12500.0; }),
         kColMrMeasured, "12.50 kHz"},
        {"no measured of I1", type("I1"), kColMrMeasured, ""},
        {"impulse frequency of C1", transducer("MRImpulseFrequency", Variant(25000.0)),
         kColMountedResonance, "25.00 kHz"},
        {"no impulse frequency of CC1", type("CC1"), kColMountedResonance, ""},
        {"charge injection frequency of P1",
         both(type("P1"), transducer("ChargeInjectionFrequency", Variant("F_0_1"))),
         kColChargeInjectionFrequency, "0.1 Hz"},
        {"no charge injection frequency of C1", nothing, kColChargeInjectionFrequency, ""},
        {"charge injection calibration of I1_L",
         both(type("I1_L"), transducer("ChargeInjectionCalibrate", Variant("TEDS"))),
         kColChargeInjectionCalibration, "Teds"},
        {"no charge injection calibration of C1", nothing, kColChargeInjectionCalibration, ""},
        {"code outside the catalogue", nothing, 25, ""},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before arrange, so that a case can choose another type. Without it the C1 case
        // after "charge injection frequency of P1" would still be P1 and would print the F_0_1
        // left in the parameter.
        FakeChan(0, 0).type = "C1";
        c.arrange(*this);
        EXPECT_EQ(Text(c.code), QString::fromUtf8(c.text));
    }
}

// Row numbers past the end and below zero both give the placeholder text, where a valid row with
// an unsuitable column gives an empty string.
TEST_F(GridCellsTest, ARowWithoutChannelHasNoData) {
    EXPECT_EQ(Text(kColPosition, 99), "NO DATA!");
    EXPECT_EQ(Text(kColAmp, -1), "NO DATA!");
}

TEST_F(GridCellsTest, TheDeviationAboveTheLimitTurnsItsCellRed) {
    doc->ResonanceTest().m_dMRTMaxDeviation = 5.0;
    CAmpChan& channel = ChanItem(0, 0);
    FakeChan(0, 0).transducer->mrDeviation = 5.0;
    // The returned text is dropped. The call is made so that the grid works out the cell, and the
    // state is read after it.
    Text(kColMrDeviation);
    EXPECT_EQ(channel.GetCellState(kColMrDeviation), PARAMETER_OK);
    // The limit itself still passes: 5.0 against 5.0 stays PARAMETER_OK, and 5.01 is the first
    // value here that counts as an error.
    FakeChan(0, 0).transducer->mrDeviation = 5.01;
    Text(kColMrDeviation);
    EXPECT_EQ(channel.GetCellState(kColMrDeviation), PARAMETER_ERROR);
}

// The sensitivity is formatted as a number, so a word in its place cannot be shown. The error
// leaves GetCellText as an exception instead of becoming a placeholder text.
TEST_F(GridCellsTest, AValueThatCannotBeConvertedRaisesTheModelsError) {
    TransducerParameter("TransducerSensitivity").value_ = "not a number";
    EXPECT_THROW(Text(kColSensitivity), ComError);
}

// With the dictionary the same keyword reads "4 mA", as in the table above.
TEST_F(GridCellsTest, WithoutDictionaryKeywordsShowAsTheyAre) {
    doc->m_pDictionary = nullptr;
    TransducerParameter("Supply").value_ = "S_4MA";
    EXPECT_EQ(Text(kColSupplyVoltage), "S_4MA");
}

TEST_F(GridCellsTest, TypeImageByTypeChannelAndKind) {
    struct TypeCase {
        const char* type;
        std::size_t channel; // 0-based
        bool voltage;
        ITEM_KIND_T kind;
        int image;
    };
    // Online, I1 takes 14 on channels 1 and 3 but 15 on channel 2, and CC1 takes 16, or 17 with
    // the voltage flag. The _L types lie 6 higher, so I1_L has 20 and 21. In data sets the numbers
    // run on by type from 30 to 35, and I1_L on channel 2 gets 33.
    const TypeCase cases[] = {
        {"C1", 0, false, ITEM_ONLINE, 12},     {"C1_L", 0, false, ITEM_OFFLINE, 18},
        {"P1", 1, false, ITEM_ONLINE, 13},     {"P1_L", 1, false, ITEM_ONLINE, 19},
        {"I1", 0, false, ITEM_ONLINE, 14},     {"I1", 2, false, ITEM_ONLINE, 14},
        {"I1", 1, false, ITEM_ONLINE, 15},     {"I1_L", 3, false, ITEM_ONLINE, 21},
        {"I1_L", 2, false, ITEM_ONLINE, 20},   {"CC1", 0, false, ITEM_ONLINE, 16},
        {"CC1", 0, true, ITEM_ONLINE, 17},     {"CC1_L", 0, false, ITEM_ONLINE, 22},
        {"CC1_L", 0, true, ITEM_ONLINE, 23},   {"C1_L", 0, false, ITEM_DATA_SET, 30},
        {"P1_L", 0, false, ITEM_DATA_SET, 31}, {"I1", 0, false, ITEM_DATA_SET, 32},
        {"I1_L", 1, false, ITEM_DATA_SET, 33}, {"CC1", 0, false, ITEM_DATA_SET, 34},
        {"CC1_L", 0, true, ITEM_DATA_SET, 35},
    };
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    const int column = grid.FindCodeColumn(kColTransducerType);
    ASSERT_GE(column, 0);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " channel " + std::to_string(c.channel + 1));
        AmpItem(0).m_nKind = c.kind;
        FakeChan(0, c.channel).type = c.type;
        TransducerParameter("LumivoVoltage", 0, c.channel).value_ = Variant(c.voltage);
        // Clears the image of an earlier case in the same cell, so that a call that sets nothing
        // cannot pass on a leftover number.
        grid.SetSubItemImage(static_cast<int>(c.channel), column, -1);
        grid.UpdateTypeImage(static_cast<int>(c.channel));
        EXPECT_EQ(grid.GetSubItemImage(static_cast<int>(c.channel), column), c.image);
    }
    // An unknown type leaves the image alone.
    FakeChan(0, 0).type = "X9";
    grid.UpdateTypeImage(0);
    // 35 is what the last table row, CC1_L in a data set, left in this cell. Changing or
    // reordering the end of the table changes this number.
    EXPECT_EQ(grid.GetSubItemImage(0, column), 35);
    EXPECT_EQ(FindChannelType(QStringLiteral("CC1_L")), 7);
    // The lookup is case sensitive, and -1 means that the type is not known.
    EXPECT_EQ(FindChannelType(QStringLiteral("c1")), -1);
}

} // namespace
} // namespace tq::setup_program::testing
