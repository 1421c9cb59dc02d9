#include "xml/persist_xml.h"
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <clocale>

using tq::xml::NodeType;
using tq::xml::XmlDocument;
using tq::xml::XmlElement;
using tq::xml::XmlNode;

namespace {

XmlElement Parse(XmlDocument& doc, const std::string& text) {
    EXPECT_EQ(doc.loadXml(text), S_OK) << doc.errorText();
    return doc.documentElement();
}

} // namespace

TEST(XmlElement, MissingAttributeReadsAsNull) {
    XmlDocument doc;
    XmlElement e = Parse(doc, "<amplifier type=\"Zelka\" serial=\"\"/>");
    Variant type = e.getAttribute("type");
    ASSERT_EQ(type.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(type.bstrVal), "Zelka");
    EXPECT_EQ(e.getAttribute("serial").vt, VT_BSTR);
    EXPECT_EQ(e.getAttribute("tqtype").vt, VT_NULL);
    // Names compare exactly.
    EXPECT_EQ(e.getAttribute("Type").vt, VT_NULL);
    // A missing attribute cannot be read as a number or a text.
    Variant missing = e.getAttribute("tqtype");
    Variant converted;
    EXPECT_TRUE(FAILED(VariantChangeType(converted.put(), &missing, 0, VT_I4)));
}

TEST(XmlElement, SetAttributeFromVariants) {
    struct Row {
        const char* name;
        Variant value;
        const char* text;
    };
    const Row rows[] = {
        {"long", Variant(std::int32_t{-123456}), "-123456"},
        {"short", Variant(std::int16_t{42}), "42"},
        {"bool", Variant(true), "-1"},
        {"text", Variant("T&Q"), "T&Q"},
        {"double", Variant(2.5), "2.5"},
    };
    // Numbers never take the user's decimal comma.
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument doc;
        XmlElement e = doc.createElement("e");
        ASSERT_EQ(e.setAttribute("a", row.value), S_OK);
        EXPECT_EQ(Utf8FromBstr(e.getAttribute("a").bstrVal), row.text);
    }
    std::setlocale(LC_ALL, saved.c_str());

    XmlDocument doc;
    XmlElement e = doc.createElement("e");
    e.setAttribute("a", "kept");
    Variant null;
    null.put()->vt = VT_NULL;
    EXPECT_TRUE(FAILED(e.setAttribute("a", null)));
    EXPECT_EQ(Utf8FromBstr(e.getAttribute("a").bstrVal), "kept");
}

TEST(XmlElement, TextIsTheTrimmedConcatenationOfDescendantText) {
    XmlDocument doc;
    XmlElement e = Parse(doc, "<T_S>\n  1E-12 <b>and</b><![CDATA[ more]]>\n</T_S>");
    EXPECT_EQ(e.text(), "1E-12 and more");
    XmlNode first = e.firstChild();
    EXPECT_EQ(first.type(), NodeType::Text);
    EXPECT_EQ(first.name(), "");
    EXPECT_EQ(first.nextSibling().type(), NodeType::Element);
    EXPECT_EQ(first.nextSibling().nextSibling().type(), NodeType::CData);
    EXPECT_FALSE(first.asElement());

    // Setting the text replaces every child; handles to the old ones stay usable.
    XmlNode old = e.firstChild().nextSibling();
    e.setText("0.0105");
    EXPECT_EQ(doc.xml(), "<T_S>0.0105</T_S>");
    EXPECT_EQ(e.childNodes().size(), 1u);
    EXPECT_EQ(old.name(), "b");
    EXPECT_FALSE(old.nextSibling());
    e.setText("");
    EXPECT_EQ(doc.xml(), "<T_S/>");
    EXPECT_FALSE(e.firstChild());
}

TEST(XmlElement, WhitespaceBetweenElementsIsNoNode) {
    XmlDocument doc;
    XmlElement e = Parse(doc, "<entry ID=\"x\">\n   <numeric>0.5</numeric>\n   </entry>");
    XmlNode first = e.firstChild();
    ASSERT_TRUE(first.isElement());
    EXPECT_EQ(first.name(), "numeric");
    EXPECT_FALSE(first.nextSibling());
    EXPECT_EQ(e.childNodes().size(), 1u);
}

TEST(XmlElement, TypedValuesRead) {
    struct Row {
        const char* xml;
        VARTYPE vt;
        double number;
        const char* text;
        HRESULT hr;
    };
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
        ASSERT_EQ(e.typedValue(value.put()), row.hr);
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
    EXPECT_EQ(Parse(doc, "<v/>").typedValue(nullptr), E_POINTER);
}

TEST(XmlElement, TypedValuesWrite) {
    XmlDocument doc;
    XmlElement root = doc.createElement("SetupFile");
    doc.appendChild(root);
    XmlElement s = doc.createElement("transducer-sensitivity");
    ASSERT_EQ(s.setDataType("r8"), S_OK);
    EXPECT_EQ(s.dataType(), "r8");
    ASSERT_EQ(s.setTypedValue(Variant(0.0105)), S_OK);
    root.appendChild(s);
    EXPECT_EQ(doc.xml(), "<SetupFile><transducer-sensitivity dt:dt=\"r8\">0.0105"
                         "</transducer-sensitivity></SetupFile>");

    // Values round-trip exactly, and a text that is a number is converted.
    for (double value : {1e-12, 0.1 + 0.2, -3.25e300, 42.0}) {
        ASSERT_EQ(s.setTypedValue(Variant(value)), S_OK);
        Variant back;
        ASSERT_EQ(s.typedValue(back.put()), S_OK);
        EXPECT_EQ(back.dblVal, value);
    }
    ASSERT_EQ(s.setTypedValue(Variant("2.5")), S_OK);
    EXPECT_EQ(s.text(), "2.5");
    EXPECT_TRUE(FAILED(s.setTypedValue(Variant("abc"))));
    EXPECT_EQ(s.text(), "2.5");

    XmlElement n = doc.createElement("n");
    ASSERT_EQ(n.setDataType("i4"), S_OK);
    ASSERT_EQ(n.setTypedValue(Variant(7.0)), S_OK);
    EXPECT_EQ(n.text(), "7");
    XmlElement plain = doc.createElement("MUX");
    ASSERT_EQ(plain.setTypedValue(Variant(std::int32_t{3})), S_OK);
    EXPECT_EQ(plain.text(), "3");
    EXPECT_EQ(plain.dataType(), "");
    EXPECT_EQ(plain.setDataType("bin.base64"), E_INVALIDARG);
}

TEST(XmlElement, AppendChildRefusesCyclesAndOtherDocuments) {
    XmlDocument doc;
    XmlElement a = doc.createElement("a");
    XmlElement b = doc.createElement("b");
    ASSERT_EQ(a.appendChild(b), S_OK);
    EXPECT_EQ(b.appendChild(a), E_INVALIDARG);
    EXPECT_EQ(a.appendChild(a), E_INVALIDARG);
    XmlDocument other;
    EXPECT_EQ(a.appendChild(other.createElement("c")), E_INVALIDARG);
    EXPECT_EQ(other.appendChild(a), E_INVALIDARG);
    EXPECT_EQ(a.appendChild(XmlNode()), E_INVALIDARG);
    // Unattached elements are not shown and are no siblings of each other.
    EXPECT_EQ(doc.xml(), "");
    EXPECT_FALSE(doc.firstChild());
    EXPECT_FALSE(a.nextSibling());
    ASSERT_EQ(doc.appendChild(a), S_OK);
    EXPECT_EQ(doc.xml(), "<a><b/></a>");
    EXPECT_EQ(a.ownerDocument().documentElement().name(), "a");
    // An element made through the owner document lands in the same tree.
    XmlElement c = b.ownerDocument().createElement("c");
    ASSERT_EQ(b.appendChild(c), S_OK);
    EXPECT_EQ(doc.xml(), "<a><b><c/></b></a>");
}

TEST(XmlElement, NullHandlesAreHarmless) {
    XmlElement none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.type(), NodeType::None);
    EXPECT_EQ(none.getAttribute("x").vt, VT_NULL);
    EXPECT_EQ(none.text(), "");
    EXPECT_FALSE(none.firstChild());
    none.setText("x");
    none.setAttribute("a", "b");
    EXPECT_EQ(none.appendChild(XmlNode()), E_INVALIDARG);
}

TEST(PersistXml, KeepsItsIdentity) {
    EXPECT_EQ(GuidToString(uuidof<IPersistXML>()), "{7F366CD5-E559-44C6-9F8C-8134FDFE0383}");
}
