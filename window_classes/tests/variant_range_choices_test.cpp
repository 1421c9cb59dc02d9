/*
 * Checks how an array of allowed variant values becomes the entries of a combo box, and how a
 * chosen entry turns back into the raw text to commit. One test runs a table of arrays through
 * wording and commit, one works the in-place editor of a grid with the keyboard, and one checks
 * which entry is current at the start.
 */
#include "grid_test_support.h"

#include "window_classes/variant_range_choices.h"

#include <gtest/gtest.h>

#include <vector>

namespace tq::window_classes {
namespace {

// Returns a new array whose ownership passes to the VariantRangeChoices built from it. Indexes are
// absolute: with a lower bound of 1, two elements go to 1 and 2. SafeArrayPutElement stores a
// copy, so the const_cast changes no element.
SAFEARRAY* Range(LONG lowerBound, const std::vector<Variant>& elements) {
    SAFEARRAY* array =
        SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        SafeArrayPutElement(array, &index, const_cast<Variant*>(&elements[i]));
    }
    return array;
}

// The brackets make translated text recognisable, so a committed text without them is shown to be
// raw.
QString Translate(const QString& keyword) {
    return "<" + keyword + ">";
}

struct RangeCase {
    const char* name;
    LONG lowerBound;
    std::vector<Variant> elements;
    int columnCode;
    QStringList shown;
    QStringList committed;
};

TEST(VariantRangeChoicesTest, TheFirstProgramsWordingAndCommit) {
    // The column code picks the wording, while the commit keeps the raw value. Decibels are shown
    // as 10^(dB / 20): 20 gives 10.000, and -20 gives 0.1, written as 100.000 m.
    const RangeCase cases[] = {
        {"booleans in the transducer type column",
         1,
         {Variant(true), Variant(false)},
         3,
         {"Voltage", "Lumivo"},
         {"True", "False"}},
        {"booleans elsewhere",
         1,
         {Variant(true), Variant(false)},
         9,
         {"Yes", "No"},
         {"True", "False"}},
        {"decibels shown as linear values",
         1,
         {Variant(0.0), Variant(20.0), Variant(-20.0)},
         15,
         {"1.000  ", "10.000  ", "100.000 m"},
         {"0", "20", "-20"}},
        {"keywords translated, committed raw",
         1,
         {Variant("F_A_F"), Variant("F_0_1")},
         12,
         {"<F_A_F>", "<F_0_1>"},
         {"F_A_F", "F_0_1"}},
        {"other types are empty entries", 1, {Variant(std::int32_t{7})}, 7, {""}, {"7"}},
        {"the array's own lower bound",
         0,
         {Variant("A"), Variant("B")},
         5,
         {"<A>", "<B>"},
         {"A", "B"}},
        {"no elements", 1, {}, 5, {}, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantRangeChoices choices(Range(c.lowerBound, c.elements),
                                          ZelkaRangeWording(Translate));
        EXPECT_EQ(choices.EntryTexts(c.columnCode), c.shown);
        QStringList committed;
        for (int entry = 0; entry < c.shown.size(); ++entry)
            committed << choices.CommitText(entry, c.columnCode);
        EXPECT_EQ(committed, c.committed);
        // Entries count from 0 whatever the array's lower bound, and an entry on either side of
        // the range commits an empty text.
        EXPECT_EQ(choices.CommitText(static_cast<int>(c.elements.size()), c.columnCode), "")
            << "past the end";
        EXPECT_EQ(choices.CommitText(-1, c.columnCode), "");
    }
}

TEST(VariantRangeChoicesTest, TheEditorOwnsTheRangeAndCommitsTheRawValue) {
    testing::GridWindow<> w;
    w.grid->SetItemText(0, 2, "Lumivo");
    CInPlaceCombo* combo = w.grid->ShowInPlaceCombo(
        0, 2,
        std::make_unique<VariantRangeChoices>(Range(1, {Variant(true), Variant(false)}),
                                              ZelkaRangeWording(Translate)),
        0, 3);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1) << "opens on the cell's value";
    // The cell text Lumivo is the wording of false in column code 3, so the editor opens on entry
    // 1. Up moves to entry 0, which commits True and not its wording Voltage.
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.grid->ends, (std::vector<testing::LabelEdit>{{0, 2, QString("True")}}));
}

TEST(VariantRangeChoicesTest, TheEditorOpensOnTheParametersValue) {
    struct ValueCase {
        const char* name;
        std::vector<Variant> elements;
        Variant value;
        int entry;
    };
    const ValueCase cases[] = {
        {"a number worded with its unit in the cell",
         {Variant(0.0), Variant(20.0)},
         Variant(20.0),
         1},
        {"a number given as text", {Variant(0.0), Variant(20.0)}, Variant("20"), 1},
        {"a boolean", {Variant(true), Variant(false)}, Variant(false), 1},
        {"a keyword", {Variant("F_A_F"), Variant("F_0_1")}, Variant("F_0_1"), 1},
        {"a value outside the range", {Variant(0.0), Variant(20.0)}, Variant(6.0), -1},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        VariantRangeChoices choices(Range(1, c.elements), ZelkaRangeWording(Translate));
        choices.SetCurrentValue(c.value);
        // The cell text carries a unit and so equals no entry; the value set before decides. A
        // value of 6 is not in the range and gives -1.
        EXPECT_EQ(choices.CurrentEntry(choices.EntryTexts(15), "10.000  <mV/pC>", 15), c.entry);
    }
    const VariantRangeChoices byText(Range(1, {Variant("A"), Variant("B")}),
                                     ZelkaRangeWording(Translate));
    EXPECT_EQ(byText.CurrentEntry(byText.EntryTexts(5), "<B>", 5), 1) << "without a value";
}

} // namespace
} // namespace tq::window_classes
