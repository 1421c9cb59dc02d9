#include "xml/xml_document.h"
#include "tree.h"
#include "xml_source.h"

#include <algorithm>

namespace tq::xml {

namespace {

// pugixml writes a CR of a text as it is, which a reader takes for a line end
// (and a CR LF for one line end): written as a reference it reads back as a CR.
// Texts are the only place a CR can be: a loaded document has none left
// elsewhere, and pugixml writes attribute values with references of its own.
struct StringWriter : pugi::xml_writer {
    void write(const void* data, std::size_t size) override {
        std::string_view chunk(static_cast<const char*>(data), size);
        for (std::size_t cr = chunk.find('\r'); cr != std::string_view::npos;
             cr = chunk.find('\r')) {
            out.append(chunk.substr(0, cr)).append("&#13;");
            chunk.remove_prefix(cr + 1);
        }
        out.append(chunk);
    }
    std::string out;
};

// A text of blanks only is kept where it is an element's only child: that is a
// value. Blanks beside elements are the indentation of a file written by hand.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The predefined entities and character references are the only references a
// document may hold: it has no declarations of its own.
// Why a text's references cannot be read as written (an undeclared entity, or a character
// reference to NUL, which the tree could only keep by cutting the text there); null when
// they can.
const char* RefusedReference(std::string_view text) {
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
            if (known && rest.substr(digits, end - digits).find_first_not_of('0') ==
                             std::string_view::npos) {
                return "character reference to NUL";
            }
        }
        if (!known) {
            return "undeclared entity reference";
        }
    }
    return nullptr;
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

HRESULT XmlDocument::Load(std::string_view url) {
    tree_ = std::make_shared<Tree>();
    error_.clear();
    std::string path;
    if (FAILED(PathFromUrl(url, &path))) {
        error_ = "Not a local file: " + std::string(url);
        return E_INVALIDARG;
    }
    std::string content;
    HRESULT hr = ReadWholeFile(path, &content, &error_);
    return FAILED(hr) ? hr : Parse(content, path);
}

HRESULT XmlDocument::LoadXml(std::string_view text) {
    tree_ = std::make_shared<Tree>();
    error_.clear();
    return Parse(text, "text");
}

HRESULT XmlDocument::Parse(std::string_view text, std::string_view origin) {
    auto fail = [&](const std::string& why) {
        error_ = std::string(origin) + ": " + why;
        tree_ = std::make_shared<Tree>();
        return E_FAIL;
    };
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return fail("NUL character at " + Position(text, static_cast<std::ptrdiff_t>(nul)));
    }
    // First pass with references left as written, to refuse what the second
    // pass would silently keep: a document type (with its entity
    // declarations and external subsets) and undeclared entities.
    {
        pugi::xml_document raw;
        unsigned rawFlags = (kParseFlags | pugi::parse_doctype) & ~pugi::parse_escapes;
        pugi::xml_parse_result result = raw.load_buffer(text.data(), text.size(), rawFlags);
        if (!result) {
            return fail(std::string(result.description()) + " at " + Position(text, result.offset));
        }
        std::string refused;
        VisitDescendants(raw, [&](pugi::xml_node node) {
            if (node.type() == pugi::node_doctype) {
                refused = "document type declarations are not accepted";
            } else if (const char* why = node.type() == pugi::node_pcdata
                                             ? RefusedReference(node.value())
                                             : nullptr) {
                refused = why;
            }
            for (pugi::xml_attribute attribute : node.attributes()) {
                if (const char* why = RefusedReference(attribute.value())) {
                    refused = why;
                }
            }
            return refused.empty();
        });
        if (!refused.empty()) {
            return fail(refused);
        }
    }
    pugi::xml_parse_result result = tree_->doc.load_buffer(text.data(), text.size(), kParseFlags);
    if (!result) {
        return fail(std::string(result.description()) + " at " + Position(text, result.offset));
    }
    tree_->AddStaging();
    return S_OK;
}

std::string XmlDocument::Xml() const {
    StringWriter writer;
    for (pugi::xml_node node : tree_->doc.children()) {
        if (node != tree_->staging) {
            node.print(writer, "", pugi::format_raw | pugi::format_no_declaration,
                       pugi::encoding_utf8);
        }
    }
    return writer.out;
}

HRESULT XmlDocument::Save(std::string_view url) {
    error_.clear();
    std::string path;
    if (FAILED(PathFromUrl(url, &path))) {
        error_ = "Not a local file: " + std::string(url);
        return E_INVALIDARG;
    }
    return WriteFileAtomically(path, Xml(), &error_);
}

XmlNode XmlDocument::Top() const {
    return XmlNode(tree_, Data(tree_->doc));
}

XmlNode XmlDocument::FirstChild() const {
    return Top().FirstChild();
}

std::vector<XmlNode> XmlDocument::ChildNodes() const {
    return Top().ChildNodes();
}

XmlElement XmlDocument::DocumentElement() const {
    for (XmlNode node = FirstChild(); node; node = node.NextSibling()) {
        if (node.IsElement()) {
            return node.AsElement();
        }
    }
    return {};
}

XmlElement XmlDocument::CreateElement(std::string_view name) {
    pugi::xml_node node = tree_->staging.append_child(std::string(name).c_str());
    return XmlElement(tree_, Data(node));
}

HRESULT XmlDocument::AppendChild(const XmlNode& child) {
    if (!child || child.tree_ != tree_ || Pugi(child.node_) == tree_->staging) {
        return E_INVALIDARG;
    }
    return tree_->doc.insert_move_before(Pugi(child.node_), tree_->staging) ? S_OK : E_INVALIDARG;
}

} // namespace tq::xml
