/*
 * Reads a channel's values from the device model and turns them into cell texts, image numbers and
 * background colours. Settings go through a parameter object, whose raw value decides between
 * cases and whose display text is shown otherwise; identity and transducer data come from the
 * amplifier's own getters, with each result passed to Check. Nothing is stored between calls, so a
 * cell shows what the model says at that moment. The functions for inserted rows and backgrounds
 * need no model, just a state number.
 */
#include "second_setup_program/hovlek_grid_cells.h"

#include "hovlek_model_access.h"

#include "window_classes/format_engineering.h"

#include <cmath>

namespace tq::second_setup_program {

QString SupplyText(const GridChannel& row) {
    const ComPtr<IParameter> supply = ChannelParameterOf(row, kColSupply);
    // The raw value is compared, not the display text, so the choice does not depend on how the
    // model words it.
    const QString value = ValueTextOf(ValueOf(supply));
    if (value == u"OF")
        return QStringLiteral("Voltage");
    if (value == u"O") {
        // Type 0 means no transducer has been identified and gives the fixed word; any other
        // number is the text itself, so 1234 reads as "1234". The type is queried for a current
        // supply alone.
        const LONG type = TransducerTypeOf(row);
        return type == 0 ? QStringLiteral("Lumivo") : QString::number(type);
    }
    return DisplayTextOf(supply);
}

QString GetCellText(const GridChannel& row, int code) {
    IRv40Amplifier& amplifier = AmplifierOf(row);
    const LONG ch = row.channel;
    switch (code) {
    case kColAmp: {
        // With the owner "Port", place 2 in the chain and serial 5001 the cell reads "Port - 2 -
        // 5001". A failure of either getter raises before any text is built.
        LONG number = 0;
        LONG serial = 0;
        Check(amplifier, amplifier.get_NumberInDaisyChain(&number));
        Check(amplifier, amplifier.get_Serial(&serial));
        return QStringLiteral("%1 - %2 - %3").arg(row.ownerName).arg(number).arg(serial);
    }
    case kColChannel: {
        // The number is padded to two places so that the column lines up: channel 3 with the
        // multiplexer gives " 3  MUX", channel 12 without it "12" followed by two spaces.
        const bool mux = MuxChannel(row) == row.channel;
        return QStringLiteral("%1  %2")
            .arg(row.channel, 2)
            .arg(mux ? QStringLiteral("MUX") : QString());
    }
    case kColPosition: {
        Bstr position;
        Check(amplifier, amplifier.get_Position(ch, position.put()));
        return TextOf(position.get());
    }
    case kColSupply:
        return SupplyText(row);
    case kColSensitivity: {
        double sensitivity = 0.0;
        Check(amplifier, amplifier.get_TransducerSensitivity(ch, &sensitivity));
        // Zero stands for a sensitivity that is not set, so the cell stays empty instead of
        // showing a number.
        return sensitivity == 0.0 ? QString() : window_classes::FormatEngineering(sensitivity);
    }
    case kColUnits: {
        Bstr units;
        Check(amplifier, amplifier.get_TransducerSensitivityUnits(ch, units.put()));
        return TextOf(units.get());
    }
    // Any value other than "O" reads as "No".
    case kColInputFloating:
        return ValueTextOf(ValueOf(ChannelParameterOf(row, code))) == u"O" ? QStringLiteral("Yes")
                                                                           : QStringLiteral("No");
    case kColHighPass:
    case kColGain:
        return DisplayTextOf(ChannelParameterOf(row, code));
    case kColAuxFilter: {
        Bstr type;
        // The filter type is asked first: for "N_A_F_M" the cell is empty and the parameter is not
        // requested at all.
        Check(amplifier, amplifier.get_AuxFilterType(ch, type.put()));
        if (TextOf(type.get()) == u"N_A_F_M")
            return {};
        // A module the model has no aux filter parameter for shows nothing.
        const ComPtr<IParameter> filter = ChannelParameterOf(row, code);
        return filter ? DisplayTextOf(filter) : QString();
    }
    case kColSerial: {
        Bstr serial;
        Check(amplifier, amplifier.get_TransducerSerial(ch, serial.put()));
        return TextOf(serial.get());
    }
    default:
        // The low-pass filter: this model has none (the high-pass setting would read as a
        // low-pass one); the columns kept for the first program's layout; the drawn cells.
        return {};
    }
}

// The order of the tests is the priority. Offline comes first, so the model is not asked about
// such a channel, and disabled outranks overload: a disabled channel with overload bits set still
// shows as disabled.
int ChannelImage(const GridChannel& row, int overload) {
    if (row.IsOffline())
        return kImageChannelOffline;
    const ComPtr<IParameter> mode = ChannelParameterOf(row, kColChannel);
    if (ValueTextOf(ValueOf(mode)) == u"MODE_DI")
        return kImageChannelDisabled;
    if (overload != 0)
        return kImageChannelOverload;
    // A data set keeps its greyed channel (its overload is always clear).
    return row.IsDataSet() ? kImageChannelDataSet : kImageChannel;
}

// Any value other than "OF" counts as on.
int TachoImage(const GridChannel& row) {
    return ValueTextOf(ValueOf(TachoOf(row))) == u"OF" ? kImageTachoOff : kImageTachoOn;
}

// The default branch takes data sets together with any state outside the two named ones.
int FirstRowImage(int ampState) {
    switch (ampState) {
    case kAmpOnline:
        return kImageAmplifier;
    case kAmpOffline:
        return kImageAmplifierOffline;
    default:
        return kImageAmplifierDataSet;
    }
}

// Must sort the states as FirstRowImage does, or an amplifier and its channels would show
// different states.
int InsertedChannelImage(int ampState) {
    switch (ampState) {
    case kAmpOnline:
        return kImageChannel;
    case kAmpOffline:
        return kImageChannelOffline;
    default:
        return kImageChannelDataSet;
    }
}

// The data set flag matters for state 0 alone: grey for a data set, the window colour otherwise. A
// changed cell keeps its signal colour in both cases, for example yellow for states 1 and 4.
QColor CellBackground(int cellState, bool dataSet, const QColor& window) {
    switch (cellState) {
    case 0:
        return dataSet ? QColor(215, 215, 215) : window;
    case 1:
    case 4:
        return {255, 255, 0};
    case 2:
        return {0, 255, 0};
    case 3:
        return {255, 0, 0};
    case 5:
        return {255, 128, 128};
    case kCellStateOffline:
        return kOfflineGrey;
    case kCellStateDataSet:
        return {215, 215, 215};
    // A state outside 0 to 7 turns the cell black, which makes an unexpected number easy to see.
    default:
        return Qt::black;
    }
}

} // namespace tq::second_setup_program
