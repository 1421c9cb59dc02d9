#pragma once

// Readers of setup and data files: an attribute's text, a whole-number attribute and the
// element children of a node. Each file's reader words its own message for what is missing.

#include "xml/xml_document.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::xml {

// The text of an attribute; none when the element has no such attribute.
inline std::optional<std::string> AttributeText(const XmlElement& element, std::string_view name) {
    Variant value = element.GetAttribute(name);
    if (value.vt != VT_BSTR) {
        return std::nullopt;
    }
    return Utf8FromBstr(value.bstrVal);
}

// The attribute's text as a 32-bit whole number (C locale); none when it is not one.
inline std::optional<std::int32_t> WholeNumber(const std::string& text) {
    Variant source(std::string_view{text});
    Variant converted;
    if (FAILED(VariantChangeType(converted.put(), &source, 0, VT_I4))) {
        return std::nullopt;
    }
    return converted.lVal;
}

// The children of node that are elements, in document order.
inline std::vector<XmlElement> ChildElements(const XmlNode& node) {
    std::vector<XmlElement> elements;
    for (const XmlNode& child : node.ChildNodes()) {
        if (child.IsElement()) {
            elements.push_back(child.AsElement());
        }
    }
    return elements;
}

// The first child of node that is an element, or an empty element.
inline XmlElement FirstChildElement(const XmlNode& node) {
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElement()) {
            return child.AsElement();
        }
    }
    return XmlElement();
}

} // namespace tq::xml
