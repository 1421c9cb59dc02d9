#pragma once

#include "com/result.h"
#include "com/variant.h"
#include "xml/export.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The document object model that setup files, data files and the dictionary
// are read and written with. Nodes are handles: each keeps the tree it belongs
// to alive, so a handle never dangles, whatever happens to the document. The
// library is shared, so a handle made by one server is used as it is by another.
// A document is used by one thread at a time.
//
// Text is kept exactly: what SetText or SetTypedValue writes is what Text reads,
// also after a save and a reload (line ends, blanks, a text of blanks only).
namespace tq::xml {

struct Tree;
struct NodeData; // the library's own
class XmlDocument;
class XmlElement;

// Numbered as the node types of the usual document object model.
enum class NodeType {
    None = 0,
    Element = 1,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
};

class TQ_XML_API XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return node_ != nullptr; }
    NodeType Type() const;
    bool IsElement() const { return Type() == NodeType::Element; }
    // The tag name of an element; empty for other nodes.
    std::string Name() const;

    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    std::vector<XmlNode> ChildNodes() const;
    // This node as an element; a null element when it is not one.
    XmlElement AsElement() const;
    XmlDocument OwnerDocument() const;

    // The text of every text and character-data node below, concatenated in
    // document order, as it stands (blanks and line ends included).
    std::string Text() const;

protected:
    friend class XmlDocument;
    friend class XmlElement;
    XmlNode(std::shared_ptr<Tree> tree, NodeData* node);
    // The handle of a node, or a null one where the tree's internal nodes are.
    XmlNode Wrap(NodeData* node) const;

    std::shared_ptr<Tree> tree_;
    NodeData* node_ = nullptr;
};

class TQ_XML_API XmlElement : public XmlNode {
public:
    XmlElement() = default;

    std::string TagName() const { return Name(); }

    // The attribute's value as a text variant; VT_NULL when it is missing.
    Variant GetAttribute(std::string_view name) const;
    // Numbers are written in decimal in the C locale; a value that cannot be
    // made a text gives the conversion's code and leaves the attribute alone.
    // A text holding a NUL character cannot be kept: E_INVALIDARG, and the
    // element stays as it was (also for SetText and SetTypedValue).
    HRESULT SetAttribute(std::string_view name, const VARIANT& value);
    HRESULT SetAttribute(std::string_view name, std::string_view value);

    // Replaces every child by one text node (none for an empty text).
    HRESULT SetText(std::string_view text);

    // The data type named by the element's "dt:dt" attribute; empty when untyped.
    std::string DataType() const;
    // "r8", "i4" or "string"; anything else gives E_INVALIDARG.
    HRESULT SetDataType(std::string_view type);
    // The text converted to the element's data type: VT_R8 for "r8", VT_I4 for
    // "i4" (blanks around the number allowed), VT_BSTR otherwise. Text that
    // does not fit gives DISP_E_TYPEMISMATCH.
    HRESULT TypedValue(VARIANT* out) const;
    // Writes the value as the text of the element's data type ("r8" in the
    // shortest form that reads back as the same number).
    HRESULT SetTypedValue(const VARIANT& value);

    // Moves child (an element this document created, or one already in it)
    // to the end of this element's children. E_INVALIDARG for a node of
    // another document, for this element itself or one of its ancestors.
    HRESULT AppendChild(const XmlNode& child);

private:
    friend class XmlNode;
    friend class XmlDocument;
    using XmlNode::XmlNode;
};

class TQ_XML_API XmlDocument {
public:
    // An empty document.
    XmlDocument();

    // Reads a document from a "file://" URL or a plain path (taken literally,
    // no percent-decoding); other schemes give E_INVALIDARG. A document type
    // declaration or an undeclared entity reference is refused. On failure
    // the document is empty and ErrorText() says why.
    HRESULT Load(std::string_view url);
    // Reads a document from text.
    HRESULT LoadXml(std::string_view text);
    // Writes the document to a "file://" URL or a plain path: UTF-8, no
    // declaration, no indentation. The file is written beside the target and
    // renamed over it, so a failed save leaves an earlier file whole.
    HRESULT Save(std::string_view url);
    // The text that Save writes.
    std::string Xml() const;
    // Why the last load or save failed.
    const std::string& ErrorText() const { return error_; }

    XmlNode FirstChild() const;
    std::vector<XmlNode> ChildNodes() const;
    // The first element at the top of the document.
    XmlElement DocumentElement() const;

    // A new element owned by this document and attached nowhere yet.
    XmlElement CreateElement(std::string_view name);
    // Moves child to the end of the document's top-level nodes.
    HRESULT AppendChild(const XmlNode& child);

private:
    friend class XmlNode;
    explicit XmlDocument(std::shared_ptr<Tree> tree) : tree_(std::move(tree)) {}
    HRESULT Parse(std::string_view text, std::string_view origin);
    XmlNode Top() const;

    std::shared_ptr<Tree> tree_;
    std::string error_;
};

} // namespace tq::xml
