// The grids' factory column widths against their headings and the longest texts each column
// can show, measured with the grid's and the header's fonts.

#include "document_fixture.h"

#include "setup_program/amp_grid_list_view.h"

#include "test_support/factory_widths.h"
#include "window_classes/format_engineering.h"

#include <QFile>
#include <QFontMetrics>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

namespace tq::setup_program::testing {
namespace {

// The display texts of zelka.xml's dictionary and the value names of each keyword's ranges.
struct Vocabulary {
    // Display text by entry ID.
    std::map<QString, QString> texts;
    // Value names by keyword ID, without repeats and in the order in which they first appear.
    std::map<QString, QStringList> ids;

    // An ID without an entry is shown as itself.
    QString Text(const QString& id) const {
        const auto found = texts.find(id);
        return found != texts.end() ? found->second : id;
    }
    QStringList TextsOf(const QString& keyword) const {
        QStringList shown;
        // at() throws for a keyword that the file lacks, so a misspelt keyword stops the test
        // instead of giving an empty list that fits any width.
        for (const QString& id : ids.at(keyword)) {
            shown << Text(id);
        }
        return shown;
    }
};

// Reads the file in one forward pass. A "string" or "id" element does not carry its owner's ID, so
// entry and keyword remember the latest one opened, and the result depends on owners preceding
// their contents.
Vocabulary ReadVocabulary() {
    Vocabulary vocabulary;
    QFile file(QStringLiteral(TQ_ZELKA_XML));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TQ_ZELKA_XML;
    QXmlStreamReader xml(&file);
    QString entry;
    QString keyword;
    // atEnd() also becomes true on a parse error, so malformed XML ends the loop and leaves the
    // vocabulary as far as it was read.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        // Taken before readElementText() below, which moves the reader on to the end tag, where
        // the attributes are gone.
        const QString id = xml.attributes().value(QStringLiteral("ID")).toString();
        if (xml.name() == u"entry") {
            entry = id;
        } else if (xml.name() == u"string") {
            // If an entry holds several strings, the last one wins.
            vocabulary.texts[entry] = xml.readElementText();
        } else if (xml.name() == u"keyword") {
            keyword = id;
        } else if (xml.name() == u"id") {
            QStringList& ids = vocabulary.ids[keyword];
            const QString value = xml.readElementText();
            // Several ranges of one keyword may name the same value; it is listed once.
            if (!ids.contains(value)) {
                ids << value;
            }
        }
    }
    return vocabulary;
}

using tq::test_support::ColumnTexts;

// The longest texts a column can show, and whether its cells carry an image before the text.
std::map<QString, ColumnTexts> LongestTexts(const Vocabulary& v) {
    QStringList types;
    for (const char* type : {"C1", "C1_L", "P1", "P1_L", "I1", "I1_L", "CC1", "CC1_L"}) {
        types << v.Text(QString::fromLatin1(type));
    }
    // Added as it stands, without a lookup in the dictionary.
    types << QStringLiteral("Voltage");
    QStringList sensitivities;
    // Which text is widest depends on the font, so several candidates are given: very small
    // magnitudes, values with four significant digits and one with a minus sign.
    for (double value : {1e-12, 0.01, 0.05, 999.9e-3, 123.4e-15, -999.9e-6}) {
        sensitivities << window_classes::FormatEngineering(value);
    }
    QStringList outputs;
    // Every unit is paired with every gain, as the longest number need not come with the longest
    // unit: two units would give six texts.
    for (const QString& unit : v.TextsOf(QStringLiteral("T_S_Units"))) {
        for (double gain : {316.2e-3, 31.62, 1.0}) {
            outputs << window_classes::FormatEngineering(gain) + unit;
        }
    }
    const QStringList modes{v.Text(QStringLiteral("TEDS")), v.Text(QStringLiteral("USER"))};
    // The keys are the column headings and must match them exactly, including the space at the end
    // of "Position (Trans) ". The peak meter and overload columns list no texts.
    return {
        // Port, daisy-chain number and a serial number of seven digits.
        {"Amp", {{QStringLiteral("COM16 - 16 - 1234567")}, 2}},
        {"Channel", {{QStringLiteral("4")}, 1}},
        {"Position (Trans) ", {{QStringLiteral("left wing 12")}}},
        {"Type (Trans)", {types, 1}},
        {"Sensitivity (Trans)", {sensitivities}},
        {"Units", {v.TextsOf(QStringLiteral("T_S_Units"))}},
        {"Supply Voltage", {v.TextsOf(QStringLiteral("SUP"))}},
        {"Cable length", {{QStringLiteral("9999 m")}}},
        {"Polarity", {{v.Text(QStringLiteral("P0V")), v.Text(QStringLiteral("P200V"))}}},
        {"Input Floating", {{QStringLiteral("Yes"), QStringLiteral("No")}}},
        {"Output Floating", {{QStringLiteral("Yes"), QStringLiteral("No")}}},
        {"Appl.Corr.", {{QStringLiteral("1000.0000")}}},
        {"High Pass filter", {v.TextsOf(QStringLiteral("L_F_L"))}},
        {"Low Pass filter", {v.TextsOf(QStringLiteral("U_F_L"))}},
        {"Aux filter", {v.TextsOf(QStringLiteral("A_F"))}},
        {"Output Sens.", {outputs}},
        {"Total Gain", {{QStringLiteral("-100.00 dB")}}},
        {"Peak Level Meter", {}},
        {"Overload", {}},
        {"Mode (Trans)", {modes}},
        {"Deviation (MR)", {{QStringLiteral("100.00 %")}}},
        {"Measured (MR)", {{QStringLiteral("100.00 kHz")}}},
        {"Mounted Res. Freq.", {{QStringLiteral("100.00 kHz")}}},
        {"Charge Injection Freq.", {v.TextsOf(QStringLiteral("C_I_F"))}},
        {"Charge Injection Calibration", {v.TextsOf(QStringLiteral("C_I_C"))}},
    };
}

// A new column, a longer dictionary text or a changed heading can make a factory width too small;
// this test measures all of them for each grid view of the document.
TEST_F(DocumentTest, EveryFactoryWidthFitsItsHeadingAndTheLongestTextOfItsColumn) {
    MakeDocument();
    const Vocabulary vocabulary = ReadVocabulary();
    const std::map<QString, ColumnTexts> longest = LongestTexts(vocabulary);
    for (CAmpGridListView* view : doc->GridViews()) {
        const CAmpGridListCtrl& grid = view->GetListCtrl();
        // Equal counts catch a column that was added to the grid without an entry in LongestTexts,
        // and an entry whose column was removed.
        ASSERT_EQ(view->Columns().Descriptors().size(), longest.size());
        // Cells and headings are measured with separate metrics, because the header may use a
        // different font from the grid's.
        tq::test_support::ExpectWidthsFit(view->Columns(), QFontMetrics(grid.font()),
                                          QFontMetrics(grid.horizontalHeader()->font()), longest);
    }
}

} // namespace
} // namespace tq::setup_program::testing
