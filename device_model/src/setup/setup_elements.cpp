/*
 * Converts amplifier setup records to XML elements and back. Writing starts at the document and
 * calls down through the setup, amplifier, channel, transducer and aux filter writers; each
 * attaches its element to the parent last, so an earlier failure leaves that parent as it was.
 * Reading follows the same path and hands the first failure up as a SetupError, whose text says
 * which owner and amplifier it concerns. The functions share no state and work on the element and
 * record passed in.
 */
#include "setup_elements.h"

#include "com/bstr.h"
#include "com/variant.h"
#include "xml/attribute_readers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace tq::device_model {

namespace {

using xml::XmlDocument;
using xml::XmlElement;
using xml::XmlNode;

SetupError Fail(std::string text) {
    return {DISP_E_EXCEPTION, std::move(text)};
}

HRESULT AppendText(XmlDocument document, XmlElement& parent, std::string_view name,
                   const SetupText& text) {
    // An absent value and an empty one both come out as an element without text, so the file does
    // not tell them apart.
    XmlElement child = document.CreateElement(name);
    if (text && !text->empty()) {
        child.SetText(*text);
    }
    return parent.AppendChild(child);
}

// Appends each named text in order; the first failure ends it.
template <std::size_t N>
HRESULT AppendTexts(XmlDocument document, XmlElement& parent,
                    const std::array<std::pair<const char*, const SetupText*>, N>& texts) {
    // N must match the number of pairs in the list. The compiler refuses a longer list, but a
    // shorter one is filled up with null pointers, which this loop would dereference.
    for (const auto& [name, text] : texts) {
        if (const HRESULT hr = AppendText(document, parent, name, *text); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

std::string Decimal(long value) {
    // A 64-bit value needs at most 20 characters with its sign, so the buffer holds it and the
    // error code can be ignored. to_chars writes no terminating zero, hence the string is cut at
    // end.
    std::array<char, 24> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

// ---- reading ----

bool Convertible(const std::string& text, VARTYPE vt) {
    Variant source(std::string_view{text});
    Variant converted;
    return SUCCEEDED(VariantChangeType(converted.put(), &source, 0, vt));
}

// What a number parameter accepts: blanks, a finite number with "." or "," as decimal
// separator, then optionally blanks and a unit (letters), as in "12,5 k" or "20 dB".
bool NumberText(std::string_view text) {
    // Every comma becomes a point in this copy before parsing: "12,5 k" turns into "12.5 k",
    // from_chars reads 12.5 and stops at the blank, and " k" passes as the unit. Grouped digits
    // fail: "1,234.5" becomes "1.234.5", which reads as 1.234 and leaves ".5", where the point is
    // not a permitted unit character.
    std::string number(text);
    for (char& c : number) {
        c = c == ',' ? '.' : c;
    }
    std::string_view rest = number;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    // from_chars does not accept a leading plus sign, so "+5" would fail without this step.
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
    }
    // from_chars also reads words such as "inf" and "nan", so the first character is tested here.
    // Empty and blank texts end here too; testing for them first keeps front() from being called
    // on an empty view.
    if (rest.empty() || !(rest.front() == '-' || rest.front() == '.' ||
                          (rest.front() >= '0' && rest.front() <= '9'))) {
        return false;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // A value beyond the range of a double, such as "1e999", comes back with an error code; "-inf"
    // passes the test of the first character and is stopped by isfinite.
    if (ec != std::errc() || !std::isfinite(value)) {
        return false;
    }
    // The rest begins where parsing stopped and may be empty. A digit in it is refused, so "5 k2"
    // fails at the 2.
    for (std::string_view unit(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
         !unit.empty(); unit.remove_prefix(1)) {
        const unsigned char c = static_cast<unsigned char>(unit.front());
        // Letters, blanks and the micro sign (two UTF-8 bytes) may follow the number.
        if (!(std::isalpha(c) != 0 || c == ' ' || c >= 0x80)) {
            return false;
        }
    }
    return true;
}

enum class Kind { Text, Boolean, Integer, Number };

// The message names the place and the text: "abc" as T_S in channel 3 is reported for T_S of the
// transducer of channel 3, as not a number. A value that passes gives S_OK and no text.
SetupError CheckValue(std::string_view owner, std::string_view name, const std::string& text,
                      Kind kind) {
    bool ok = true;
    const char* what = "";
    switch (kind) {
    case Kind::Text:
        break;
    case Kind::Boolean:
        ok = Convertible(text, VT_BOOL);
        what = "a boolean";
        break;
    case Kind::Integer:
        ok = Convertible(text, VT_I4);
        what = "a whole number";
        break;
    case Kind::Number:
        ok = NumberText(text);
        what = "a number";
        break;
    }
    if (ok) {
        return {};
    }
    return Fail("<" + std::string(name) + "> of " + std::string(owner) + ": \"" + text +
                "\" is not " + what);
}

struct Field {
    const char* name;
    SetupText* target;
    Kind kind;
};

// Reads the children of element that fields name (later ones of a name win); others are
// passed over.
SetupError ReadFields(const XmlElement& element, std::string_view owner,
                      std::initializer_list<Field> fields) {
    for (XmlNode node = element.FirstChild(); node; node = node.NextSibling()) {
        if (!node.IsElement()) {
            continue;
        }
        const std::string name = node.Name();
        for (const Field& field : fields) {
            if (name == field.name) {
                std::string text = node.Text();
                // The check comes before the move, so a refused text never reaches the record. It
                // runs for each repeat of a name, so a bad first T_S fails the read even when a
                // good one follows.
                if (SetupError e = CheckValue(owner, name, text, field.kind); e.hr != S_OK) {
                    return e;
                }
                *field.target = std::move(text);
                break;
            }
        }
    }
    return {};
}

// A text attribute; a missing one cannot be read (the platform's conversion of a missing
// attribute fails).
SetupError TextAttribute(const XmlElement& element, std::string_view name, std::string* value) {
    std::optional<std::string> text = tq::xml::AttributeText(element, name);
    if (!text) {
        return Fail("<" + element.Name() + "> has no attribute \"" + std::string(name) + "\"");
    }
    *value = std::move(*text);
    return {};
}

SetupError LongAttribute(const XmlElement& element, std::string_view name, long* value) {
    std::string text;
    if (SetupError e = TextAttribute(element, name, &text); e.hr != S_OK) {
        return e;
    }
    std::optional<std::int32_t> number = tq::xml::WholeNumber(text);
    if (!number) {
        return Fail("<" + element.Name() + "> attribute \"" + std::string(name) + "\": \"" + text +
                    "\" is not a whole number");
    }
    *value = *number;
    return {};
}

std::string ChannelName(const ChannelSetup& channel) {
    return "channel " + Decimal(channel.number);
}

// The type attribute is required, while a missing child element leaves its field as it was, so a
// record that is not fresh keeps old values there.
SetupError ReadTransducer(const XmlElement& element, std::string_view owner,
                          TransducerSetup* setup) {
    if (element.Name() != "transducer") {
        return {E_INVALIDARG, {}};
    }
    std::string mode;
    if (SetupError e = TextAttribute(element, "type", &mode); e.hr != S_OK) {
        return e;
    }
    setup->mode = std::move(mode);
    // The channel type is not known here, so LU_V is accepted for all of them, though
    // WriteTransducerElement writes it for two. Entries are looked up by name, so their order has
    // no effect.
    return ReadFields(element, owner,
                      {{"A_C", &setup->applicationCorrection, Kind::Number},
                       {"C_L", &setup->cableLength, Kind::Number},
                       {"T_S", &setup->sensitivity, Kind::Number},
                       {"LU_V", &setup->lumivoVoltage, Kind::Boolean},
                       {"I_F", &setup->inputFloating, Kind::Boolean},
                       {"SUP", &setup->supply, Kind::Text},
                       {"T_S_Units", &setup->units, Kind::Text},
                       {"Position", &setup->position, Kind::Text}});
}

SetupError ReadAuxFilter(const XmlElement& element, std::string_view owner, AuxFilterSetup* setup) {
    if (element.Name() != "auxfilter") {
        return {E_INVALIDARG, {}};
    }
    std::string type;
    if (SetupError e = TextAttribute(element, "type", &type); e.hr != S_OK) {
        return e;
    }
    setup->type = std::move(type);
    return ReadFields(element, owner, {{"A_F", &setup->filter, Kind::Text}});
}

} // namespace

// The comparison is exact, case included. It decides whether WriteTransducerElement puts out LU_V,
// so a further type with this voltage must be added here or its value is lost on saving.
bool HasLumivoVoltage(std::string_view channelType) {
    return channelType == "CC1" || channelType == "CC1_L";
}

// ---- writing ----

HRESULT WriteAuxFilterElement(XmlElement& parent, const AuxFilterSetup& setup) {
    XmlDocument document = parent.OwnerDocument();
    XmlElement element = document.CreateElement("auxfilter");
    const std::string type = setup.type.value_or("");
    element.SetAttribute("type", type);
    if (type != kNoAuxMounted) {
        if (const HRESULT hr = AppendText(document, element, "A_F", setup.filter); FAILED(hr)) {
            return hr;
        }
    }
    return parent.AppendChild(element);
}

HRESULT WriteTransducerElement(XmlElement& parent, const TransducerSetup& setup,
                               std::string_view channelType) {
    XmlDocument document = parent.OwnerDocument();
    XmlElement element = document.CreateElement("transducer");
    element.SetAttribute("type", setup.mode.value_or(""));
    // The list is split in two because LU_V has its place between C_L and I_F.
    HRESULT hr = AppendTexts<2>(
        document, element, {{{"A_C", &setup.applicationCorrection}, {"C_L", &setup.cableLength}}});
    if (SUCCEEDED(hr) && HasLumivoVoltage(channelType)) {
        hr = AppendText(document, element, "LU_V", setup.lumivoVoltage);
    }
    if (SUCCEEDED(hr)) {
        hr = AppendTexts<5>(document, element,
                            {{{"I_F", &setup.inputFloating},
                              {"Position", &setup.position},
                              {"SUP", &setup.supply},
                              {"T_S", &setup.sensitivity},
                              {"T_S_Units", &setup.units}}});
    }
    return FAILED(hr) ? hr : parent.AppendChild(element);
}

HRESULT WriteChannelElement(XmlElement& parent, const ChannelSetup& setup) {
    XmlDocument document = parent.OwnerDocument();
    XmlElement element = document.CreateElement("channel");
    element.SetAttribute("type", setup.type);
    element.SetAttribute("number", Decimal(setup.number));
    HRESULT hr = AppendTexts<4>(document, element,
                                {{{"L_F_L", &setup.lowerLimit},
                                  {"O_F", &setup.outputFloating},
                                  {"O_S", &setup.outputSensitivity},
                                  {"U_F_L", &setup.upperLimit}}});
    if (SUCCEEDED(hr)) {
        hr = WriteTransducerElement(element, setup.transducer, setup.type);
    }
    if (SUCCEEDED(hr)) {
        hr = WriteAuxFilterElement(element, setup.auxFilter);
    }
    return FAILED(hr) ? hr : parent.AppendChild(element);
}

HRESULT WriteAmplifierElement(XmlElement& parent, const AmplifierSetup& setup) {
    XmlDocument document = parent.OwnerDocument();
    XmlElement element = document.CreateElement("amplifier");
    element.SetAttribute("type", setup.type);
    element.SetAttribute("tqtype", setup.tqType);
    element.SetAttribute("serial", Decimal(setup.serial));
    HRESULT hr = S_OK;
    // Unlike the other values, this one is left out when it has no text, so an empty POL_SUP that
    // was read disappears on the next save.
    if (setup.polarisedSupply && !setup.polarisedSupply->empty()) {
        hr = AppendText(document, element, "POL_SUP", setup.polarisedSupply);
    }
    for (const ChannelSetup& channel : setup.channels) {
        // Tests the step before: POL_SUP on the first pass, the previous channel after that. The
        // last channel's result is caught by the return after the loop.
        if (FAILED(hr)) {
            return hr;
        }
        hr = WriteChannelElement(element, channel);
    }
    return FAILED(hr) ? hr : parent.AppendChild(element);
}

HRESULT WriteSetupElement(XmlElement& parent, const std::vector<AmplifierSetup>& setups) {
    XmlElement element = parent.OwnerDocument().CreateElement("setup");
    for (const AmplifierSetup& amplifier : setups) {
        if (const HRESULT hr = WriteAmplifierElement(element, amplifier); FAILED(hr)) {
            return hr;
        }
    }
    return parent.AppendChild(element);
}

HRESULT WriteSetupDocument(XmlDocument& document, const std::vector<AmplifierSetup>& setups) {
    XmlElement root = document.CreateElement("xml");
    if (const HRESULT hr = WriteSetupElement(root, setups); FAILED(hr)) {
        return hr;
    }
    return document.AppendChild(root);
}

// ---- reading ----

SetupError ReadAuxFilterElement(const XmlElement& element, AuxFilterSetup* setup) {
    return ReadAuxFilter(element, "the aux filter", setup);
}

SetupError ReadTransducerElement(const XmlElement& element, TransducerSetup* setup) {
    return ReadTransducer(element, "the transducer", setup);
}

SetupError ReadChannelElement(const XmlElement& element, ChannelSetup* setup) {
    if (element.Name() != "channel") {
        return {E_INVALIDARG, {}};
    }
    if (SetupError e = TextAttribute(element, "type", &setup->type); e.hr != S_OK) {
        return e;
    }
    // The number must be read before the owner text is built from it. Its range is tested in
    // ReadAmplifierElement, so a channel read on its own may carry any 32-bit number.
    if (SetupError e = LongAttribute(element, "number", &setup->number); e.hr != S_OK) {
        return e;
    }
    const std::string owner = ChannelName(*setup);
    if (SetupError e = ReadFields(element, owner,
                                  {{"L_F_L", &setup->lowerLimit, Kind::Text},
                                   {"U_F_L", &setup->upperLimit, Kind::Text},
                                   {"O_F", &setup->outputFloating, Kind::Boolean},
                                   {"O_S", &setup->outputSensitivity, Kind::Integer}});
        e.hr != S_OK) {
        return e;
    }
    // ReadFields passed over the nested elements, so a second pass takes them. A repeated
    // transducer is read over the first, and fields that the later one lacks stay from the
    // earlier.
    for (XmlNode node = element.FirstChild(); node; node = node.NextSibling()) {
        const std::string name = node.Name();
        SetupError e;
        if (name == "transducer") {
            e = ReadTransducer(node.AsElement(), "the transducer of " + owner, &setup->transducer);
        } else if (name == "auxfilter") {
            e = ReadAuxFilter(node.AsElement(), "the aux filter of " + owner, &setup->auxFilter);
        }
        if (e.hr != S_OK) {
            return e;
        }
    }
    return {};
}

// Stricter than the channel reader: a child element with an unknown name fails the read, while
// comments and white space are skipped.
SetupError ReadAmplifierElement(const XmlElement& element, AmplifierSetup* setup) {
    if (element.Name() != "amplifier") {
        return Fail("Unexpected XML tag. Expected <amplifier>");
    }
    *setup = AmplifierSetup{};
    if (SetupError e = TextAttribute(element, "type", &setup->type); e.hr != S_OK) {
        return e;
    }
    if (SetupError e = LongAttribute(element, "serial", &setup->serial); e.hr != S_OK) {
        return e;
    }
    if (SetupError e = TextAttribute(element, "tqtype", &setup->tqType); e.hr != S_OK) {
        return e;
    }
    std::set<long> numbers;
    for (XmlNode node = element.FirstChild(); node; node = node.NextSibling()) {
        if (!node.IsElement()) {
            continue;
        }
        const std::string name = node.Name();
        if (name == "D_C" || name == "D_B_L") {
            continue; // written by earlier versions; the display settings are not kept
        }
        if (name == "POL_SUP") {
            setup->polarisedSupply = node.Text();
            continue;
        }
        if (name != "channel") {
            return Fail("Unexpected tag.");
        }
        ChannelSetup channel;
        if (SetupError e = ReadChannelElement(node.AsElement(), &channel); e.hr != S_OK) {
            return e;
        }
        // The amplifier holds four channels: any other number, a repeated one or a fifth
        // channel would be read outside them.
        if (channel.number < 1 || channel.number > 4) {
            return Fail("Channel number " + Decimal(channel.number) + " is outside 1 to 4");
        }
        if (!numbers.insert(channel.number).second) {
            return Fail("Channel " + Decimal(channel.number) + " appears twice");
        }
        setup->channels.push_back(std::move(channel));
    }
    // Channels 1 to the count are the ones an amplifier keeps and saves again.
    if (!numbers.empty() && *numbers.rbegin() != static_cast<long>(numbers.size())) {
        return Fail("Channel numbers must run from 1 to " +
                    Decimal(static_cast<long>(numbers.size())));
    }
    return {};
}

SetupError ReadSetupElement(const XmlElement& element, std::vector<AmplifierSetup>* setups) {
    if (element.Name() != "setup") {
        return Fail("Unexpected XML tag. Expected <setup>");
    }
    setups->clear();
    for (XmlNode node = element.FirstChild(); node; node = node.NextSibling()) {
        if (node.Name() != "amplifier") {
            continue;
        }
        AmplifierSetup amplifier;
        if (SetupError e = ReadAmplifierElement(node.AsElement(), &amplifier); e.hr != S_OK) {
            // The position counts amplifier elements from 1: with one already stored, the failing
            // one is "Amplifier 2". A failure without text stays without, so LoadFromXML can tell
            // it apart and return the bare code.
            if (!e.text.empty()) {
                e.text =
                    "Amplifier " + Decimal(static_cast<long>(setups->size()) + 1) + ": " + e.text;
            }
            return e;
        }
        setups->push_back(std::move(amplifier));
    }
    return {};
}

SetupError ReadSetupDocument(const XmlDocument& document, std::vector<AmplifierSetup>* setups) {
    const XmlElement root = document.DocumentElement();
    if (!root) {
        return Fail("The file holds no element");
    }
    // The root's own name is not checked. Its first child element has to be the setup element; a
    // different one fails in ReadSetupElement, even if a setup element follows.
    if (const XmlElement first = tq::xml::FirstChildElement(root)) {
        return ReadSetupElement(first, setups);
    }
    return Fail("Unexpected XML tag. Expected <setup>");
}

} // namespace tq::device_model
