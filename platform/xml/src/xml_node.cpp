/*
 * Each handle here pairs one pugixml node with shared ownership of its tree. Navigation passes
 * through Wrap, which turns missing and hidden nodes into null handles, so chained calls end
 * quietly. A typed read takes the dt:dt attribute and the collected text through a strict number
 * parser into a VARIANT. A typed write goes the other way through VariantChangeType and ends in
 * SetText, which refuses NUL just as SetAttribute does. Elements outside the document hang under
 * the tree's staging node, and SetText moves the children it replaces there too.
 */
#include "tree.h"
#include "xml/xml_document.h"

#include "com/bstr.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq::xml {

namespace {

// Looked up as a literal name, because pugixml does not resolve namespace prefixes.
constexpr const char* kDataTypeAttribute = "dt:dt";
constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so last is at least first. For " 1E-12 " first is 1 and
    // last is 5, which gives the five characters "1E-12".
    std::size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// A leading plus is accepted as the usual typed-value readers accept it.
std::string_view WithoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Succeeds only if the number fills the whole text: "12x" stops at the x, so ptr differs from end.
// A value out of range for T is reported through ec. std::from_chars ignores the locale and takes
// no leading plus itself, hence WithoutPlus.
template <class T>
bool ParseWhole(std::string_view text, T* value) {
    text = WithoutPlus(text);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end && !text.empty();
}

HRESULT ChangeTo(const VARIANT& value, VARTYPE vt, Variant* out) {
    return VariantChangeType(out->put(), &value, 0, vt);
}

HRESULT TextOf(const VARIANT& value, std::string* text) {
    Variant converted;
    HRESULT hr = ChangeTo(value, VT_BSTR, &converted);
    if (SUCCEEDED(hr)) {
        *text = Utf8FromBstr(converted.bstrVal);
    }
    return hr;
}

// The tree keeps texts as C strings: a NUL would cut the text there, so it is refused.
bool CanKeep(std::string_view text) {
    return text.find('\0') == std::string_view::npos;
}

} // namespace

XmlNode::XmlNode(std::shared_ptr<Tree> tree, NodeData* node)
    : tree_(std::move(tree)), node_(node) {}

// The new handle gets the same tree pointer, which AppendChild later compares to tell documents
// apart. The tree may be null only when node is null as well.
XmlNode XmlNode::Wrap(NodeData* node) const {
    if (node == nullptr || tree_->Hidden(Pugi(node))) {
        return {};
    }
    return XmlNode(tree_, node);
}

NodeType XmlNode::Type() const {
    switch (Pugi(node_).type()) {
    case pugi::node_element:
        return NodeType::Element;
    case pugi::node_pcdata:
        return NodeType::Text;
    case pugi::node_cdata:
        return NodeType::CData;
    case pugi::node_pi:
        return NodeType::ProcessingInstruction;
    case pugi::node_comment:
        return NodeType::Comment;
    case pugi::node_document:
        return NodeType::Document;
    // A null handle ends here too, since pugixml reports an empty node as node_null.
    default:
        return NodeType::None;
    }
}

std::string XmlNode::Name() const {
    return IsElement() ? Pugi(node_).name() : std::string();
}

XmlNode XmlNode::FirstChild() const {
    return node_ != nullptr ? Wrap(Data(Pugi(node_).first_child())) : XmlNode();
}

XmlNode XmlNode::NextSibling() const {
    // Unattached elements are not each other's siblings.
    if (node_ == nullptr || Pugi(node_).parent() == tree_->staging) {
        return {};
    }
    return Wrap(Data(Pugi(node_).next_sibling()));
}

std::vector<XmlNode> XmlNode::ChildNodes() const {
    std::vector<XmlNode> children;
    for (XmlNode child = FirstChild(); child; child = child.NextSibling()) {
        children.push_back(child);
    }
    return children;
}

XmlElement XmlNode::AsElement() const {
    return IsElement() ? XmlElement(tree_, node_) : XmlElement();
}

XmlDocument XmlNode::OwnerDocument() const {
    return tree_ ? XmlDocument(tree_) : XmlDocument();
}

std::string XmlNode::Text() const {
    auto isText = [](pugi::xml_node node) {
        return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
    };
    pugi::xml_node self = Pugi(node_);
    std::string text;
    if (isText(self)) {
        text = self.value();
    }
    // Descendant texts are joined without separators, so "1E-12 <b>and</b>" reads as "1E-12 and".
    VisitDescendants(self, [&](pugi::xml_node node) {
        if (isText(node)) {
            text += node.value();
        }
        return true;
    });
    return text;
}

Variant XmlElement::GetAttribute(std::string_view name) const {
    Variant value;
    pugi::xml_attribute attribute = Pugi(node_).attribute(std::string(name).c_str());
    if (!attribute) {
        // A missing attribute is VT_NULL while an empty one is an empty VT_BSTR, so callers can
        // tell them apart.
        value.put()->vt = VT_NULL;
        return value;
    }
    return Variant(std::string_view(attribute.value()));
}

HRESULT XmlElement::SetAttribute(std::string_view name, const VARIANT& value) {
    std::string text;
    HRESULT hr = TextOf(value, &text);
    // A value that cannot become text, such as VT_NULL, returns here before the attribute is
    // touched.
    if (SUCCEEDED(hr)) {
        hr = SetAttribute(name, text);
    }
    return hr;
}

HRESULT XmlElement::SetAttribute(std::string_view name, std::string_view value) {
    if (!CanKeep(value)) {
        return E_INVALIDARG;
    }
    pugi::xml_node self = Pugi(node_);
    std::string key(name);
    pugi::xml_attribute attribute = self.attribute(key.c_str());
    if (!attribute) {
        attribute = self.append_attribute(key.c_str());
    }
    attribute.set_value(std::string(value).c_str());
    return S_OK;
}

HRESULT XmlElement::SetText(std::string_view text) {
    if (!CanKeep(text)) {
        return E_INVALIDARG;
    }
    pugi::xml_node self = Pugi(node_);
    while (pugi::xml_node child = self.first_child()) {
        // Old children are moved to staging instead of being removed, because removal would free
        // nodes that other handles may still name. On a null handle the loop finds no child, so
        // the null tree is not touched.
        tree_->staging.append_move(child);
    }
    // Empty text leaves the element without children, so it is saved as an empty tag.
    if (!text.empty()) {
        self.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
    return S_OK;
}

std::string XmlElement::DataType() const {
    return Pugi(node_).attribute(kDataTypeAttribute).value();
}

HRESULT XmlElement::SetDataType(std::string_view type) {
    // TypedValue treats whatever is not r8 or i4 as text, so the accepted names are limited here,
    // on the writing side.
    if (type != "r8" && type != "i4" && type != "string") {
        return E_INVALIDARG;
    }
    return SetAttribute(kDataTypeAttribute, type);
}

HRESULT XmlElement::TypedValue(VARIANT* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    std::string type = DataType();
    std::string content = Text();
    Variant value;
    if (type == "r8") {
        double number = 0;
        // std::from_chars also accepts "nan" and "inf", which the isfinite test turns into a
        // mismatch.
        if (!ParseWhole(Trim(content), &number) || !std::isfinite(number)) {
            return DISP_E_TYPEMISMATCH;
        }
        value = Variant(number);
    } else if (type == "i4") {
        std::int32_t number = 0;
        if (!ParseWhole(Trim(content), &number)) {
            return DISP_E_TYPEMISMATCH;
        }
        value = Variant(number);
    } else {
        value = Variant(std::string_view(content));
    }
    // out is written only here, so a mismatch leaves the caller's VARIANT as it was.
    value.detach(out);
    return S_OK;
}

HRESULT XmlElement::SetTypedValue(const VARIANT& value) {
    std::string type = DataType();
    Variant converted;
    HRESULT hr = S_OK;
    if (type == "r8") {
        hr = ChangeTo(value, VT_R8, &converted);
        if (SUCCEEDED(hr)) {
            std::array<char, 32> buffer{};
            // Without a precision std::to_chars writes the shortest text that reads back as the
            // same double, independent of the locale. That takes at most 24 characters, as in
            // "-2.2250738585072014e-308", so 32 are enough.
            auto result =
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), converted.dblVal);
            SetText(std::string_view(buffer.data(), result.ptr));
        }
        return hr;
    }
    if (type == "i4") {
        hr = ChangeTo(value, VT_I4, &converted);
        if (SUCCEEDED(hr)) {
            SetText(std::to_string(converted.lVal));
        }
        return hr;
    }
    std::string text;
    hr = TextOf(value, &text);
    if (SUCCEEDED(hr)) {
        hr = SetText(text);
    }
    return hr;
}

HRESULT XmlElement::AppendChild(const XmlNode& child) {
    // Nodes are owned by their tree, so a child from another document is refused rather than
    // copied.
    if (node_ == nullptr || !child || child.tree_ != tree_) {
        return E_INVALIDARG;
    }
    // pugixml refuses a move under the node itself or one of its descendants.
    return Pugi(node_).append_move(Pugi(child.node_)) ? S_OK : E_INVALIDARG;
}

} // namespace tq::xml
