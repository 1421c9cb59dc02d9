// Editing the second program's grid cells: which editor a cell opens and what it offers,
// writing an edit back, undo, "Set all channels", the multiplexer and the tacho output.

#include "second_setup_program/hovlek_grid_cells.h"

#include "hovlek_model_access.h"

#include "window_classes/format_engineering.h"

#include "com/array_elements.h"
#include "com/si_prefix.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tq::second_setup_program {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Runs a model change and turns a ComError into its text; no value means the change went through.
// Other exception types pass through to the caller.
template <class F>
ChangeFailure Reported(F&& change) {
    try {
        change();
        return std::nullopt;
    } catch (const ComError& error) {
        return QString::fromUtf8(error.what());
    }
}

// A parameter in the error state counts as pending too, so a refused change can still be undone. A
// missing parameter is never pending.
bool IsPending(const ComPtr<IParameter>& parameter) {
    if (!parameter)
        return false;
    rv40data::PARAMETER_STATE_T state = rv40data::PARAMETER_OK;
    Check(*parameter, parameter->get_State(&state));
    return state == rv40data::PARAMETER_CHANGED || state == rv40data::PARAMETER_ERROR;
}

// Writing to a missing parameter is a failure, while Undo below skips it: there is nothing to take
// back.
void PutValue(const ComPtr<IParameter>& parameter, const VARIANT& value) {
    if (!parameter)
        throw ComError(E_POINTER);
    Check(*parameter, parameter->put_Value(value));
}

void Undo(const ComPtr<IParameter>& parameter) {
    if (parameter)
        Check(*parameter, parameter->Undo());
}

Bstr BstrOf(const QString& text) {
    return Bstr(text.toStdU16String());
}

// The columns "Set all channels" copies: the parameters, and the position.
bool CopiesToAllChannels(int code) {
    return code == kColPosition || ChannelParameterCode(code);
}

} // namespace

// These codes must stay the same as the cases in ChannelParameterOf. A code listed only here would
// get a null parameter there, and a write to it would fail with E_POINTER.
bool ChannelParameterCode(int code) {
    return code == kColChannel || code == kColSupply || code == kColInputFloating ||
           code == kColHighPass || code == kColAuxFilter || code == kColGain;
}

// Reads a number with an optional SI prefix. " +2.5 m" loses its blank and plus sign, gives 2.5,
// and the "m" scales it to 0.0025. Only the first character after the number is looked at, and an
// unknown letter leaves the number as it stands.
std::optional<double> ParseEngineering(const QString& text) {
    const std::u16string s = text.toStdU16String();
    std::size_t at = 0;
    while (at < s.size() && IsBlank(s[at]))
        ++at;
    // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
    if (at < s.size() && s[at] == u'+')
        ++at;
    // The number's characters, in the C locale whatever the user's locale is.
    std::string number;
    for (std::size_t i = at; i < s.size() && s[i] < 0x80; ++i)
        number += static_cast<char>(s[i]);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // std::from_chars also accepts "nan" and "inf", which are no usable sensitivity.
    if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    at += static_cast<std::size_t>(end - number.data());
    // "2,5" would otherwise be taken as 2 with an unknown prefix.
    if (at < s.size() && s[at] == u',')
        return std::nullopt;
    while (at < s.size() && IsBlank(s[at]))
        ++at;
    return at < s.size() ? value * com::SiPrefixFactor(s[at]) : value;
}

// Asks the model as well as the code: a transducer type other than 0 locks sensitivity, units and
// serial. The model calls may throw ComError, which is not caught here.
int GetColumnEditKind(int code, const GridChannel& row) {
    switch (code) {
    case kColAmp:
    case kColOverload:
        return kEditNone;
    case kColPosition:
    case kColCableLength:
    case kColApplicationCorrection:
        return kEditText;
    case kColSensitivity:
    case kColSerial:
        return TransducerTypeOf(row) == 0 ? kEditText : kEditNone;
    case kColUnits:
        return TransducerTypeOf(row) == 0 ? kEditList : kEditNone;
    case kColAuxFilter:
        return ChannelParameterOf(row, code) ? kEditList : kEditNone;
    case kColChannel:
    case kColSupply:
    case kColSupplyVoltage:
    case kColPolarity:
    case kColInputFloating:
    case kColOutputFloating:
    case kColHighPass:
    case kColLowPass:
    case kColGain:
        return kEditList;
    default: // the peak level meter and codes outside the catalogue open no editor
        return code;
    }
}

// The order is the order of the drop-down, and GetColumnRange copies it unchanged: "V/g" is entry
// 4 counted from 0.
const std::vector<QString>& UnitsList() {
    static const std::vector<QString> units{QStringLiteral("C/ms^-2"),
                                            QStringLiteral("C/g"),
                                            QStringLiteral("C/N"),
                                            QStringLiteral("V/ms^-2"),
                                            QStringLiteral("V/g"),
                                            QStringLiteral("V/Pa"),
                                            QStringLiteral("V/Unit"),
                                            QStringLiteral("V/V"),
                                            QStringLiteral("C/Pa"),
                                            QStringLiteral("C/Unit"),
                                            QString()};
    return units;
}

// The returned function keeps its own copy of the translator. It decides only what an entry reads
// like; the value that is committed comes from the range element.
window_classes::VariantRangeChoices::Wording HovlekRangeWording(TranslateIdFn translate) {
    return [translate = std::move(translate)](const VARIANT& element, int code) -> QString {
        switch (element.vt) {
        case VT_R8:
            // The element is a level in dB and is shown as a factor: 20.0 gives 10^(20/20) = 10.
            return window_classes::FormatEngineering(std::pow(10.0, element.dblVal / 20.0));
        case VT_BSTR:
            if (code == kColSupply)
                return ValueTextOf(element) == u"O" ? QStringLiteral("Lumivo")
                                                    : QStringLiteral("Voltage");
            // Without a translator the list shows the model's own codes.
            return translate ? translate(element) : ValueTextOf(element);
        case VT_BOOL:
            // True commits "True", which the model stores as the current supply "O": the
            // entry reads as the supply it sets.
            if (code == kColSupply)
                return element.boolVal != VARIANT_FALSE ? QStringLiteral("Lumivo")
                                                        : QStringLiteral("Voltage");
            return element.boolVal != VARIANT_FALSE ? QStringLiteral("Yes") : QStringLiteral("No");
        default:
            return {};
        }
    };
}

// The caller owns the returned array and must destroy it. Null means the column has no choices,
// either because of its code or because the model has no such parameter for this channel.
SAFEARRAY* GetColumnRange(const GridChannel& row, int code) {
    if (code == kColUnits) {
        std::vector<std::u16string> units;
        for (const QString& unit : UnitsList())
            units.push_back(unit.toStdU16String());
        return tq::com::TextArray(1, units);
    }
    if (!ChannelParameterCode(code))
        return nullptr;
    const ComPtr<IParameter> parameter = ChannelParameterOf(row, code);
    if (!parameter)
        return nullptr;
    SAFEARRAY* range = nullptr;
    Check(*parameter, parameter->get_Range(&range));
    return range;
}

std::unique_ptr<window_classes::VariantRangeChoices>
MakeColumnChoices(const GridChannel& row, int code, TranslateIdFn translate) {
    SAFEARRAY* range = GetColumnRange(row, code);
    if (range == nullptr)
        return nullptr;
    // The choices own the range from here on.
    auto choices = std::make_unique<window_classes::VariantRangeChoices>(
        range, HovlekRangeWording(std::move(translate)));
    // With nothing to choose there is no drop-down; leaving here drops the choices and the range
    // with them.
    if (choices->EntryTexts(code).isEmpty())
        return nullptr;
    // The units are a plain property of the amplifier, not a parameter object, so their current
    // value is read separately.
    if (code == kColUnits) {
        Bstr text;
        IRv40Amplifier& amplifier = AmplifierOf(row);
        Check(amplifier, amplifier.get_TransducerSensitivityUnits(row.channel, text.put()));
        choices->SetCurrentValue(Variant(text));
    } else {
        choices->SetCurrentValue(ValueOf(ChannelParameterOf(row, code)));
    }
    return choices;
}

// Columns the model offers no setter for, such as the cable length, fall through the switch and
// report success without writing.
ChangeFailure WriteColumn(const GridChannel& row, int code, const QString& text) {
    // Tested before the amplifier is touched, so a bad text changes nothing. It also guarantees
    // that the second parse in the switch has a value to dereference.
    if (code == kColSensitivity && !ParseEngineering(text))
        return QStringLiteral("'%1' is not a number. Enter a sensitivity such as 10.5 m.")
            .arg(text);
    return Reported([&] {
        IRv40Amplifier& amplifier = AmplifierOf(row);
        const LONG ch = row.channel;
        switch (code) {
        case kColPosition:
            Check(amplifier, amplifier.put_Position(ch, BstrOf(text).get()));
            break;
        case kColSerial:
            Check(amplifier, amplifier.put_TransducerSerial(ch, BstrOf(text).get()));
            break;
        case kColUnits:
            Check(amplifier, amplifier.put_TransducerSensitivityUnits(ch, BstrOf(text).get()));
            break;
        case kColSensitivity:
            Check(amplifier, amplifier.put_TransducerSensitivity(ch, *ParseEngineering(text)));
            break;
        default:
            // The model turns the code or number text, "True" and "False" into its value.
            if (ChannelParameterCode(code))
                PutValue(ChannelParameterOf(row, code), Variant(BstrOf(text)));
            break;
        }
    });
}

// Takes back at most one parameter per call. Columns without a parameter object, such as the
// position, have nothing to undo and report success.
ChangeFailure UndoColumn(const GridChannel& row, int code) {
    return Reported([&] {
        if (code == kColAmp) {
            // The tacho belongs to the whole amplifier and is handled in the row of its last
            // channel only.
            if (row.channel == kChannelsPerAmplifier)
                Undo(TachoOf(row));
            return;
        }
        if (code == kColChannel) {
            // This column stands for two parameters. If both are pending, the first undo takes
            // back the mode and a second one the multiplexer; the return after Undo keeps them
            // apart.
            const ComPtr<IParameter> mode = ChannelParameterOf(row, code);
            if (IsPending(mode)) {
                Undo(mode);
                return;
            }
            const ComPtr<IParameter> mux = MuxOf(row);
            if (IsPending(mux))
                Undo(mux);
            return;
        }
        if (ChannelParameterCode(code))
            Undo(ChannelParameterOf(row, code));
    });
}

// Writes the row's value to channels 1 to channelCount, its own included. The first refusal ends
// the loop and its text is returned, while the channels before it keep the new value: refused at
// 5, channels 1 to 4 are changed.
ChangeFailure SetAllChannels(const GridChannel& row, int code, int channelCount) {
    if (!CopiesToAllChannels(code))
        return std::nullopt;
    return Reported([&] {
        IRv40Amplifier& amplifier = AmplifierOf(row);
        if (code == kColPosition) {
            // Read once before the loop, which also writes to the channel the text comes from.
            Bstr position;
            Check(amplifier, amplifier.get_Position(row.channel, position.put()));
            for (LONG ch = 1; ch <= channelCount; ++ch)
                Check(amplifier, amplifier.put_Position(ch, position.get()));
            return;
        }
        const Variant value = ValueOf(ChannelParameterOf(row, code));
        for (int ch = 1; ch <= channelCount; ++ch) {
            // A copy of the row with another channel number is enough to reach that channel's
            // parameter on the same amplifier.
            GridChannel target = row;
            target.channel = ch;
            PutValue(ChannelParameterOf(target, code), value);
        }
    });
}

ChangeFailure SetMux(const GridChannel& row) {
    return Reported([&] { PutValue(MuxOf(row), Variant(static_cast<std::int32_t>(row.channel))); });
}

ChangeFailure ToggleTacho(const GridChannel& row) {
    return Reported([&] {
        const ComPtr<IParameter> tacho = TachoOf(row);
        // The model reads "O" for on, but the opposite state is written as a boolean, not as a
        // code.
        const bool on = ValueTextOf(ValueOf(tacho)) == u"O";
        PutValue(tacho, Variant(!on));
    });
}

// Builds the menu from the live model state, so it may throw ComError. Entries that cannot run now
// stay visible but greyed, and an offline amplifier greys them all. Cell states 1 and 3 allow an
// undo; state 3 blocks "Set all channels".
std::vector<CellMenuEntry> MakeCellMenu(const GridChannel& row, int code, int cellState) {
    const bool offline = row.IsOffline();
    std::vector<CellMenuEntry> entries;
    entries.push_back(
        {ID_UNDO_CELL, QStringLiteral("Undo"), !offline && (cellState == 1 || cellState == 3)});
    const bool setAllColumn = code == kColAmp || code == kColChannel || code == kColSupply ||
                              (code >= kColSupplyVoltage && code != kColSerial);
    // The editor kind also hides the entry where the model has no parameter, as for an aux filter
    // column without an aux filter.
    if (setAllColumn && GetColumnEditKind(code, row) != kEditNone)
        entries.push_back(
            {ID_SET_ALL_CHANNELS, QStringLiteral("Set all channels"), cellState != 3 && !offline});
    if (code == kColAmp && row.channel == kChannelsPerAmplifier) {
        const bool on = ValueTextOf(ValueOf(TachoOf(row))) == u"O";
        entries.push_back({ID_TACHO,
                           on ? QStringLiteral("Disable Tacho") : QStringLiteral("Enable Tacho"),
                           !offline});
    }
    // MuxChannel gives 0 when the multiplexer is off, which matches no row, so the entry then
    // appears on every channel.
    if (code == kColChannel && MuxChannel(row) != row.channel)
        entries.push_back({ID_SET_MUX, QStringLiteral("Set MUX"), !offline});
    return entries;
}

// Returns the failure text of the change it ran. An unknown command does nothing and looks like a
// success.
ChangeFailure RunCellCommand(const GridChannel& row, int code, int command) {
    switch (command) {
    case ID_UNDO_CELL:
        return UndoColumn(row, code);
    case ID_SET_MUX:
        return SetMux(row);
    case ID_TACHO:
        return ToggleTacho(row);
    case ID_SET_ALL_CHANNELS:
        return SetAllChannels(row, code);
    default:
        return std::nullopt;
    }
}

} // namespace tq::second_setup_program
