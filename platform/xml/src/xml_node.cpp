#include "tree.h"
#include "xml/xml_document.h"

#include "com/bstr.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq::xml {

namespace {

constexpr const char* kDataTypeAttribute = "dt:dt";
constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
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

} // namespace

XmlNode::XmlNode(std::shared_ptr<Tree> tree, pugi::xml_node node)
    : tree_(std::move(tree)), node_(node) {}

XmlNode XmlNode::wrap(pugi::xml_node node) const {
    if (!node || tree_->hidden(node)) {
        return {};
    }
    return XmlNode(tree_, node);
}

NodeType XmlNode::type() const {
    switch (node_.type()) {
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
    default:
        return NodeType::None;
    }
}

std::string XmlNode::name() const {
    return isElement() ? node_.name() : std::string();
}

XmlNode XmlNode::firstChild() const {
    return node_ ? wrap(node_.first_child()) : XmlNode();
}

XmlNode XmlNode::nextSibling() const {
    // Unattached elements are not each other's siblings.
    if (!node_ || node_.parent() == tree_->staging) {
        return {};
    }
    return wrap(node_.next_sibling());
}

std::vector<XmlNode> XmlNode::childNodes() const {
    std::vector<XmlNode> children;
    for (XmlNode child = firstChild(); child; child = child.nextSibling()) {
        children.push_back(child);
    }
    return children;
}

XmlElement XmlNode::asElement() const {
    return isElement() ? XmlElement(tree_, node_) : XmlElement();
}

XmlDocument XmlNode::ownerDocument() const {
    return tree_ ? XmlDocument(tree_) : XmlDocument();
}

std::string XmlNode::text() const {
    std::string text;
    if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata) {
        text = node_.value();
    }
    visitDescendants(node_, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
        }
        return true;
    });
    return std::string(Trim(text));
}

Variant XmlElement::getAttribute(std::string_view name) const {
    Variant value;
    pugi::xml_attribute attribute = node_.attribute(std::string(name).c_str());
    if (!attribute) {
        value.put()->vt = VT_NULL;
        return value;
    }
    return Variant(std::string_view(attribute.value()));
}

HRESULT XmlElement::setAttribute(std::string_view name, const VARIANT& value) {
    std::string text;
    HRESULT hr = TextOf(value, &text);
    if (SUCCEEDED(hr)) {
        setAttribute(name, text);
    }
    return hr;
}

void XmlElement::setAttribute(std::string_view name, std::string_view value) {
    std::string key(name);
    pugi::xml_attribute attribute = node_.attribute(key.c_str());
    if (!attribute) {
        attribute = node_.append_attribute(key.c_str());
    }
    attribute.set_value(std::string(value).c_str());
}

void XmlElement::setText(std::string_view text) {
    while (pugi::xml_node child = node_.first_child()) {
        tree_->staging.append_move(child);
    }
    if (!text.empty()) {
        node_.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
}

std::string XmlElement::dataType() const {
    return node_.attribute(kDataTypeAttribute).value();
}

HRESULT XmlElement::setDataType(std::string_view type) {
    if (type != "r8" && type != "i4" && type != "string") {
        return E_INVALIDARG;
    }
    setAttribute(kDataTypeAttribute, type);
    return S_OK;
}

HRESULT XmlElement::typedValue(VARIANT* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    std::string type = dataType();
    std::string content = text();
    Variant value;
    if (type == "r8") {
        double number = 0;
        if (!ParseWhole(content, &number) || !std::isfinite(number)) {
            return DISP_E_TYPEMISMATCH;
        }
        value = Variant(number);
    } else if (type == "i4") {
        std::int32_t number = 0;
        if (!ParseWhole(content, &number)) {
            return DISP_E_TYPEMISMATCH;
        }
        value = Variant(number);
    } else {
        value = Variant(std::string_view(content));
    }
    value.detach(out);
    return S_OK;
}

HRESULT XmlElement::setTypedValue(const VARIANT& value) {
    std::string type = dataType();
    Variant converted;
    HRESULT hr = S_OK;
    if (type == "r8") {
        hr = ChangeTo(value, VT_R8, &converted);
        if (SUCCEEDED(hr)) {
            std::array<char, 32> buffer{};
            auto result =
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), converted.dblVal);
            setText(std::string_view(buffer.data(), result.ptr));
        }
        return hr;
    }
    if (type == "i4") {
        hr = ChangeTo(value, VT_I4, &converted);
        if (SUCCEEDED(hr)) {
            setText(std::to_string(converted.lVal));
        }
        return hr;
    }
    std::string text;
    hr = TextOf(value, &text);
    if (SUCCEEDED(hr)) {
        setText(text);
    }
    return hr;
}

HRESULT XmlElement::appendChild(const XmlNode& child) {
    if (!node_ || !child || child.tree_ != tree_) {
        return E_INVALIDARG;
    }
    // pugixml refuses a move under the node itself or one of its descendants.
    return node_.append_move(child.node_) ? S_OK : E_INVALIDARG;
}

} // namespace tq::xml
