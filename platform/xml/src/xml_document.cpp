#include "xml/xml_document.h"
#include "tree.h"
#include "xml_source.h"

#include <algorithm>

namespace tq::xml {

namespace {

struct StringWriter : pugi::xml_writer {
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
    std::string out;
};

// The predefined entities and character references are the only references a
// document may hold: it has no declarations of its own.
bool KnownReferences(std::string_view text) {
    static constexpr std::string_view kNamed[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    for (std::size_t at = text.find('&'); at != std::string_view::npos;
         at = text.find('&', at + 1)) {
        std::string_view rest = text.substr(at + 1);
        bool known = std::any_of(std::begin(kNamed), std::end(kNamed),
                                 [&](std::string_view name) { return rest.starts_with(name); });
        if (!known && rest.starts_with('#')) {
            bool hex = rest.size() > 1 && rest[1] == 'x';
            std::size_t digits = hex ? 2 : 1;
            std::size_t end = digits;
            while (end < rest.size() &&
                   (hex ? std::isxdigit(static_cast<unsigned char>(rest[end])) != 0
                        : rest[end] >= '0' && rest[end] <= '9')) {
                ++end;
            }
            known = end > digits && end < rest.size() && rest[end] == ';';
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

std::string Position(std::string_view text, std::ptrdiff_t offset) {
    std::size_t end =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text.size());
    std::string_view before = text.substr(0, end);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t lineStart = before.rfind('\n');
    std::size_t column = lineStart == std::string_view::npos ? end + 1 : end - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

XmlDocument::XmlDocument() : tree_(std::make_shared<Tree>()) {}

HRESULT XmlDocument::load(std::string_view url) {
    tree_ = std::make_shared<Tree>();
    error_.clear();
    std::string path;
    if (FAILED(PathFromUrl(url, &path))) {
        error_ = "Not a local file: " + std::string(url);
        return E_INVALIDARG;
    }
    std::string content;
    HRESULT hr = ReadWholeFile(path, &content, &error_);
    return FAILED(hr) ? hr : parse(content, path);
}

HRESULT XmlDocument::loadXml(std::string_view text) {
    tree_ = std::make_shared<Tree>();
    error_.clear();
    return parse(text, "text");
}

HRESULT XmlDocument::parse(std::string_view text, std::string_view origin) {
    auto fail = [&](const std::string& why) {
        error_ = std::string(origin) + ": " + why;
        tree_ = std::make_shared<Tree>();
        return E_FAIL;
    };
    // First pass with references left as written, to refuse what the second
    // pass would silently keep: a document type (with its entity
    // declarations and external subsets) and undeclared entities.
    {
        pugi::xml_document raw;
        unsigned rawFlags = (pugi::parse_default | pugi::parse_doctype) & ~pugi::parse_escapes;
        pugi::xml_parse_result result = raw.load_buffer(text.data(), text.size(), rawFlags);
        if (!result) {
            return fail(std::string(result.description()) + " at " + Position(text, result.offset));
        }
        std::string refused;
        visitDescendants(raw, [&](pugi::xml_node node) {
            if (node.type() == pugi::node_doctype) {
                refused = "document type declarations are not accepted";
            } else if (node.type() == pugi::node_pcdata && !KnownReferences(node.value())) {
                refused = "undeclared entity reference";
            }
            for (pugi::xml_attribute attribute : node.attributes()) {
                if (!KnownReferences(attribute.value())) {
                    refused = "undeclared entity reference";
                }
            }
            return refused.empty();
        });
        if (!refused.empty()) {
            return fail(refused);
        }
    }
    pugi::xml_parse_result result =
        tree_->doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!result) {
        return fail(std::string(result.description()) + " at " + Position(text, result.offset));
    }
    tree_->addStaging();
    return S_OK;
}

std::string XmlDocument::xml() const {
    StringWriter writer;
    for (pugi::xml_node node : tree_->doc.children()) {
        if (node != tree_->staging) {
            node.print(writer, "", pugi::format_raw | pugi::format_no_declaration,
                       pugi::encoding_utf8);
        }
    }
    return writer.out;
}

HRESULT XmlDocument::save(std::string_view url) {
    error_.clear();
    std::string path;
    if (FAILED(PathFromUrl(url, &path))) {
        error_ = "Not a local file: " + std::string(url);
        return E_INVALIDARG;
    }
    return WriteFileAtomically(path, xml(), &error_);
}

XmlNode XmlDocument::top() const {
    return XmlNode(tree_, tree_->doc);
}

XmlNode XmlDocument::firstChild() const {
    return top().firstChild();
}

std::vector<XmlNode> XmlDocument::childNodes() const {
    return top().childNodes();
}

XmlElement XmlDocument::documentElement() const {
    for (XmlNode node = firstChild(); node; node = node.nextSibling()) {
        if (node.isElement()) {
            return node.asElement();
        }
    }
    return {};
}

XmlElement XmlDocument::createElement(std::string_view name) {
    pugi::xml_node node = tree_->staging.append_child(std::string(name).c_str());
    return XmlElement(tree_, node);
}

HRESULT XmlDocument::appendChild(const XmlNode& child) {
    if (!child || child.tree_ != tree_ || child.node_ == tree_->staging) {
        return E_INVALIDARG;
    }
    return tree_->doc.insert_move_before(child.node_, tree_->staging) ? S_OK : E_INVALIDARG;
}

} // namespace tq::xml
