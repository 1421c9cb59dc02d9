#pragma once

// The grid column model: which columns of a program's catalogue a grid shows, with widths,
// alignments and order, kept per grid in the current user's settings:
//   <settings root>\Grid\<grid name>\Columns\<column name>  "GridIncl" "Width" "Alignment" "Order"
// and restored from the factory layout file beside the program. The program supplies its
// catalogue, grid names and texts as a GridColumnLayout, so both programs share this code.

#include "window_classes/dialog_service.h"
#include "window_classes/profile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tq::window_classes {

class CGridListCtrl;

// Which members of a column descriptor are valid (the platform's list column flags).
inline constexpr std::uint32_t kColumnMaskFormat = 0x1;
inline constexpr std::uint32_t kColumnMaskWidth = 0x2;
inline constexpr std::uint32_t kColumnMaskText = 0x4;
inline constexpr std::uint32_t kColumnMaskSubItem = 0x8;
inline constexpr std::uint32_t kColumnMaskImage = 0x10;

// One column of a grid as loaded from the settings.
struct METACOLUMN {
    std::uint32_t mask = 0;
    int fmt = 0;            // alignment: 0 left, 1 right, 2 centred ("Alignment")
    int cx = 0;             // width in pixels ("Width")
    QString pszText;        // the column's name, also its key name
    int iSubItem = 0;       // index in the grid's descriptor array
    int iImage = -1;        // header image, -1 none
    int iOrder = 0;         // displayed position as loaded ("Order")
    bool bGridIncl = false; // shown ("GridIncl")
    bool bDlgIncl = false;  // wanted in the columns dialog
    bool bRemovable = true;
};

// What a program gives the column model.
struct GridColumnLayout {
    explicit GridColumnLayout(Profile settings) : profile(std::move(settings)) {}

    Profile profile;           // the program's settings (root "Software\<key>\<title>")
    QStringList gridNames;     // the grids, in the order their views are created
    QStringList catalogue;     // column names; a column's code is its index here
    QStringList fixedColumns;  // never removable ("Amp", "Channel", "Units")
    QString sensitivityColumn; // shown, hidden and moved together with the units column
    QString unitsColumn;
    int firstColumnImage = -1;  // header image of the column of order 0
    int secondColumnImage = -1; // ... and of order 1
    std::vector<std::pair<QString, int>> namedHeaderImages;
    QString resetMessage;       // when a grid has no layout
    QString factoryFile;        // the layout file beside the program
    QString factoryFailureText; // when it cannot be imported
    MessageIcon factoryFailureIcon = MessageIcon::Stop;
    QString factoryFailureCaption; // empty: the dialogs' default caption

    // The reset message is shown once per run of the program, whichever grid finds no layout.
    mutable bool resetMessageShown = false;
};

// The code of a catalogue name (exact, case-sensitive), -1 when not in the catalogue.
int FindColumnName(const GridColumnLayout& layout, const QString& name);

// The descriptors of one grid.
class GridColumnSet {
public:
    GridColumnSet(const GridColumnLayout& layout, QString gridName);

    const GridColumnLayout& Layout() const { return *layout_; }
    const QString& GridName() const { return gridName_; }
    std::vector<METACOLUMN>& Descriptors() { return descriptors_; }
    const std::vector<METACOLUMN>& Descriptors() const { return descriptors_; }
    // The index of the descriptor with that name, -1 when none.
    int FindDescriptor(const QString& name) const;

    // Reads the grid's descriptors from the settings (replacing what it held). Without a
    // layout key the grid gets no columns and the reset message appears once per run.
    void LoadColumns();
    void MarkRemovableColumns();
    // Inserts the shown columns in their orders 0, 1, 2, ...; a gap ends the insertion, and
    // of two columns with the same order only the first in array order is inserted.
    void InsertColumns(CGridListCtrl& grid) const;
    void ReloadColumns(CGridListCtrl& grid);
    // Deletes all rows and columns of the grid, forgets the descriptors and loads again.
    void RebuildColumns(CGridListCtrl& grid);
    // Writes "GridIncl" of every descriptor and width, alignment and order of the shown ones
    // as the grid has them now; a hidden column keeps what was stored for it.
    bool SaveColumns(const CGridListCtrl& grid) const;

    // Applies the columns dialog's choices (bDlgIncl). fillColumn(name, listIndex) gives a
    // newly inserted column its cells.
    using FillColumnFn = std::function<void(const QString& name, int listIndex)>;
    void ApplyColumnChoices(CGridListCtrl& grid, const FillColumnFn& fillColumn);

    // The list index of the grid column with that header text, -1 when none.
    static int FindListColumn(const CGridListCtrl& grid, const QString& name);

private:
    QString SectionOf(const QString& column) const;
    void InsertDescriptor(CGridListCtrl& grid, METACOLUMN& descriptor, int index,
                          const FillColumnFn& fillColumn);

    const GridColumnLayout* layout_;
    QString gridName_;
    std::vector<METACOLUMN> descriptors_;
};

// Deletes every column key of a grid; its "Columns" key and the "Names" value stay.
bool DeleteGridColumnKeys(const GridColumnLayout& layout, const QString& gridName);

// Replaces the column keys of every grid with those of the factory layout file in
// programDirectory, in process. A missing, malformed or foreign file (one that writes outside
// the program's grid settings) changes nothing and shows the failure message. True when the
// grids should be rebuilt.
bool RestoreFactoryColumns(const GridColumnLayout& layout, const QString& programDirectory,
                           QWidget* parent = nullptr);

// The rows a grid showed before a rebuild: re-inserted in the order of their former first
// rows.
struct ShownRows {
    int firstRow = -1;
    std::function<void()> insert;
};
void ReinsertShownRows(std::vector<ShownRows> shown);

} // namespace tq::window_classes
