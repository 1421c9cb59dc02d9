// Shows the grid, its editors and the small dialogs and saves a picture of each into a folder:
//   window_classes_grid_screenshot out-dir
// Run it under a virtual X server to look at the drawing.
#include "setup_program/zelka_grid_columns.h"
#include "window_classes/about_dlg.h"
#include "window_classes/display_contrast_dlg.h"
#include "window_classes/format_engineering.h"
#include "window_classes/grid_col_options_dlg.h"
#include "window_classes/grid_list_ctrl.h"
#include "window_classes/image_list.h"
#include "window_classes/port_selection_dlg.h"
#include "window_classes/quick_ref_dlg.h"
#include "window_classes/resources.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

using namespace tq::window_classes;

class DemoGrid : public CGridListCtrl {
public:
    using CGridListCtrl::CGridListCtrl;

protected:
    // The first matching test wins, so the grey of rows 8 to 11 covers their whole width. A colour
    // is set on every call, so cells without a special case get the palette's base colour.
    void SelectCellColours(int row, int column) override {
        QColor colour = palette().color(QPalette::Base);
        if (row >= 8)
            colour = QColor(128, 128, 128); // an offline amplifier
        else if (row == 1 && column == 4)
            colour = QColor(255, 255, 0);
        else if (row == 2 && column == 4)
            colour = QColor(0, 255, 0);
        else if (row == 3 && column == 6)
            colour = QColor(255, 0, 0);
        else if (row == 5 && column == 4)
            colour = QColor(255, 128, 128);
        SetCellBackgroundColour(colour);
    }
};

class Choices : public InPlaceComboChoices {
public:
    QStringList EntryTexts(int) const override {
        return {"2 mA", "4 mA", "10 mA", "Off", "External", "Auto"};
    }
    // Commits the entry's index and not its visible text: choosing "4 mA" gives "1".
    QString CommitText(int entry, int) const override { return QString::number(entry); }
};

class Ports : public PortSelectionSource {
public:
    std::vector<int> SerialPortNumbers() const override { return {1, 2, 3, 10, 12}; }
    bool IsPortActive(int port) const override { return port == 2; }
};

// The picture format follows from the name's suffix. The folder is not created here, so a missing
// one makes the save fail, which is printed and returned to the caller.
bool Save(const QPixmap& picture, const QDir& out, const char* name) {
    const bool saved = picture.save(out.filePath(QString::fromLatin1(name)));
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", name);
    return saved;
}

// Gives the event loop at least 200 ms in ten turns, so that showing, focus changes and painting
// can happen before a picture is taken.
void Settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out-dir\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    InitResources();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    CImageList images;
    images.Load(pictures::kTreeImages, 16, kMagentaKey);

    DemoGrid grid;
    grid.SetImageList(images);
    const QStringList names = {
        "Amp",   "Channel",        "Position (Trans) ", "Type (Trans)",    "Sensitivity (Trans)",
        "Units", "Supply Voltage", "Cable length",      "High Pass filter"};
    // Needs one width for each name above, since the loop below runs over the names and indexes
    // this array with the same number.
    const int widths[] = {150, 62, 110, 96, 120, 80, 100, 86, 110};
    for (int i = 0; i < names.size(); ++i)
        grid.InsertColumn(i, {names[i], i == 4 || i == 7 ? kColumnFormatRight : kColumnFormatLeft,
                              widths[i], i == 0 ? 1 : (i == 1 ? 9 : (i == 8 ? 24 : -1)), 0});
    // Rows are appended, so a row's number is amp * 4 + channel - 1. The third amplifier (amp 2)
    // fills rows 8 to 11, the ones DemoGrid paints grey; changing the counts here means changing
    // the row tests there.
    for (int amp = 0; amp < 3; ++amp) {
        for (int channel = 1; channel <= 4; ++channel) {
            // Only the first channel's row gets the amplifier's image, 1 or, for the third
            // amplifier, 2. The other three channels get 11.
            const int row = grid.InsertItem(
                grid.GetItemCount(), QStringLiteral("COM3 - %1 - %2").arg(amp + 1).arg(4711 + amp),
                channel == 1 ? (amp == 2 ? 2 : 1) : 11);
            grid.SetSubItemImage(row, 1, amp == 2 ? 28 : 9);
            grid.SetItemText(row, 1, QString::number(channel));
            grid.SetItemText(row, 2, QStringLiteral("Wing %1/%2").arg(amp + 1).arg(channel));
            grid.SetItemText(row, 3, channel % 2 ? "Charge" : "Voltage");
            // The values run from 1e-12 in row 0 to 12e-12 in row 11; row 5, for instance, is amp
            // 1, channel 2 and gets 6e-12.
            grid.SetItemText(row, 4, FormatEngineering(1e-12 * (channel + amp * 4)));
            grid.SetItemText(row, 5, "C/ms^-2");
            grid.SetItemText(row, 6, "4 mA");
            grid.SetItemText(row, 7, QStringLiteral("%1 m").arg(5 * channel));
            grid.SetItemText(row, 8, "0.1 Hz");
        }
    }
    grid.resize(980, 280);
    grid.setWindowTitle("Grid");
    grid.show();
    // The window must be active before setFocus below can give the grid the keyboard focus, hence
    // the wait between the two.
    grid.activateWindow();
    Settle();
    grid.setFocus();
    grid.SetFocusedRow(2);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&grid, Qt::Key_Right);
    Settle();
    // The &= still calls Save after an earlier failure, so one bad picture does not stop the rest
    // but does change the exit code.
    ok &= Save(grid.grab(), out, "grid_current_cell.png");

    // Row 1 is the first amplifier's second channel, so the editor is given "Wing 1/2". If no
    // editor comes back, the typing is skipped and the picture is taken anyway.
    CInPlaceEdit* edit = grid.ShowInPlaceEdit(1, 2, grid.GetItemText(1, 2));
    Settle();
    if (edit != nullptr)
        QTest::keyClicks(edit, "Left wing, outer mount");
    Settle();
    ok &= Save(grid.grab(), out, "grid_text_editor.png");
    // Takes the focus away from the text editor before the next editor is opened.
    grid.setFocus();
    Settle();

    // Row 4 is the second amplifier's first channel, whose text in column 6 is "4 mA". The choices
    // are handed over with their ownership.
    CInPlaceCombo* combo = grid.ShowInPlaceCombo(4, 6, std::make_unique<Choices>(), 0, 6);
    Settle();
    if (combo != nullptr)
        combo->showPopup();
    Settle();
    // The open list is a window of its own, which grid.grab() would leave out, so the whole screen
    // is taken.
    ok &= Save(grid.screen()->grabWindow(0), out, "grid_drop_down.png");
    if (combo != nullptr)
        combo->hidePopup();
    Settle();

    GridColumnLayout layout = tq::setup_program::zelka::GridLayout();
    GridColumnSet tran(layout, "TranSetupGrid"), amp(layout, "AmpSetupGrid"),
        test(layout, "TestSetupGrid");
    for (GridColumnSet* set : {&tran, &amp, &test}) {
        for (const QString& name : layout.catalogue) {
            METACOLUMN column;
            column.pszText = name;
            // An arbitrary but repeatable mix of included and left-out columns: a name of 6
            // characters is included, one of 7 is not.
            column.bGridIncl = name.size() % 3 == 0;
            set->Descriptors().push_back(column);
        }
        // Called once the set has all its descriptors, so the marking works on the full list.
        set->MarkRemovableColumns();
    }
    // The dialog gets pointers to the three sets, which are declared earlier and so outlive it.
    CGridColOptionsDlg columns({{"Transducer", 1000, 1004, &tran},
                                {"Amplifier", 1001, 1002, &amp},
                                {"Test", 1003, 1005, &test}});
    // Shown without a modal loop, as are the dialogs below, so that control comes back here to
    // take the picture and hide it.
    columns.show();
    Settle();
    ok &= Save(columns.grab(), out, "columns_dialog.png");
    columns.hide();

    // The source is declared before the dialog that is built on it, so it is destroyed after it.
    const Ports ports;
    CPortSelectionDlg portDialog(ports);
    portDialog.show();
    Settle();
    ok &= Save(portDialog.grab(), out, "port_selection.png");
    portDialog.hide();

    CDisplayContrastDlg contrast;
    contrast.SetContrast(35);
    contrast.show();
    Settle();
    ok &= Save(contrast.grab(), out, "display_contrast.png");
    contrast.hide();

    CQuickRefColoursDlg colours;
    colours.ShowOver(&grid);
    Settle();
    ok &= Save(colours.grab(), out, "quick_ref_colours.png");
    colours.hide();

    CQuickRefOvlPosDlg positions;
    positions.ShowOver(&grid);
    Settle();
    ok &= Save(positions.grab(), out, "quick_ref_overload.png");
    positions.hide();

    CAboutDlg about;
    about.show();
    Settle();
    ok &= Save(about.grab(), out, "about.png");
    // Returns 0 only if every picture was saved and 1 if at least one failed; a wrong argument
    // count has already returned 2.
    return ok ? 0 : 1;
}
