#pragma once

// The elements of a ".zlk" setup file below its document element, as plain data: what
// an amplifier, its channels, transducers and aux filters write, and what a file gives
// back. Files are exchanged with every other installation of the system, so names,
// order and value texts are fixed:
//
//   <amplifier type tqtype serial> [<POL_SUP>] <channel type number>...
//     <channel>: <L_F_L> <O_F> <O_S> <U_F_L> <transducer type> <auxfilter type>
//     <transducer>: <A_C> <C_L> [<LU_V> for "CC1", "CC1_L"] <I_F> <Position> <SUP> <T_S>
//                   <T_S_Units>
//     <auxfilter>: [<A_F> unless "NO AUX MOUNTED"]
//
// Values are kept as their element texts. Reading checks each text against what its
// parameter accepts (numbers with "." or ",", booleans, whole numbers), so a file that
// loads never fails half-way through being applied.

#include "com/result.h"
#include "xml/xml_document.h"

#include <optional>
#include <string>
#include <vector>

namespace tq::device_model {

// An element's text; none when the file does not have the element.
using SetupText = std::optional<std::string>;

inline constexpr const char* kNoAuxMounted = "NO AUX MOUNTED";

struct AuxFilterSetup {
    SetupText type;   // "type" attribute
    SetupText filter; // A_F
    bool operator==(const AuxFilterSetup&) const = default;
};

struct TransducerSetup {
    SetupText mode;                  // "type" attribute
    SetupText applicationCorrection; // A_C
    SetupText cableLength;           // C_L
    SetupText lumivoVoltage;         // LU_V
    SetupText inputFloating;         // I_F
    SetupText position;              // Position
    SetupText supply;                // SUP
    SetupText sensitivity;           // T_S
    SetupText units;                 // T_S_Units
    bool operator==(const TransducerSetup&) const = default;
};

struct ChannelSetup {
    std::string type;            // "type" attribute
    long number = 0;             // "number" attribute, 1 to 4
    SetupText lowerLimit;        // L_F_L
    SetupText outputFloating;    // O_F
    SetupText outputSensitivity; // O_S
    SetupText upperLimit;        // U_F_L
    TransducerSetup transducer;
    AuxFilterSetup auxFilter;
    bool operator==(const ChannelSetup&) const = default;
};

struct AmplifierSetup {
    std::string type;                   // "type" attribute, normally "Zelka"
    std::string tqType;                 // "tqtype" attribute
    long serial = 0;                    // "serial" attribute
    SetupText polarisedSupply;          // POL_SUP
    std::vector<ChannelSetup> channels; // in file order; numbers 1 to channels.size()
    bool operator==(const AmplifierSetup&) const = default;
};

// Whether a channel type carries the lumivo voltage (LU_V) element.
bool HasLumivoVoltage(std::string_view channelType);

// Writing: each appends its element (created in parent's document) to parent. A value
// without text is written as an empty element.
HRESULT WriteAmplifierElement(xml::XmlElement& parent, const AmplifierSetup& setup);
HRESULT WriteChannelElement(xml::XmlElement& parent, const ChannelSetup& setup);
HRESULT WriteTransducerElement(xml::XmlElement& parent, const TransducerSetup& setup,
                               std::string_view channelType);
HRESULT WriteAuxFilterElement(xml::XmlElement& parent, const AuxFilterSetup& setup);

// Reading: on failure the result holds the code to return and its text (empty for a
// failure without text); *setup is then unspecified.
struct SetupError {
    HRESULT hr = S_OK;
    std::string text;
};
SetupError ReadAmplifierElement(const xml::XmlElement& element, AmplifierSetup* setup);
SetupError ReadChannelElement(const xml::XmlElement& element, ChannelSetup* setup);
SetupError ReadTransducerElement(const xml::XmlElement& element, TransducerSetup* setup);
SetupError ReadAuxFilterElement(const xml::XmlElement& element, AuxFilterSetup* setup);

// The "setup" element: its "amplifier" children in file order (other children are
// skipped). A later amplifier of the same serial replaces an earlier one when applied.
SetupError ReadSetupElement(const xml::XmlElement& element, std::vector<AmplifierSetup>* setups);
// A whole document: the "setup" element inside the document element. Comments, a
// declaration or white space before either are passed over.
SetupError ReadSetupDocument(const xml::XmlDocument& document, std::vector<AmplifierSetup>* setups);
// Appends a "setup" element holding the amplifiers given (ascending serial order is the
// caller's) to parent.
HRESULT WriteSetupElement(xml::XmlElement& parent, const std::vector<AmplifierSetup>& setups);
// A document of one "setup" element inside "xml" holding the amplifiers given (ascending
// serial order is the caller's).
HRESULT WriteSetupDocument(xml::XmlDocument& document, const std::vector<AmplifierSetup>& setups);

} // namespace tq::device_model
