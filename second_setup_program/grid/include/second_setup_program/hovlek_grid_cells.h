#pragma once

// The cells of the second program's grids, read from and written to one channel of an
// amplifier of the second device model: their texts and images, the editor a cell opens and
// its choices, writing an edit back, undo, "Set all channels", the multiplexer and the tacho
// output, the cell menu's entries, the background of a cell state and the drawn overload
// cell. The grid control applies them to its rows.

#include "second_setup_program/hovlek_grid_columns.h"

#include "second_device_model/tqrv40data_if.h"
#include "window_classes/variant_range_choices.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tq::second_setup_program {

// An amplifier item's state.
inline constexpr int kAmpOffline = 0;
inline constexpr int kAmpOnline = 1;
inline constexpr int kAmpDataSet = 2;

// Cell states besides the parameter states 0 ... 5.
inline constexpr int kCellStateOffline = 6;
inline constexpr int kCellStateDataSet = 7;

// Images of the grids' image list.
inline constexpr int kImageAmplifier = 1;
inline constexpr int kImageAmplifierOffline = 2;
inline constexpr int kImageAmplifierDataSet = 7;
inline constexpr int kImageChannel = 9;
inline constexpr int kImageChannelOverload = 10;
inline constexpr int kImageBlank = 11;
inline constexpr int kImageChannelOffline = 28;
inline constexpr int kImageChannelDataSet = 29;
inline constexpr int kImageTachoOn = 36;
inline constexpr int kImageTachoOff = 37;
inline constexpr int kImageChannelDisabled = 38;
inline constexpr int kImageCount = 39;

// Commands of a cell's menu.
inline constexpr int ID_UNDO_CELL = 107;
inline constexpr int ID_SET_MUX = 121;
inline constexpr int ID_TACHO = 125;
inline constexpr int ID_SET_ALL_CHANNELS = 127;

inline constexpr int kChannelsPerAmplifier = 16;

// One grid row's channel as its cells read it.
struct GridChannel {
    rv40data::IRv40Amplifier* amplifier = nullptr; // the channel item's counted amplifier
    int channel = 0;                               // 1 ... 16
    int state = kAmpOnline;                        // the amplifier item's state
    QString ownerName; // the port item's name, or the data file's for a data set

    bool IsOffline() const { return state == kAmpOffline; }
    bool IsDataSet() const { return state == kAmpDataSet; }
};

// The text of a cell. A value the device model cannot give raises its ComError; a channel
// without an aux filter parameter gives an empty aux filter cell.
QString GetCellText(const GridChannel& row, int code);

// "Voltage" for a voltage supply; for a current supply "Lumivo", or the identified
// transducer's type number.
QString SupplyText(const GridChannel& row);

// The "Channel" cell's image: offline, disabled (mode "MODE_DI"), overloaded, a data set's
// channel or a plain channel. Raises the model's ComError.
int ChannelImage(const GridChannel& row, int overload);
// The image of channel 16's "Amp" cell: tacho output on or off.
int TachoImage(const GridChannel& row);
// The first row's "Amp" image and the "Channel" image a row gets when it is inserted.
int FirstRowImage(int ampState);
int InsertedChannelImage(int ampState);

// The editor of a cell: kEditNone, kEditText, kEditList; any other value opens no editor.
// The identified transducer's sensitivity, units and serial are not edited; a channel
// without an aux filter parameter has no aux filter editor.
int GetColumnEditKind(int code, const GridChannel& row);

// The units the "Units" drop-down offers, in order (the last one empty).
const std::vector<QString>& UnitsList();

// The drop-down choices of a column: the parameter's range, or the units list, as a new
// array with lower bound 1 (the caller owns it); null for the other columns and where the
// model has no parameter.
SAFEARRAY* GetColumnRange(const GridChannel& row, int code);

// The choices of a drop-down cell: the parameter's range (or the units list), none when the
// column offers none. The choices open on the current value's entry; an entry reads as the
// model's display text (translate), and a choice commits the element's own text.
using TranslateIdFn = std::function<QString(const VARIANT& id)>;
std::unique_ptr<window_classes::VariantRangeChoices>
MakeColumnChoices(const GridChannel& row, int code, TranslateIdFn translate);
// How a range element reads in the drop-down. A boolean of the supply column reads as the
// supply its commit ("True" or "False") sets.
window_classes::VariantRangeChoices::Wording HovlekRangeWording(TranslateIdFn translate);

// A number with an optional SI prefix letter after it ("2.5 m", "2.5m", "10 µ"), in the C
// locale; none for a text that holds no number or a decimal comma.
std::optional<double> ParseEngineering(const QString& text);

// The outcome of a change: the failure's text, none when it succeeded or did nothing.
using ChangeFailure = std::optional<QString>;

// Writes an edited text into the column's parameter or transducer field.
ChangeFailure WriteColumn(const GridChannel& row, int code, const QString& text);
// Undoes the column's parameter. In the "Channel" column a changed mode is undone, and the
// multiplexer only when the mode is unchanged and the multiplexer is what changed: one undo
// never reverts two settings at once.
ChangeFailure UndoColumn(const GridChannel& row, int code);
// Copies the row's value of the column to every channel of its amplifier, in channel order;
// a failing write stops there.
ChangeFailure SetAllChannels(const GridChannel& row, int code,
                             int channelCount = kChannelsPerAmplifier);
// The multiplexer on the row's channel.
ChangeFailure SetMux(const GridChannel& row);
// Switches the tacho output over.
ChangeFailure ToggleTacho(const GridChannel& row);

// The entries of a cell's menu, in order.
struct CellMenuEntry {
    int command = 0;
    QString text;
    bool enabled = true;
};
std::vector<CellMenuEntry> MakeCellMenu(const GridChannel& row, int code, int cellState);
// Carries out a command of the cell menu.
ChangeFailure RunCellCommand(const GridChannel& row, int code, int command);

// The background of a cell state (window: the system window colour).
QColor CellBackground(int cellState, bool dataSet, const QColor& window);

// Colours of the drawn overload cell.
inline constexpr QColor kOverloadRed{250, 20, 80};
inline constexpr QColor kOverloadCyan{30, 200, 220};
inline constexpr QColor kOfflineGrey{128, 128, 128};

// "Signal", "Transd." or "TV/S" for the overload bits, empty for none.
QString OverloadText(int overload);
// The drawn "Overload" cell: the box red while overloaded, else cyan, the latch as a black
// corner, the overload's text.
void DrawOverloadCell(QPainter& painter, const QRect& cell, bool offline, int overload, int latch,
                      const QColor& window);
// Draws a text on one vertically centred line, shortened with "..." to width - 8 pixels;
// alignment 0 left, 2 centred, anything else right.
void DrawTextEllipsis(QPainter& painter, const QString& text, const QRect& rect, int width,
                      int alignment);
// The text DrawTextEllipsis draws.
QString EllipsisText(const QFontMetrics& metrics, const QString& text, int width);

} // namespace tq::second_setup_program
