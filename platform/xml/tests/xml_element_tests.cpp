/*
 * Checks single elements and nodes: attributes as VARIANTs, text and children, typed values under
 * dt:dt, and the rules for moving nodes. Elements come either from a parsed text or from
 * CreateElement, and results are read back through the handle and often through Xml() too. Several
 * tests keep a handle while the tree changes around it, since handles must stay usable. Refused
 * calls are followed by a check that the former content is still there.
 */
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <clocale>

using tq::xml::NodeType;
using tq::xml::XmlDocument;
using tq::xml::XmlElement;
using tq::xml::XmlNode;

namespace {

// The caller owns the document so that it can inspect Xml() later. EXPECT is used because ASSERT
// works only in functions returning void.
XmlElement Parse(XmlDocument& doc, const std::string& text) {
    EXPECT_EQ(doc.LoadXml(text), S_OK) << doc.ErrorText();
    return doc.DocumentElement();
}

} // namespace

TEST(XmlElement, MissingAttributeReadsAsNull) {
    XmlDocument doc;
    XmlElement e = Parse(doc, "<amplifier type=\"Zelka\" serial=\"\"/>");
    Variant type = e.GetAttribute("type");
    ASSERT_EQ(type.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(type.bstrVal), "Zelka");
    // An attribute that is present but empty is a text, unlike the missing one below.
    EXPECT_EQ(e.GetAttribute("serial").vt, VT_BSTR);
    EXPECT_EQ(e.GetAttribute("tqtype").vt, VT_NULL);
    // Names compare exactly.
    EXPECT_EQ(e.GetAttribute("Type").vt, VT_NULL);
    // A missing attribute cannot be read as a number or a text.
    Variant missing = e.GetAttribute("tqtype");
    Variant converted;
    EXPECT_TRUE(FAILED(VariantChangeType(converted.put(), &missing, 0, VT_I4)));
}

TEST(XmlElement, SetAttributeFromVariants) {
    struct Row {
        const char* name;
        Variant value;
        const char* text;
    };
    // true becomes "-1" because VARIANT_TRUE is -1, and the conversion to text goes through the
    // number.
    const Row rows[] = {
        {"long", Variant(std::int32_t{-123456}), "-123456"},
        {"short", Variant(std::int16_t{42}), "42"},
        {"bool", Variant(true), "-1"},
        {"text", Variant("T&Q"), "T&Q"},
        {"double", Variant(2.5), "2.5"},
    };
    // Numbers never take the user's decimal comma.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the returned text, so it is copied before the locale
    // changes.
    std::string saved = old ? old : "C";
    // Under this locale C formatting would write 2.5 as "2,5". If it is not installed, the call
    // changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument doc;
        XmlElement e = doc.CreateElement("e");
        ASSERT_EQ(e.SetAttribute("a", row.value), S_OK);
        EXPECT_EQ(Utf8FromBstr(e.GetAttribute("a").bstrVal), row.text);
    }
    std::setlocale(LC_ALL, saved.c_str());

    XmlDocument doc;
    XmlElement e = doc.CreateElement("e");
    e.SetAttribute("a", "kept");
    Variant null;
    null.put()->vt = VT_NULL;
    // VT_NULL has no text form, so the conversion fails before the attribute is changed.
    EXPECT_TRUE(FAILED(e.SetAttribute("a", null)));
    EXPECT_EQ(Utf8FromBstr(e.GetAttribute("a").bstrVal), "kept");
}

TEST(XmlElement, TextIsTheConcatenationOfDescendantText) {
    XmlDocument doc;
    // Text, a nested element and CDATA contribute in document order, and the leading line end
    // stays because it belongs to a text with content.
    XmlElement e = Parse(doc, "<T_S>\n  1E-12 <b>and</b><![CDATA[ more]]>\n</T_S>");
    // The line end alone after the last child is indentation, no text.
    EXPECT_EQ(e.Text(), "\n  1E-12 and more");
    XmlNode first = e.FirstChild();
    EXPECT_EQ(first.Type(), NodeType::Text);
    EXPECT_EQ(first.Name(), "");
    EXPECT_EQ(first.NextSibling().Type(), NodeType::Element);
    EXPECT_EQ(first.NextSibling().NextSibling().Type(), NodeType::CData);
    // A text node cannot be viewed as an element, so the conversion gives a null handle.
    EXPECT_FALSE(first.AsElement());

    // Setting the text replaces every child; handles to the old ones stay usable.
    XmlNode old = e.FirstChild().NextSibling();
    e.SetText("0.0105");
    EXPECT_EQ(doc.Xml(), "<T_S>0.0105</T_S>");
    EXPECT_EQ(e.ChildNodes().size(), 1u);
    EXPECT_EQ(old.Name(), "b");
    // The replaced children all end up outside the document together, yet must not appear as
    // siblings there.
    EXPECT_FALSE(old.NextSibling());
    e.SetText("");
    EXPECT_EQ(doc.Xml(), "<T_S/>");
    // Setting empty text must not leave an empty text node behind.
    EXPECT_FALSE(e.FirstChild());
}

TEST(XmlElement, WhitespaceBetweenElementsIsNoNode) {
    XmlDocument doc;
    XmlElement e = Parse(doc, "<entry ID=\"x\">\n   <numeric>0.5</numeric>\n   </entry>");
    XmlNode first = e.FirstChild();
    ASSERT_TRUE(first.IsElement());
    EXPECT_EQ(first.Name(), "numeric");
    EXPECT_FALSE(first.NextSibling());
    // Both blank runs around numeric are dropped, so it is the one child.
    EXPECT_EQ(e.ChildNodes().size(), 1u);
}

TEST(XmlElement, TypedValuesRead) {
    struct Row {
        const char* xml;
        VARTYPE vt;
        double number;
        const char* text;
        HRESULT hr;
    };
    // Numbers may have blanks around them, but a decimal comma, "nan", empty content and a value
    // beyond 32 bits are mismatches. Without a type, or with "string", the content comes back as
    // text even if it looks like a number.
    const Row rows[] = {
        {"<v dt:dt=\"r8\">0.0105</v>", VT_R8, 0.0105, nullptr, S_OK},
        {"<v dt:dt=\"r8\"> 1E-12 </v>", VT_R8, 1e-12, nullptr, S_OK},
        {"<v dt:dt=\"r8\">-2</v>", VT_R8, -2, nullptr, S_OK},
        {"<v dt:dt=\"i4\">-17</v>", VT_I4, -17, nullptr, S_OK},
        {"<v dt:dt=\"string\">12</v>", VT_BSTR, 0, "12", S_OK},
        {"<v>O</v>", VT_BSTR, 0, "O", S_OK},
        {"<v dt:dt=\"r8\">0,5</v>", VT_EMPTY, 0, nullptr, DISP_E_TYPEMISMATCH},
        {"<v dt:dt=\"r8\">nan</v>", VT_EMPTY, 0, nullptr, DISP_E_TYPEMISMATCH},
        {"<v dt:dt=\"r8\"></v>", VT_EMPTY, 0, nullptr, DISP_E_TYPEMISMATCH},
        {"<v dt:dt=\"i4\">99999999999</v>", VT_EMPTY, 0, nullptr, DISP_E_TYPEMISMATCH},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        XmlDocument doc;
        XmlElement e = Parse(doc, row.xml);
        Variant value;
        ASSERT_EQ(e.TypedValue(value.put()), row.hr);
        // In the failing rows this proves that the output stays VT_EMPTY.
        EXPECT_EQ(value.vt, row.vt);
        if (row.vt == VT_R8) {
            EXPECT_DOUBLE_EQ(value.dblVal, row.number);
        } else if (row.vt == VT_I4) {
            EXPECT_EQ(value.lVal, static_cast<std::int32_t>(row.number));
        } else if (row.vt == VT_BSTR) {
            EXPECT_EQ(Utf8FromBstr(value.bstrVal), row.text);
        }
    }
    XmlDocument doc;
    EXPECT_EQ(Parse(doc, "<v/>").TypedValue(nullptr), E_POINTER);
}

TEST(XmlElement, TypedValuesWrite) {
    XmlDocument doc;
    XmlElement root = doc.CreateElement("SetupFile");
    doc.AppendChild(root);
    XmlElement s = doc.CreateElement("transducer-sensitivity");
    // The type has to be set first, because SetTypedValue picks its conversion from the attribute.
    ASSERT_EQ(s.SetDataType("r8"), S_OK);
    EXPECT_EQ(s.DataType(), "r8");
    ASSERT_EQ(s.SetTypedValue(Variant(0.0105)), S_OK);
    root.AppendChild(s);
    EXPECT_EQ(doc.Xml(), "<SetupFile><transducer-sensitivity dt:dt=\"r8\">0.0105"
                         "</transducer-sensitivity></SetupFile>");

    // Values round-trip exactly, and a text that is a number is converted.
    for (double value : {1e-12, 0.1 + 0.2, -3.25e300, 42.0}) {
        ASSERT_EQ(s.SetTypedValue(Variant(value)), S_OK);
        Variant back;
        ASSERT_EQ(s.TypedValue(back.put()), S_OK);
        // Compared exactly, not within a tolerance: 0.1 + 0.2 must be stored as
        // 0.30000000000000004 and not shortened to 0.3.
        EXPECT_EQ(back.dblVal, value);
    }
    ASSERT_EQ(s.SetTypedValue(Variant("2.5")), S_OK);
    EXPECT_EQ(s.Text(), "2.5");
    EXPECT_TRUE(FAILED(s.SetTypedValue(Variant("abc"))));
    // The failed conversion happens before the text is replaced, so the former number stays.
    EXPECT_EQ(s.Text(), "2.5");

    XmlElement n = doc.CreateElement("n");
    ASSERT_EQ(n.SetDataType("i4"), S_OK);
    // A double given to an i4 element is converted to an integer first, so no decimal part is
    // written.
    ASSERT_EQ(n.SetTypedValue(Variant(7.0)), S_OK);
    EXPECT_EQ(n.Text(), "7");
    XmlElement plain = doc.CreateElement("MUX");
    ASSERT_EQ(plain.SetTypedValue(Variant(std::int32_t{3})), S_OK);
    EXPECT_EQ(plain.Text(), "3");
    // Writing a number to an untyped element does not add a type to it.
    EXPECT_EQ(plain.DataType(), "");
    EXPECT_EQ(plain.SetDataType("bin.base64"), E_INVALIDARG);
}

// The tree cannot keep a NUL: a text or value holding one is refused, never cut at it.
TEST(XmlElement, TextsWithANulAreRefusedAndTheElementStays) {
    using namespace std::string_view_literals;
    XmlDocument doc;
    XmlElement root = doc.CreateElement("SetupFile");
    doc.AppendChild(root);
    ASSERT_EQ(root.SetText("rig 1"), S_OK);
    ASSERT_EQ(root.SetAttribute("position", "rig 1"), S_OK);
    EXPECT_EQ(root.SetText("rig\0 2"sv), E_INVALIDARG);
    EXPECT_EQ(root.SetAttribute("position", "rig\0 2"sv), E_INVALIDARG);
    EXPECT_EQ(root.SetAttribute("other", "\0"sv), E_INVALIDARG);
    // A BSTR carries its length, so the NUL and the characters after it reach the conversion and
    // have to be noticed there.
    Bstr withNul(u"rig\0 2"sv);
    EXPECT_EQ(root.SetAttribute("position", Variant(withNul.get())), E_INVALIDARG);
    EXPECT_EQ(root.SetTypedValue(Variant(withNul.get())), E_INVALIDARG);
    // None of the refused calls may have changed the text, cut the attribute or created the one
    // named "other".
    EXPECT_EQ(doc.Xml(), "<SetupFile position=\"rig 1\">rig 1</SetupFile>");
}

TEST(XmlElement, AppendChildRefusesCyclesAndOtherDocuments) {
    XmlDocument doc;
    XmlElement a = doc.CreateElement("a");
    XmlElement b = doc.CreateElement("b");
    // Neither element is in the document yet, so nodes can be joined before they are placed.
    ASSERT_EQ(a.AppendChild(b), S_OK);
    // b already lies under a, so this move would close a loop; the next line tries the shortest
    // loop, a node under itself.
    EXPECT_EQ(b.AppendChild(a), E_INVALIDARG);
    EXPECT_EQ(a.AppendChild(a), E_INVALIDARG);
    XmlDocument other;
    EXPECT_EQ(a.AppendChild(other.CreateElement("c")), E_INVALIDARG);
    EXPECT_EQ(other.AppendChild(a), E_INVALIDARG);
    EXPECT_EQ(a.AppendChild(XmlNode()), E_INVALIDARG);
    // Unattached elements are not shown and are no siblings of each other.
    EXPECT_EQ(doc.Xml(), "");
    EXPECT_FALSE(doc.FirstChild());
    EXPECT_FALSE(a.NextSibling());
    ASSERT_EQ(doc.AppendChild(a), S_OK);
    EXPECT_EQ(doc.Xml(), "<a><b/></a>");
    EXPECT_EQ(a.OwnerDocument().DocumentElement().Name(), "a");
    // An element made through the owner document lands in the same tree.
    XmlElement c = b.OwnerDocument().CreateElement("c");
    ASSERT_EQ(b.AppendChild(c), S_OK);
    EXPECT_EQ(doc.Xml(), "<a><b><c/></b></a>");
}

TEST(XmlElement, NullHandlesAreHarmless) {
    // A default handle has neither a tree nor a node, and the calls below must cope with both
    // missing.
    XmlElement none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Type(), NodeType::None);
    EXPECT_EQ(none.GetAttribute("x").vt, VT_NULL);
    EXPECT_EQ(none.Text(), "");
    EXPECT_FALSE(none.FirstChild());
    // Both setters have nothing to write to here, and the point is that they return without
    // touching the missing tree.
    none.SetText("x");
    none.SetAttribute("a", "b");
    EXPECT_EQ(none.AppendChild(XmlNode()), E_INVALIDARG);
}
