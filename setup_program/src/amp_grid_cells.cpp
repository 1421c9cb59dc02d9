/*
 * Turns one channel row of the grid into display text, cell by cell. GetCellText picks the source
 * by column code, fetches the parameter through ParameterOf, reads it with ValueOf or Value2Of,
 * converts it to the type it needs, and then formats a number or has Translate look the keyword up
 * in the document's dictionary. Nothing is cached here, so each request reads the object model
 * again. Two columns do more than return text: the transducer type also sets the row's symbol
 * through UpdateTypeImage, and the resonance deviation also sets the cell's state.
 */
#include "setup_program/amp_grid_list_ctrl.h"

#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/format_engineering.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq::setup_program {
namespace {

// The length comes from the view, so the text is copied without relying on a terminator, and the
// result stays valid after the BSTR is freed.
QString TextOf(BSTR text) {
    const std::u16string_view view = BstrView(text);
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

// A number in fixed notation with the C locale's decimal point.
QString Fixed(double value, int decimals) {
    // Room for the longest case: the largest double has 309 digits before the point, so with sign,
    // point and the 4 decimals used below it needs 315 characters. If the conversion fails, the
    // cell stays empty.
    std::array<char, 400> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed, decimals);
    return error == std::errc{}
               ? QString::fromLatin1(digits.data(), static_cast<qsizetype>(end - digits.data()))
               : QString();
}

// Takes the getter as a member pointer, so one function serves the channel, transducer, amplifier
// and filter interfaces. The owner is dereferenced without a test and must be set.
template <class Owner>
ComPtr<IParameter> ParameterOf(const ComPtr<Owner>& owner,
                               HRESULT (Owner::*property)(IParameter**)) {
    ComPtr<IParameter> parameter;
    Check(owner, (owner.get()->*property)(parameter.put()));
    return parameter;
}

Variant ValueOf(const ComPtr<IParameter>& parameter) {
    Variant value;
    Check(parameter, parameter->get_Value(value.put()));
    return value;
}

// The second value of a parameter. The callers here use it as the unit keyword that belongs to the
// number in the first value.
Variant Value2Of(const ComPtr<IParameter>& parameter) {
    Variant value;
    Check(parameter, parameter->get_Value2(value.put()));
    return value;
}

// Converts into a fresh variant, leaving the source unchanged. A value that cannot take the
// requested type ends in ThrowIfFailed, not in a default value.
Variant Converted(const VARIANT& value, VARTYPE type) {
    Variant converted;
    ThrowIfFailed(VariantChangeType(converted.put(), &value, 0, type));
    return converted;
}

bool AsBool(const VARIANT& value) {
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE; comparing with 1 would miss it.
    return Converted(value, VT_BOOL).boolVal != VARIANT_FALSE;
}

double AsDouble(const VARIANT& value) {
    return Converted(value, VT_R8).dblVal;
}

float AsFloat(const VARIANT& value) {
    return Converted(value, VT_R4).fltVal;
}

QString AsText(const VARIANT& value) {
    // The converted variant lives until the end of this statement, long enough for TextOf to copy
    // its string.
    return TextOf(Converted(value, VT_BSTR).bstrVal);
}

QString YesNo(bool yes) {
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Returns the untranslated keyword, which FindChannelType needs; only the transducer type column
// translates it for display.
QString ChannelType(const CAmpChan& channel) {
    Bstr type;
    Check(channel.m_pChannel, channel.m_pChannel->get_Type(type.put()));
    return TextOf(type.get());
}

// Indexes from FindChannelType: C1 and C1_L. An unknown type (-1) fails this test and the
// charge-injection one, so those columns stay empty for it.
bool IsResonanceType(int type) {
    return type == 0 || type == 1;
}

// P1, P1_L, I1 and I1_L, by their index in FindChannelType.
bool IsChargeInjectionType(int type) {
    return type >= 2 && type <= 5;
}

// The high-pass settings that leave no low-pass choice.
bool HasNoLowPass(const QString& highPass) {
    return highPass == u"F_A_F" || highPass == u"F_I_F";
}

bool IsVoltageTransducer(const CAmpChan& channel) {
    return AsBool(ValueOf(ParameterOf(channel.m_pTransducer, &ITransducer::get_LumivoVoltage)));
}

} // namespace

// The order of the table is a contract: the two type tests above and UpdateTypeImage work on these
// indexes, and each _L type sits at the odd index right after its base type. The match is exact;
// any other keyword gives -1.
int FindChannelType(const QString& keyword) {
    static const std::array<QString, 8> kTypes{QStringLiteral("C1"),  QStringLiteral("C1_L"),
                                               QStringLiteral("P1"),  QStringLiteral("P1_L"),
                                               QStringLiteral("I1"),  QStringLiteral("I1_L"),
                                               QStringLiteral("CC1"), QStringLiteral("CC1_L")};
    for (std::size_t index = 0; index < kTypes.size(); ++index) {
        if (kTypes[index] == keyword)
            return static_cast<int>(index);
    }
    return -1;
}

// Without a document or a dictionary the keyword itself is shown.
QString CAmpGridListCtrl::Translate(const VARIANT& keyword) const {
    const Variant text = Converted(keyword, VT_BSTR);
    const CTQZelkaVRPDoc* doc = Document();
    if (doc == nullptr || !doc->m_pDictionary)
        return TextOf(text.bstrVal);
    Variant display;
    Check(doc->m_pDictionary, doc->m_pDictionary->Translate(text.bstrVal, display.put()));
    return AsText(display);
}

QString CAmpGridListCtrl::GetCellText(int row, int code) {
    CAmpChan* channel = ChannelAt(row);
    if (channel == nullptr)
        return QStringLiteral("NO DATA!");
    const CCondAmp& amplifier = AmplifierOf(*channel);
    const ComPtr<IChannel>& chan = channel->m_pChannel;
    const ComPtr<ITransducer>& transducer = channel->m_pTransducer;
    // A lambda, so that the extra call for the type is made only by the columns that depend on it.
    const auto typeIndex = [&] { return FindChannelType(ChannelType(*channel)); };

    switch (code) {
    case kColAmp: {
        LONG chainNumber = 0;
        LONG serial = 0;
        Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_DaisyChainNumber(&chainNumber));
        Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
        // An amplifier without a parent leaves this part empty: chain number 2 and serial 1045
        // then give " - 2 - 1045".
        const QString owner =
            amplifier.m_pParent != nullptr ? amplifier.m_pParent->m_strName : QString();
        return QStringLiteral("%1 - %2 - %3").arg(owner).arg(chainNumber).arg(serial);
    }
    case kColChannel:
        return QString::number(channel->m_nChannel);
    case kColPosition: {
        Bstr position;
        Check(transducer, transducer->get_Position(position.put()));
        return TextOf(position.get());
    }
    case kColTransducerType: {
        // The voltage setting takes precedence over the channel type, whose keyword is then not
        // read for the text.
        const QString text = IsVoltageTransducer(*channel)
                                 ? QStringLiteral("Voltage")
                                 : Translate(Variant(Bstr(ChannelType(*channel).toStdU16String())));
        UpdateTypeImage(row);
        return text;
    }
    case kColSensitivity:
        return window_classes::FormatEngineering(
            AsFloat(ValueOf(ParameterOf(transducer, &ITransducer::get_TransducerSensitivity))));
    case kColUnits:
        return Translate(
            Value2Of(ParameterOf(transducer, &ITransducer::get_TransducerSensitivity)));
    case kColSupplyVoltage:
        return Translate(ValueOf(ParameterOf(transducer, &ITransducer::get_Supply)));
    case kColCableLength:
        return QStringLiteral("%1 m").arg(
            Converted(ValueOf(ParameterOf(transducer, &ITransducer::get_CableLength)), VT_I4).lVal);
    case kColPolarity:
        // Read from the amplifier, not the channel, so all rows of one amplifier show the same
        // polarity.
        return Translate(
            ValueOf(ParameterOf(amplifier.m_pAmplifier, &IAmplifier::get_PolarisedSupply)));
    case kColInputFloating:
        return YesNo(AsBool(ValueOf(ParameterOf(transducer, &ITransducer::get_InputFloating))));
    case kColOutputFloating:
        return YesNo(AsBool(ValueOf(ParameterOf(chan, &IChannel::get_OutputFloating))));
    case kColApplicationCorrection:
        return Fixed(
            AsFloat(ValueOf(ParameterOf(transducer, &ITransducer::get_ApplicationCorrection))), 4);
    case kColHighPass:
        return Translate(ValueOf(ParameterOf(chan, &IChannel::get_LowerFrequencyLimit)));
    case kColLowPass: {
        const Variant highPass = ValueOf(ParameterOf(chan, &IChannel::get_LowerFrequencyLimit));
        // Compares the raw keyword; a translated text would not match.
        if (HasNoLowPass(AsText(highPass)))
            return {};
        return Translate(ValueOf(ParameterOf(chan, &IChannel::get_UpperFrequencyLimit)));
    }
    case kColAuxFilter:
        return Translate(ValueOf(ParameterOf(channel->m_pAuxFilter, &IAuxFilter::get_AuxFilter)));
    case kColOutputSensitivity: {
        const ComPtr<IParameter> sensitivity = ParameterOf(chan, &IChannel::get_OutputSensitivity);
        // Set in decibels, shown as the linear factor with its unit.
        const double decibels = AsDouble(ValueOf(sensitivity));
        // 20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1, followed directly by the translated
        // unit.
        return window_classes::FormatEngineering(std::pow(10.0, decibels / 20.0)) +
               Translate(Value2Of(sensitivity));
    }
    case kColTotalGain: {
        double gain = 0;
        Check(chan, chan->get_TotalGain(&gain));
        return Fixed(static_cast<float>(gain), 2) + QStringLiteral(" dB");
    }
    case kColTransducerMode: {
        Bstr mode;
        Check(transducer, transducer->get_TransducerMode(mode.put()));
        return Translate(Variant(mode));
    }
    case kColMrDeviation: {
        if (!IsResonanceType(typeIndex()))
            return {};
        double deviation = 0;
        Check(transducer, transducer->get_MRDeviation(&deviation));
        const CTQZelkaVRPDoc* doc = Document();
        // The limit is read at each request, so a changed one takes effect when the cell's text is
        // next asked for. Without a document it is 0, and any positive deviation is marked.
        const double limit = doc != nullptr ? doc->ResonanceTest().m_dMRTMaxDeviation : 0.0;
        // Only a deviation above the limit is marked: with a limit of 5.0, exactly 5.0 is still
        // PARAMETER_OK.
        channel->SetCellState(kColMrDeviation, deviation > limit ? PARAMETER_ERROR : PARAMETER_OK);
        return Fixed(deviation, 2) + QStringLiteral(" %");
    }
    case kColMrMeasured: {
        if (!IsResonanceType(typeIndex()))
            return {};
        double measured = 0;
        Check(transducer, transducer->get_MRMeasured(&measured));
        // Shown in kilohertz: 32500 becomes "32.50 kHz".
        return Fixed(measured / 1000.0, 2) + QStringLiteral(" kHz");
    }
    case kColMountedResonance:
        if (!IsResonanceType(typeIndex()))
            return {};
        return Fixed(AsDouble(
                         ValueOf(ParameterOf(transducer, &ITransducer::get_MRImpulseFrequency))) /
                         1000.0,
                     2) +
               QStringLiteral(" kHz");
    case kColChargeInjectionFrequency:
        if (!IsChargeInjectionType(typeIndex()))
            return {};
        return Translate(
            ValueOf(ParameterOf(transducer, &ITransducer::get_ChargeInjectionFrequency)));
    case kColChargeInjectionCalibration:
        if (!IsChargeInjectionType(typeIndex()))
            return {};
        return Translate(
            ValueOf(ParameterOf(transducer, &ITransducer::get_ChargeInjectionCalibrate)));
    default: // the drawn cells, and codes outside the catalogue
        return {};
    }
}

// Does nothing when the grid has no transducer type column, the row has no channel or the type is
// unknown; the cell then keeps the image it had.
void CAmpGridListCtrl::UpdateTypeImage(int row) {
    const int column = FindCodeColumn(kColTransducerType);
    CAmpChan* channel = ChannelAt(row);
    if (column < 0 || channel == nullptr)
        return;
    const int type = FindChannelType(ChannelType(*channel));
    if (type < 0)
        return;
    const bool dataSet = AmplifierOf(*channel).m_nKind == ITEM_DATA_SET;
    const bool firstOrThird = channel->m_nChannel == 1 || channel->m_nChannel == 3;
    // Yellow symbols from 12, the same in green from 18 for the types ending in _L, grey from 30.
    int image = 0;
    switch (type) {
    case 0:
    case 1:
        image = 12;
        break;
    case 2:
    case 3:
        image = 13;
        break;
    case 4:
    case 5:
        // For I1 and I1_L the symbol also depends on the channel number: 14 for channels 1 and 3,
        // otherwise 15.
        image = firstOrThird ? 14 : 15;
        break;
    default:
        image = IsVoltageTransducer(*channel) ? 17 : 16;
        break;
    }
    // The data set test comes first, so grey symbols do not tell _L types apart. Type 5 (I1_L) on
    // channel 2 starts at 15 and becomes 21 on an amplifier, but 33 in a data set, the same as
    // type 4 there.
    if (dataSet)
        image += 18;
    else if (type % 2 == 1)
        image += 6;
    // Takes the position found by FindCodeColumn, not the column code.
    SetSubItemImage(row, column, image);
}

} // namespace tq::setup_program
