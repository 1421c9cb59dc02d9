/*
 * Connects the grid to the document: it supplies the channel data and pictures the grid needs and
 * turns the document's hints into updates of single cells or rows. The constructor stores the
 * source, then creates the grid that points to it. In OnUpdate the hint object picks the path, an
 * amplifier item for its whole block of rows or a channel item for one row, and the sender and
 * hint then decide what is refreshed. Inserting rows and refreshing transducer cells run inside
 * Reported, while OnUpdate swallows the model's errors.
 */
#include "second_setup_program/amp_grid_list_view.h"

#include "second_setup_program/zelka_vrp_doc.h"

#include "program_core/update_hints.h"

#include "com/bstr.h"

#include "com/com_error.h"

#include <QPainter>
#include <QPainterPath>

namespace tq::second_setup_program {
namespace {

using program_core::AmplifierItemBase;
using program_core::ChannelItemBase;

const QColor kOutline(40, 40, 40);

// Needs a running GUI application, as QPixmap does. The transparent fill is required because a new
// pixmap starts with undefined content, which would show around the drawing.
QPixmap Picture(const std::function<void(QPainter&)>& draw) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return picture;
}

// A round dial with its needle: the tacho output.
void Dial(QPainter& p, const QColor& face) {
    p.setPen(kOutline);
    p.setBrush(face);
    // The dial's centre is (8, 9), from 1.5 + 13/2 and 2.5 + 13/2. The needle starts there and the
    // hub sits on it, so all three must move together.
    p.drawEllipse(QRectF(1.5, 2.5, 13, 13));
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(8, 9), QPointF(12, 5));
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(8, 9), 1.2, 1.2);
}

} // namespace

// The position in this list fixes the image number: the first picture becomes 36 (kImageTachoOn),
// the second 37 and the third 38. Changing the order would show wrong images with no error.
std::vector<QPixmap> GridExtraImages() {
    return {
        Picture([](QPainter& p) { Dial(p, QColor(120, 210, 120)); }),
        Picture([](QPainter& p) {
            Dial(p, QColor(200, 200, 200));
            p.setPen(QPen(QColor(210, 20, 20), 2));
            p.drawLine(QPointF(2, 14), QPointF(14, 3));
        }),
        Picture([](QPainter& p) {
            // The channel ring greyed, with a bar across: switched off.
            p.setPen(QColor(120, 120, 120));
            p.setBrush(QColor(190, 190, 190));
            // Both circles are centred on (8, 8), with radii 5.5 and 2.5, which leaves a ring 3
            // pixels wide.
            p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            p.setBrush(QColor(245, 245, 245));
            p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(210, 20, 20));
            p.drawRect(QRectF(1, 7, 14, 2.5));
        }),
    };
}

// The item must be a CAmpChan with its amplifier set, as neither is tested. The result holds a
// plain pointer to the interface the channel item owns, so it must not be kept longer than that
// item. The amplifier's kind is passed on unchanged as the row's state, so the item kinds and the
// kAmp constants must keep the same values.
GridChannel ItemChannelSource::RowOf(const ChannelItemBase& item) const {
    const auto& channel = static_cast<const CAmpChan&>(item);
    const CCondAmp& amplifier = *channel.Amplifier();
    return {channel.m_pAmplifier.get(), channel.m_nChannel, amplifier.m_nKind,
            amplifier.m_pParent != nullptr ? amplifier.m_pParent->m_strName : QString()};
}

int ItemChannelSource::OverloadOf(const ChannelItemBase& channel) const {
    return static_cast<const CAmpChan&>(channel).GetOverload();
}

int ItemChannelSource::OverloadLatchOf(const ChannelItemBase& channel) const {
    return static_cast<const CAmpChan&>(channel).GetOverloadLatch();
}

QString ItemChannelSource::TranslateId(const VARIANT& id) const {
    // Asked for on every call and not stored, so a controller that comes or goes later is noticed.
    // A view without a document has none.
    const ComPtr<rv40data::IController> controller =
        document_ != nullptr ? document_->GetController() : nullptr;
    Bstr text;
    // Without the controller's text the value's own stands.
    if (!controller || FAILED(controller->TranslateID(id, text.put())))
        return window_classes::VariantText(id);
    // fromUtf16 copies the characters, so the result stays valid after the Bstr frees its string
    // on return.
    const std::u16string_view view = BstrView(text.get());
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

CAmpGridListView::CAmpGridListView(window_classes::CDocument* document,
                                   std::unique_ptr<GridChannelSource> source, QString gridName,
                                   int viewKind, QWidget* parent)
    : AmpGridView(document, GridLayout(), std::move(gridName), parent), source_(std::move(source)),
      viewKind_(viewKind) {
    // Created in the body because the grid takes a reference to the source, which must be in its
    // member by then. GetListCtrl casts the installed grid without a check, so it has to be a
    // CAmpGridListCtrl.
    InstallGrid(new CAmpGridListCtrl(this, AmpGridView::Columns(), *source_, document),
                GridExtraImages());
}

// Inserting rows reads the model for their cells, and Reported takes care of a ComError raised on
// the way. The default row of -1 is passed on to the grid.
void CAmpGridListView::InsertAmplifierRows(CCondAmp& amplifier, int row) {
    Reported([&] { GetListCtrl().InsertAmplifierRows(amplifier, row); });
}

bool CAmpGridListView::RemoveAmplifierRows(int firstRow) {
    return GetListCtrl().RemoveAmplifierRows(firstRow);
}

void CAmpGridListView::RebuildColumns() {
    AmpGridView::Columns().RebuildColumns(GetListCtrl());
}

void CAmpGridListView::OnRefreshTransducerColumns() {
    // Rereads three cells in each row from the device model, so one refresh can meet a failing
    // value; Reported handles it here.
    Reported([this] { GetListCtrl().RefreshTransducerColumns(); });
}

void CAmpGridListView::OnUpdate(window_classes::CView* sender, int hint,
                                window_classes::CObject* hintObject) {
    using namespace program_core;
    CAmpGridListCtrl& grid = GetListCtrl();
    // A value the device model cannot give leaves the cell as it was; the other views still
    // hear the hint.
    try {
        // An amplifier object ends in this branch whatever the hint, so the switch further down
        // sees channel hints alone.
        if (auto* amplifier = dynamic_cast<AmplifierItemBase*>(hintObject)) {
            // Only a state change sent without a sender matters here, and an amplifier that is not
            // shown has no first row to address.
            if (sender != nullptr || hint != HINT_AMPLIFIER_STATE || !amplifier->IsShown())
                return;
            const bool online = amplifier->m_nKind != ITEM_OFFLINE;
            grid.SetSubItemImage(amplifier->m_nFirstRow, 0,
                                 online ? kImageAmplifier : kImageAmplifierOffline);
            for (std::size_t k = 0; k < amplifier->ChannelCount(); ++k) {
                // A negative row marks a channel that is not in the grid at present, so its image
                // is left alone.
                const int row = amplifier->ChannelAt(k).m_nRow;
                if (row < 0)
                    continue;
                grid.UpdateChannelImage(row);
                // The state change affects the background of all the row's cells, so the new
                // channel image alone would not be enough.
                grid.InvalidateRow(row);
            }
            return;
        }
        auto* channel = dynamic_cast<ChannelItemBase*>(hintObject);
        if (channel == nullptr || channel->m_nRow < 0)
            return;
        const int row = channel->m_nRow;
        // A hint with a sender is dropped except after saving: the "Amp" text starts with the
        // owner's name, which for a data set is its file's name, so it is fetched again.
        if (sender != nullptr) {
            if (hint == HINT_FILE_SAVED)
                grid.RetextCell(row, kColAmp);
            return;
        }
        switch (hint) {
        // The new image also clears any text in the overload cell. The two cells are then
        // repainted, and the overload cell draws itself from the source's current bits and latch.
        case HINT_OVERLOAD:
            grid.UpdateChannelImage(row);
            grid.InvalidateCell(row, kColChannel);
            grid.InvalidateCell(row, kColOverload);
            break;
        case HINT_PEAK_LEVEL:
            grid.InvalidateCell(row, kColPeakLevel);
            break;
        case HINT_PARAMETER: {
            // The sender of the hint must have stored the column here first. A column this grid
            // does not show ends the update, so hints for the other view's columns cost nothing.
            const int code = channel->m_nLastColumn;
            if (grid.FindCodeColumn(code) < 0)
                return;
            grid.RetextCell(row, code);
            // The sensitivity and its units belong together, so a new sensitivity may bring
            // another unit with it.
            if (code == kColSensitivity)
                grid.RetextCell(row, kColUnits);
            break;
        }
        case HINT_ROW:
            grid.InvalidateRow(row);
            break;
        // Without a sender the "Amp" cell is repainted; fetching its text again is left to the
        // branch for hints with a sender.
        case HINT_FILE_SAVED:
            grid.InvalidateCell(row, kColAmp);
            break;
        default: // HINT_AMPLIFIER: the port tree refreshes the rows
            break;
        }
    } catch (const ComError&) {
    }
}

// The view gets a source of its own and owns it, while the document stays shared and must outlive
// the view.
CAmpSetupView::CAmpSetupView(CTQZelkaVRPDoc* document, QWidget* parent)
    : CAmpGridListView(document, std::make_unique<ItemChannelSource>(document),
                       QStringLiteral("AmpSetupGrid"), kAmpSetupView, parent) {}

// Grid name and view kind are all that set this view apart from the amplifier one; the name
// selects its columns in the shared layout.
CTranSetupView::CTranSetupView(CTQZelkaVRPDoc* document, QWidget* parent)
    : CAmpGridListView(document, std::make_unique<ItemChannelSource>(document),
                       QStringLiteral("TranSetupGrid"), kTranSetupView, parent) {}

} // namespace tq::second_setup_program
