// The "amplifier" element of a setup file: how an amplifier writes itself and is read back.

#include "amplifier.h"

#include "method_guard.h"
#include "parameter_tables.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "xml/attribute_readers.h"

#include <set>
#include <string>

namespace tq::rv40data {

namespace {

// Pairs a method's name with IID_IPersistXML, the form in which LoadFromXML and SaveToXML hand
// their identity to RunMethod.
MethodName Method(const char* source) {
    return {source, IID_IPersistXML};
}

constexpr std::string_view kAmplifierTag = "amplifier";
// The module a channel has until an "A_F" element names another, and the one module for which
// CheckElement refuses a filter text.
constexpr std::string_view kNoAuxModule = "N_A_F_M";

std::string Utf8(std::u16string_view text) {
    return Utf8FromUtf16(text);
}

std::string ChannelText(LONG ch) {
    return "channel " + std::to_string(ch);
}

// The channel number of a "channel" element, 1-16 (a repeated or missing one is the
// caller's to refuse).
LONG ChannelNumber(const tq::xml::XmlElement& channel) {
    // A missing attribute and a text that is no whole number both leave number empty, so they end
    // in the same error.
    const auto text = tq::xml::AttributeText(channel, "number");
    const auto number = text ? tq::xml::WholeNumber(*text) : std::nullopt;
    if (!number) {
        throw ModelError("A channel has no number");
    }
    // Callers index sixteen-entry arrays with the number minus one, so this check keeps that index
    // within 0 to 15. A channel "17" is refused here.
    if (*number < 1 || *number > AmplifierRv40::kChannels) {
        throw ModelError("Channel number " + *text + " is not one of 1 to 16");
    }
    return *number;
}

// The aux module an "A_F" element names; a text that names no module is refused.
std::u16string AuxModuleOf(const tq::xml::XmlElement& auxFilter, LONG ch) {
    // A missing type attribute becomes the empty text and goes through the same table lookup as a
    // written one, with no separate error for it.
    const std::string module = tq::xml::AttributeText(auxFilter, "type").value_or("");
    std::u16string wide = Utf16FromUtf8(module);
    if (!AuxFilterRow(wide)) {
        throw ModelError("Unknown aux module \"" + module + "\" on " + ChannelText(ch));
    }
    return wide;
}

// What must be known before an amplifier can be constructed, and what LoadFromXML compares with an
// existing one. The entry at index 0 of auxModules belongs to channel 1.
struct Structure {
    LONG serial = 0;
    int model = 0;
    std::array<std::u16string, AmplifierRv40::kChannels> auxModules;
};

// Everything an amplifier is built from, with every fault of the element found before any
// value is taken: the tag, the serial, the type, the channels' numbers (each once) and aux
// modules, no element other than "MUX", "T_O" and "channel", and no aux filter value on a
// channel that has no aux filter.
Structure CheckElement(const tq::xml::XmlElement& element) {
    if (element.TagName() != kAmplifierTag) {
        throw ModelError("Unexpected XML tag. Expecting <amplifier>");
    }
    Structure structure;
    const auto serialText = tq::xml::AttributeText(element, "serial");
    const auto serial = serialText ? tq::xml::WholeNumber(*serialText) : std::nullopt;
    if (!serial) {
        throw ModelError("An amplifier has no serial number");
    }
    structure.serial = *serial;
    const std::string type = tq::xml::AttributeText(element, "type").value_or("");
    // The error of ModelOfType is thrown again with the serial and the type text in front, so that
    // the message tells which amplifier of a file with several is meant.
    try {
        structure.model = ModelOfType(Utf16FromUtf8(type));
    } catch (const ModelError& e) {
        throw ModelError("Amplifier " + *serialText + " has the type \"" + type + "\". " +
                         e.what());
    }
    // Channels may be absent, or present without an "A_F" element. Filling all sixteen entries
    // first makes both cases count as having no module.
    structure.auxModules.fill(Utf16FromUtf8(kNoAuxModule));
    // Channels may come in any order and with gaps; only a repeated number is refused, since
    // insert reports false for a number already in the set.
    std::set<LONG> seen;
    for (const tq::xml::XmlElement& child : tq::xml::ChildElements(element)) {
        const std::string tag = child.TagName();
        if (tag == "MUX" || tag == "T_O") {
            continue;
        }
        if (tag != "channel") {
            throw ModelError("Unexpected XML tag. <" + tag + "> in amplifier " + *serialText);
        }
        const LONG ch = ChannelNumber(child);
        if (!seen.insert(ch).second) {
            throw ModelError("Channel " + std::to_string(ch) + " of amplifier " + *serialText +
                             " is there twice");
        }
        for (const tq::xml::XmlElement& item : tq::xml::ChildElements(child)) {
            // Other items of a channel pass here without a check. ReadXml later takes the names it
            // knows and ignores the rest.
            if (item.TagName() != "A_F") {
                continue;
            }
            std::u16string module = AuxModuleOf(item, ch);
            // A filter value needs a module to hold it: type "N_A_F_M" with any text is refused,
            // while the same type with an empty text passes, which is what WriteXml writes for a
            // channel without a filter parameter.
            if (module == Utf16FromUtf8(kNoAuxModule) && !item.Text().empty()) {
                throw ModelError("The aux filter \"" + item.Text() + "\" of " + ChannelText(ch) +
                                 " of amplifier " + *serialText + " has no aux filter module");
            }
            // Channel 1 goes to index 0. Should a channel hold more than one "A_F" element, the
            // module of the last one stays.
            structure.auxModules[static_cast<std::size_t>(ch - 1)] = std::move(module);
        }
    }
    return structure;
}

void Append(tq::xml::XmlElement& parent, const tq::xml::XmlElement& child) {
    ThrowIfFailed(parent.AppendChild(child));
}

// An element holding a value as text (an empty or null value as the empty text).
tq::xml::XmlElement TextElement(tq::xml::XmlDocument& document, std::string_view tag,
                                std::u16string_view text) {
    tq::xml::XmlElement element = document.CreateElement(tag);
    ThrowIfFailed(element.SetText(Utf8(text)));
    return element;
}

} // namespace

// Makes an offline copy of a source amplifier for a setup file. Serial, type and modules are read
// first because the constructor needs them; the parameters are then built from that structure, and
// only then are the source's values copied in. Any failing call throws, so the caller gets either
// a complete copy or none.
AmplifierRef AmplifierRv40::ForFile(AmplifierSink& sink, IUnknown* countedOwner,
                                    IRv40Amplifier& source) {
    LONG serial = 0;
    ThrowIfFailed(source.get_Serial(&serial));
    Bstr type;
    ThrowIfFailed(source.get_TypeNumber(type.put()));
    std::array<std::u16string, kChannels> auxModules;
    // The interface counts channels from 1 and the array from 0, hence the subtraction below.
    for (LONG ch = 1; ch <= kChannels; ++ch) {
        Bstr module;
        ThrowIfFailed(source.get_AuxModule(ch, module.put()));
        auxModules[static_cast<std::size_t>(ch - 1)] = std::u16string(BstrView(module.get()));
    }
    AmplifierRef amplifier(new AmplifierRv40(
        sink, countedOwner, 0, serial, ModelOfType(BstrView(type.get())), std::move(auxModules)));
    {
        std::lock_guard lock(amplifier->mutex_);
        amplifier->online_ = false;
        amplifier->sink_ = nullptr; // no events while the values come over
    }
    amplifier->BuildParameters();
    ThrowIfFailed(amplifier->CopySetupFromAmplifier(&source));
    {
        // From here on, changes to the copy reach its owner again. The sink goes back only after
        // the whole copy has succeeded.
        std::lock_guard lock(amplifier->mutex_);
        amplifier->sink_ = &sink;
    }
    return amplifier;
}

// Builds an offline amplifier from its element. CheckElement runs before the constructor, so a
// faulty structure creates no object, and BuildParameters must come before ReadXml, which writes
// through the parameters. Unlike in ForFile, the sink stays attached while the values are read.
AmplifierRef AmplifierRv40::FromXml(AmplifierSink& sink, IUnknown* countedOwner,
                                    const tq::xml::XmlElement& element) {
    Structure structure = CheckElement(element);
    AmplifierRef amplifier(new AmplifierRv40(sink, countedOwner, 0, structure.serial,
                                             structure.model, std::move(structure.auxModules)));
    {
        std::lock_guard lock(amplifier->mutex_);
        amplifier->online_ = false;
    }
    amplifier->BuildParameters();
    amplifier->ReadXml(element);
    return amplifier;
}

// Loads values into an amplifier that already exists, so its structure can't change: serial, model
// and all sixteen aux modules must match before ReadXml touches a value. An element that differs
// in the module of channel 3 alone is refused whole.
HRESULT AmplifierRv40::LoadFromXML(tq::xml::XmlElement* pElem) {
    if (AnyNull(pElem)) {
        return E_POINTER;
    }
    return RunMethod(Method("LoadFromXML"), [&] {
        const Structure structure = CheckElement(*pElem);
        if (structure.serial != serial_ || structure.model != model_ ||
            structure.auxModules != auxModules_) {
            throw ModelError("The element describes another amplifier");
        }
        ReadXml(*pElem);
    });
}

HRESULT AmplifierRv40::SaveToXML(tq::xml::XmlElement* pElem) {
    if (AnyNull(pElem)) {
        return E_POINTER;
    }
    return RunMethod(Method("SaveToXML"), [&] { WriteXml(*pElem); });
}

// Finds the member row for a channel item's tag, or null for a tag that is no parameter. The
// caller picks the channel's parameter from the row with the channel number minus one. The tags
// must stay the same as those WriteXml writes.
AmplifierRv40::Row* AmplifierRv40::ChannelRow(std::string_view tag) {
    for (auto [name, row] : {std::pair{"A_F", &auxFilter_},
                             {"LU_C", &lumivoCurrent_},
                             {"I_F", &inputFloating_},
                             {"L_F_L", &lowerFrequencyLimit_},
                             {"MODE", &mode_},
                             {"G", &gain_}}) {
        if (tag == name) {
            return row;
        }
    }
    return nullptr;
}

void AmplifierRv40::ReadXml(const tq::xml::XmlElement& element) {
    // The element was checked whole (CheckElement): every tag, number and module is known.
    auto write = [](Parameter* parameter, const tq::xml::XmlElement& item) {
        // A parameter this amplifier doesn't have is passed over. WriteXml writes an empty element
        // for such a one, so files do contain them.
        if (parameter != nullptr) {
            // The view is used within this one expression, so a temporary text behind it lives
            // until SetValue returns.
            parameter->SetValue(Variant(std::string_view{item.Text()}), /*notify=*/true,
                                OutOfRange::Skip);
        }
    };
    for (const tq::xml::XmlElement& child : tq::xml::ChildElements(element)) {
        const std::string tag = child.TagName();
        if (tag == "MUX") {
            write(mux_.get(), child);
            continue;
        }
        if (tag == "T_O") {
            write(tacho_.get(), child);
            continue;
        }
        // Tags other than "MUX" and "T_O" can only be "channel" here, as CheckElement has refused
        // the rest.
        const LONG ch = ChannelNumber(child);
        const std::size_t e = static_cast<std::size_t>(ch - 1);
        for (const tq::xml::XmlElement& item : tq::xml::ChildElements(child)) {
            const std::string name = item.TagName();
            if (name == "transducer-sensitivity") {
                Variant typed;
                Variant number;
                // WriteXml marks this element as "r8", but the value is converted anyway, so an
                // element of another type is accepted as long as it converts to a double.
                if (FAILED(item.TypedValue(typed.put())) ||
                    FAILED(VariantChangeType(number.put(), &typed, 0, VT_R8))) {
                    throw ModelError("The transducer sensitivity \"" + item.Text() + "\" of " +
                                     ChannelText(ch) + " is not a number");
                }
                // The lock covers only the store; parsing and its possible exception are done
                // before it is taken.
                std::lock_guard lock(mutex_);
                transducers_[e].sensitivity = number.dblVal;
            } else if (name == "transducer-sensitivity-unit" || name == "transducer-serial" ||
                       name == "position") {
                std::u16string text = Utf16FromUtf8(item.Text());
                std::lock_guard lock(mutex_);
                Transducer& transducer = transducers_[e];
                (name == "position"            ? transducer.position
                 : name == "transducer-serial" ? transducer.serial
                                               : transducer.units) = std::move(text);
            } else if (Row* row = ChannelRow(name)) {
                // The locks above end with their own branches, so SetValue, which is asked to
                // notify, is called without this function holding mutex_.
                write((*row)[e].get(), item);
            }
        }
    }
}

void AmplifierRv40::WriteXml(tq::xml::XmlElement& parent) {
    tq::xml::XmlDocument document = parent.OwnerDocument();
    tq::xml::XmlElement amplifier = document.CreateElement(kAmplifierTag);
    // Model 1 is written as "TQRv40B" and any other as "TQRv40"; on reading, ModelOfType turns the
    // text back into the model.
    ThrowIfFailed(amplifier.SetAttribute("type", model_ == 1 ? "TQRv40B" : "TQRv40"));
    ThrowIfFailed(amplifier.SetAttribute("serial", std::to_string(serial_)));
    // A missing parameter gives the empty text, so each tag is written whatever the amplifier has.
    auto value = [](Parameter* parameter) {
        return parameter == nullptr ? std::u16string() : CodeTextOf(parameter->CurrentValue());
    };
    Append(amplifier, TextElement(document, "MUX", value(mux_.get())));
    Append(amplifier, TextElement(document, "T_O", value(tacho_.get())));
    for (LONG ch = 1; ch <= kChannels; ++ch) {
        const std::size_t e = static_cast<std::size_t>(ch - 1);
        Transducer transducer;
        {
            // Copying the transducer under one lock keeps its four values consistent with each
            // other and leaves the XML calls outside the lock.
            std::lock_guard lock(mutex_);
            transducer = transducers_[e];
        }
        tq::xml::XmlElement channel = document.CreateElement("channel");
        ThrowIfFailed(channel.SetAttribute("number", std::to_string(ch)));
        tq::xml::XmlElement sensitivity = document.CreateElement("transducer-sensitivity");
        // The type is declared before the value is set, so that ReadXml can fetch it back as a
        // typed value.
        ThrowIfFailed(sensitivity.SetDataType("r8"));
        ThrowIfFailed(sensitivity.SetTypedValue(Variant(transducer.sensitivity)));
        Append(channel, sensitivity);
        Append(channel, TextElement(document, "transducer-sensitivity-unit", transducer.units));
        Append(channel, TextElement(document, "transducer-serial", transducer.serial));
        Append(channel, TextElement(document, "position", transducer.position));
        tq::xml::XmlElement auxFilter = TextElement(document, "A_F", value(auxFilter_[e].get()));
        // The module goes along even when the filter text is empty, because CheckElement looks up
        // this attribute for each "A_F" element.
        ThrowIfFailed(auxFilter.SetAttribute("type", Utf8(auxModules_[e])));
        Append(channel, auxFilter);
        Append(channel, TextElement(document, "LU_C", value(lumivoCurrent_[e].get())));
        Append(channel, TextElement(document, "I_F", value(inputFloating_[e].get())));
        Append(channel, TextElement(document, "L_F_L", value(lowerFrequencyLimit_[e].get())));
        Append(channel, TextElement(document, "MODE", value(mode_[e].get())));
        Append(channel, TextElement(document, "G", value(gain_[e].get())));
        Append(amplifier, channel);
    }
    // The finished element is attached last, so a failure on the way leaves the parent without a
    // partial amplifier.
    Append(parent, amplifier);
}

} // namespace tq::rv40data
