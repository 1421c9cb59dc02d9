// The readers of setup and data files: attribute texts, whole numbers and element children.
#include "xml/attribute_readers.h"

#include <gtest/gtest.h>

namespace {

using tq::xml::XmlDocument;
using tq::xml::XmlElement;

TEST(AttributeReaders, TextsNumbersAndChildren) {
    XmlDocument doc;
    // The root mixes text, a comment and two elements, so the child readers have something to
    // skip.
    ASSERT_EQ(doc.LoadXml(R"(<a serial="1000100" type="" n="12x">text<b/><!--c--><c/></a>)"),
              S_OK)
        << doc.ErrorText();
    const XmlElement root = doc.DocumentElement();
    EXPECT_EQ(tq::xml::AttributeText(root, "serial"), "1000100");
    EXPECT_EQ(tq::xml::AttributeText(root, "type"), "") << "empty is there";
    EXPECT_EQ(tq::xml::AttributeText(root, "none"), std::nullopt);
    EXPECT_EQ(tq::xml::WholeNumber("1000100"), 1000100);
    EXPECT_EQ(tq::xml::WholeNumber("12x"), std::nullopt);
    // This is beyond the 32-bit range and must give no value rather than a wrapped or clamped one.
    EXPECT_EQ(tq::xml::WholeNumber("99999999999"), std::nullopt);
    const std::vector<XmlElement> children = tq::xml::ChildElements(root);
    // Only b and c count; the text and the comment between them are passed over.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].TagName(), "c");
    EXPECT_EQ(tq::xml::FirstChildElement(root).TagName(), "b");
    // b is empty, so asking for its first child gives a null handle.
    EXPECT_FALSE(tq::xml::FirstChildElement(children[0]));
}

} // namespace
