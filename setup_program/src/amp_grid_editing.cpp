// Editing in the amplifier grid: which parameter a column writes, the editors a cell opens,
// writing the edited text, the undo menu and the limits on moving and narrowing columns.

#include "setup_program/amp_grid_list_ctrl.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/dialog_service.h"
#include "window_classes/variant_range_choices.h"

#include "com/bstr.h"
#include "com/safearray.h"
#include "com/variant.h"

#include <QMenu>

#include <utility>

namespace tq::setup_program {
namespace {

namespace zelka = setup_program::zelka;

template <class Owner>
ComPtr<IParameter> ParameterOf(const ComPtr<Owner>& owner,
                               HRESULT (Owner::*property)(IParameter**)) {
    // A missing owner and a getter that succeeds but yields no object both end as E_POINTER, so
    // callers can use the returned parameter without testing it.
    if (!owner)
        throw ComError(E_POINTER);
    ComPtr<IParameter> parameter;
    Check(owner, (owner.get()->*property)(parameter.put()));
    if (!parameter)
        throw ComError(E_POINTER);
    return parameter;
}

// Whether the edited text goes to the parameter's value or to its second value (the unit).
enum class Slot { Value, Value2 };

// Ties a column code to the function that fetches its parameter and to the slot the text goes
// into. Choices, writing and undo all look columns up through this one type, so they cannot
// disagree about which parameter a column stands for.
struct ColumnParameter {
    int code;
    ComPtr<IParameter> (*get)(const CAmpChan& channel);
    Slot slot;
};

// The getter is a template argument, not a captured value, so each instance is a plain function
// whose address fits ColumnParameter::get in a constexpr table.
template <auto Property>
ComPtr<IParameter> OfTransducer(const CAmpChan& c) {
    return ParameterOf(c.m_pTransducer, Property);
}
template <auto Property>
ComPtr<IParameter> OfChannel(const CAmpChan& c) {
    return ParameterOf(c.m_pChannel, Property);
}
template <auto Property>
ComPtr<IParameter> OfAuxFilter(const CAmpChan& c) {
    return ParameterOf(c.m_pAuxFilter, Property);
}
template <auto Property>
ComPtr<IParameter> OfAmplifier(const CAmpChan& c) {
    // This parameter belongs to the amplifier, so an edit made in one channel's row changes it for
    // the amplifier's other channels too.
    return ParameterOf(AmplifierOf(c).m_pAmplifier, Property);
}

// Every column that writes a parameter, and so offers "Undo". The position (code 2) is a text
// property of the transducer, written apart and never undone.
constexpr ColumnParameter kColumnParameters[] = {
    {kColTransducerType, &OfTransducer<&ITransducer::get_LumivoVoltage>, Slot::Value},
    {kColSensitivity, &OfTransducer<&ITransducer::get_TransducerSensitivity>, Slot::Value},
    {kColUnits, &OfTransducer<&ITransducer::get_TransducerSensitivity>, Slot::Value2},
    {kColSupplyVoltage, &OfTransducer<&ITransducer::get_Supply>, Slot::Value},
    {kColCableLength, &OfTransducer<&ITransducer::get_CableLength>, Slot::Value},
    {kColPolarity, &OfAmplifier<&IAmplifier::get_PolarisedSupply>, Slot::Value},
    {kColInputFloating, &OfTransducer<&ITransducer::get_InputFloating>, Slot::Value},
    {kColOutputFloating, &OfChannel<&IChannel::get_OutputFloating>, Slot::Value},
    {kColApplicationCorrection, &OfTransducer<&ITransducer::get_ApplicationCorrection>,
     Slot::Value},
    {kColHighPass, &OfChannel<&IChannel::get_LowerFrequencyLimit>, Slot::Value},
    {kColLowPass, &OfChannel<&IChannel::get_UpperFrequencyLimit>, Slot::Value},
    {kColAuxFilter, &OfAuxFilter<&IAuxFilter::get_AuxFilter>, Slot::Value},
    {kColOutputSensitivity, &OfChannel<&IChannel::get_OutputSensitivity>, Slot::Value},
    {kColMountedResonance, &OfTransducer<&ITransducer::get_MRImpulseFrequency>, Slot::Value},
    {kColChargeInjectionFrequency, &OfTransducer<&ITransducer::get_ChargeInjectionFrequency>,
     Slot::Value},
    {kColChargeInjectionCalibration, &OfTransducer<&ITransducer::get_ChargeInjectionCalibrate>,
     Slot::Value},
};

// Returns null for a column that writes no parameter, including the position. The pointer refers
// to the static table and stays valid.
const ColumnParameter* FindColumnParameter(int code) {
    for (const ColumnParameter& entry : kColumnParameters) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

Variant CurrentValue(const ColumnParameter& entry, const ComPtr<IParameter>& parameter) {
    Variant value;
    // Sensitivity and units fetch the same parameter object; the slot alone decides whether the
    // number or its unit is read.
    Check(parameter, entry.slot == Slot::Value2 ? parameter->get_Value2(value.put())
                                                : parameter->get_Value(value.put()));
    return value;
}

// The high-pass settings that leave no low-pass choice.
bool HasNoLowPass(const CAmpChan& channel) {
    Variant value;
    const ComPtr<IParameter> highPass = OfChannel<&IChannel::get_LowerFrequencyLimit>(channel);
    Check(highPass, highPass->get_Value(value.put()));
    const QString keyword = window_classes::VariantText(value);
    return keyword == u"F_A_F" || keyword == u"F_I_F";
}

bool IsInterval(SAFEARRAY* range) {
    // A lower bound of 0 marks an interval. Starting from 1, and testing the call's result as
    // well, makes an array whose bound cannot be read count as a list.
    LONG lower = 1;
    return SUCCEEDED(SafeArrayGetLBound(range, 1, &lower)) && lower == 0;
}

// Frees a range on every way out of a function, including a ComError thrown after the range was
// fetched.
struct RangeDeleter {
    void operator()(SAFEARRAY* range) const { SafeArrayDestroy(range); }
};
using OwnedRange = std::unique_ptr<SAFEARRAY, RangeDeleter>;

} // namespace

// -- Column map and choices ------------------------------------------------------------------

bool CAmpGridListCtrl::HasColumnParameter(int code) {
    return FindColumnParameter(code) != nullptr;
}

// Returns null when there is no channel, the column writes no parameter, or the high-pass setting
// rules out a low-pass choice. Otherwise the array belongs to the caller, which must destroy it. A
// failing parameter call throws.
SAFEARRAY* CAmpGridListCtrl::GetColumnRange(int row, int code) {
    CAmpChan* channel = ChannelAt(row);
    const ColumnParameter* entry = FindColumnParameter(code);
    if (channel == nullptr || entry == nullptr)
        return nullptr;
    // With a high-pass value of F_A_F, for example, the low-pass column gets no range, and
    // ChooseCellEditor then offers no editor for the cell.
    if (code == kColLowPass && HasNoLowPass(*channel))
        return nullptr;
    const ComPtr<IParameter> parameter = entry->get(*channel);
    SAFEARRAY* range = nullptr;
    Check(parameter, entry->slot == Slot::Value2 ? parameter->get_Range2(&range)
                                                 : parameter->get_Range(&range));
    return range;
}

// -- Beginning and ending an edit ------------------------------------------------------------

program_core::AmpGridCtrl::CellEditor CAmpGridListCtrl::ChooseCellEditor(int row, int code) {
    CAmpChan* channel = ChannelAt(row);
    // Returned as it stands, this means that the cell opens no editor. That is the result for rows
    // without a channel, for offline amplifiers and for columns of any other edit kind.
    CellEditor editor;
    if (channel == nullptr || AmplifierOf(*channel).m_nKind == ITEM_OFFLINE)
        return editor;
    switch (zelka::GetColumnEditKind(code)) {
    case zelka::kEditText:
        editor.text = true;
        break;
    case zelka::kEditList: {
        OwnedRange range(GetColumnRange(row, code));
        if (!range)
            break;
        // A range given as an interval holds only its bounds: the value is typed.
        if (IsInterval(range.get())) {
            editor.text = true;
            break;
        }
        // The lookup cannot give null here, since GetColumnRange returns a range only for a code
        // in the table.
        const ColumnParameter& entry = *FindColumnParameter(code);
        // The current value is read while the range still has its owner: if the read throws, the
        // array is freed. Only afterwards is it released to the choices object.
        const Variant current = CurrentValue(entry, entry.get(*channel));
        auto choices = std::make_unique<window_classes::VariantRangeChoices>(
            range.release(), window_classes::ZelkaRangeWording([this](const QString& keyword) {
                const std::u16string text = keyword.toStdU16String();
                return Translate(Variant(std::u16string_view(text)));
            }));
        choices->SetCurrentValue(current);
        editor.choices = std::move(choices);
        break;
    }
    default:
        break;
    }
    return editor;
}

// Writes the finished text into the model and then refreshes the cell. A cancelled edit arrives
// without text and changes nothing, though TakeEditTarget is still called for it.
void CAmpGridListCtrl::OnEndLabelEdit(int row, int column, const std::optional<QString>& text) {
    // The editor was opened for one channel's column; if the cell under it no longer holds
    // them, the text belongs nowhere.
    if (!TakeEditTarget(row, column) || !text)
        return;
    CAmpChan* channel = ChannelAt(row);
    const int code = GetColumnCode(column);
    CCondAmp& amplifier = AmplifierOf(*channel);

    try {
        WriteColumn(*channel, code, *text);
    } catch (const ComError& error) {
        // The error stops here, so the steps below run after a refused write as well.
        ShowFailure(QString::fromStdString(ResultText(error.hr())));
    }
    // A data set's objects send no change events, and the position never does: the other
    // grids learn of the change from the document.
    if (amplifier.m_nKind == ITEM_DATA_SET || code == kColPosition) {
        // The column must be stored before the views are told, because their handling of
        // HINT_PARAMETER reads m_nLastColumn to find the cell. The sender is null since the grid
        // views ignore this hint when it names one.
        channel->m_nLastColumn = code;
        if (window_classes::CDocument* document = View().GetDocument())
            document->UpdateAllViews(nullptr, HINT_PARAMETER, channel);
    }
    // Also reached when the write failed, so the cell goes back to the model's value instead of
    // keeping the refused text.
    ShowModelValue(row, column, channel);
}

// Sends the text as a string whatever the column holds; turning it into a number or keyword is
// left to the parameter. A code that is not in the table is ignored, and failures leave as
// ComError for OnEndLabelEdit to show.
void CAmpGridListCtrl::WriteColumn(CAmpChan& channel, int code, const QString& text) {
    if (code == kColPosition) {
        if (!channel.m_pTransducer)
            throw ComError(E_POINTER);
        Check(channel.m_pTransducer,
              channel.m_pTransducer->put_Position(Bstr(text.toStdU16String()).get()));
        return;
    }
    const ColumnParameter* entry = FindColumnParameter(code);
    if (entry == nullptr)
        return;
    const ComPtr<IParameter> parameter = entry->get(channel);
    const std::u16string utf16 = text.toStdU16String();
    const Variant value{std::u16string_view(utf16)};
    Check(parameter,
          entry->slot == Slot::Value2 ? parameter->put_Value2(value) : parameter->put_Value(value));
}

// -- Undo ------------------------------------------------------------------------------------

bool CAmpGridListCtrl::CanUndo(int row, int column) const {
    const CAmpChan* channel = ChannelAt(row);
    const int code = GetColumnCode(column);
    if (channel == nullptr || !HasColumnParameter(code) ||
        AmplifierOf(*channel).m_nKind == ITEM_OFFLINE)
        return false;
    const int state = channel->GetCellState(code);
    // Undo is offered for a changed value or one in error. A value still being sent cannot be
    // undone from the menu, nor can anything on an offline amplifier.
    return state == PARAMETER_CHANGED || state == PARAMETER_ERROR;
}

std::unique_ptr<QMenu> CAmpGridListCtrl::MakeUndoMenu(int row, int column) {
    // The grid is the Qt parent and the caller holds the unique_ptr. A QMenu that is destroyed
    // removes itself from its parent, so the caller must let it go before the grid does.
    auto menu = std::make_unique<QMenu>(this);
    QAction* undo = menu->addAction(QStringLiteral("Undo"));
    // The action carries the command number that RunCellCommand compares with.
    undo->setData(ID_UNDO_CELL);
    undo->setEnabled(CanUndo(row, column));
    return menu;
}

void CAmpGridListCtrl::RunCellCommand(int row, int column, int command) {
    if (CAmpChan* channel = ChannelAt(row); channel != nullptr && command == ID_UNDO_CELL)
        UndoColumn(*channel, GetColumnCode(column));
}

// Checks only that the column has a parameter; the test of the cell's state is in CanUndo, which
// enables the menu entry.
void CAmpGridListCtrl::UndoColumn(CAmpChan& channel, int code) {
    const ColumnParameter* entry = FindColumnParameter(code);
    if (entry == nullptr)
        return;
    // The cell follows through the parameter's change event.
    try {
        const ComPtr<IParameter> parameter = entry->get(channel);
        Check(parameter, parameter->Undo());
    } catch (const ComError& error) {
        ShowFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace tq::setup_program
