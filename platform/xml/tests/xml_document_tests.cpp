/*
 * Checks documents as a whole: loading from text and from files, the exact bytes saved, what the
 * parser refuses, and what a failed save leaves behind. Most tests build or parse a tree, send it
 * through Save and Load in a TempFolder, and compare Xml() or single nodes with literal texts. The
 * FailedSave fixture first saves an old version and then makes the save of a new one fail in
 * different ways. Its folder permissions and process limits must be put back before the results
 * are checked.
 */
#include "temp_folder.h"
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using tq::xml::NodeType;
using tq::xml::XmlDocument;
using tq::xml::XmlElement;
using tq::xml::XmlNode;

namespace {

// The tree as one line of names and texts, to compare two loads.
std::string Outline(const XmlNode& node) {
    // Children are visited in order and elements recurse. The start node's own name and the
    // attributes are left out, so a test that cares about those must compare Xml() as well. Other
    // nodes carry their type number, so a text and a CDATA section with equal content still
    // differ.
    std::string out;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElement()) {
            out += "<" + child.Name() + ">" + Outline(child) + "</>";
        } else {
            out += "[" + std::to_string(static_cast<int>(child.Type())) + ":" + child.Text() + "]";
        }
    }
    return out;
}

// Holds the same elements, attributes and texts as kOneLine, plus a declaration, a comment and
// indentation that loading has to drop.
constexpr const char* kPretty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!-- saved by hand -->\n"
                                "<xml>\n"
                                "  <setup>\n"
                                "    <amplifier type=\"Zelka\" serial=\"12\">\n"
                                "      <POL_SUP>P200V</POL_SUP>\n"
                                "      <channel number=\"1\">\n"
                                "        <O_S>-60</O_S>\n"
                                "      </channel>\n"
                                "    </amplifier>\n"
                                "  </setup>\n"
                                "</xml>\n";

constexpr const char* kOneLine = "<xml><setup><amplifier type=\"Zelka\" serial=\"12\">"
                                 "<POL_SUP>P200V</POL_SUP><channel number=\"1\"><O_S>-60</O_S>"
                                 "</channel></amplifier></setup></xml>";

} // namespace

TEST(XmlDocument, PrettyPrintedAndOneLineFilesGiveTheSameTree) {
    TempFolder folder;
    WriteFile(folder.File("pretty.zlk"), kPretty);
    WriteFile(folder.File("line.zlk"), kOneLine);
    XmlDocument pretty;
    XmlDocument line;
    // One document is loaded by URL and the other by plain path, so both forms of address are
    // covered.
    ASSERT_EQ(pretty.Load("file://" + folder.File("pretty.zlk")), S_OK) << pretty.ErrorText();
    ASSERT_EQ(line.Load(folder.File("line.zlk")), S_OK) << line.ErrorText();

    EXPECT_EQ(Outline(XmlNode(pretty.FirstChild())), Outline(XmlNode(line.FirstChild())));
    // This also covers the root name and the attributes, which Outline leaves out.
    EXPECT_EQ(pretty.Xml(), kOneLine);
    // The declaration, the comment and the blank text between elements are no
    // nodes: the first child of the first child is the "setup" element.
    XmlNode setup = pretty.FirstChild().FirstChild();
    ASSERT_TRUE(setup.IsElement());
    EXPECT_EQ(setup.Name(), "setup");
    // Only a line end follows setup inside the root, and that must not show up as a sibling.
    EXPECT_FALSE(setup.NextSibling());
    EXPECT_EQ(pretty.DocumentElement().Name(), "xml");
}

TEST(XmlDocument, SavesWithoutDeclarationOrIndentationAndEscapes) {
    TempFolder folder;
    XmlDocument doc;
    XmlElement root = doc.CreateElement("SetupFile");
    root.SetAttribute("xmlns:dt", "urn:schemas-microsoft-com:datatypes");
    ASSERT_EQ(doc.AppendChild(root), S_OK);
    XmlElement amplifier = doc.CreateElement("amplifier");
    amplifier.SetAttribute("type", "TQRv40");
    // The number goes through the VARIANT overload and must be written as "100".
    ASSERT_EQ(amplifier.SetAttribute("serial", Variant(std::int32_t{100})), S_OK);
    XmlElement mux = doc.CreateElement("MUX");
    mux.SetText("3");
    ASSERT_EQ(amplifier.AppendChild(mux), S_OK);
    XmlElement position = doc.CreateElement("position");
    // Text and attribute escape differently: the text needs & < > escaped but keeps its quotes,
    // while the attribute needs & < and the double quote escaped and keeps > and the single quote.
    position.SetText("a<b & \"c\" > 'd' \xC3\xA9");
    position.SetAttribute("note", "<&\"'>");
    ASSERT_EQ(amplifier.AppendChild(position), S_OK);
    ASSERT_EQ(amplifier.AppendChild(doc.CreateElement("empty")), S_OK);
    // Appended after it went into the tree: the handle still names the node.
    ASSERT_EQ(root.AppendChild(amplifier), S_OK);
    // Created but never placed, this element must show up neither in the saved file nor in Xml().
    XmlElement unattached = doc.CreateElement("never-appended");

    std::string expected = "<SetupFile xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                           "<amplifier type=\"TQRv40\" serial=\"100\"><MUX>3</MUX>"
                           "<position note=\"&lt;&amp;&quot;'>\">a&lt;b &amp; \"c\" &gt; "
                           "'d' \xC3\xA9</position><empty/></amplifier></SetupFile>";
    ASSERT_EQ(doc.Save("file://" + folder.File("a.dat")), S_OK) << doc.ErrorText();
    // Comparing whole contents also proves that no declaration, byte order mark or final line end
    // is written.
    EXPECT_EQ(ReadFile(folder.File("a.dat")), expected);
    EXPECT_EQ(doc.Xml(), expected);

    XmlDocument again;
    ASSERT_EQ(again.Load(folder.File("a.dat")), S_OK);
    EXPECT_EQ(again.Xml(), expected);
    // The path runs from SetupFile to amplifier, then to MUX and its sibling position.
    XmlElement readBack =
        again.DocumentElement().FirstChild().FirstChild().NextSibling().AsElement();
    EXPECT_EQ(readBack.Text(), "a<b & \"c\" > 'd' \xC3\xA9");
    EXPECT_EQ(Utf8FromBstr(readBack.GetAttribute("note").bstrVal), "<&\"'>");
}

TEST(XmlDocument, TextsAndAttributesReadBackAsWrittenAfterAReload) {
    struct Row {
        const char* name;
        std::string value;
    };
    // Written raw, these values would not survive: an XML parser turns a carriage return into a
    // line feed, and tabs or line ends in an attribute into blanks. Text made of blanks alone must
    // also be told apart from indentation, which loading drops.
    const Row rows[] = {
        {"carriage return", "a\rb"},
        {"line end pair", "a\r\nb"},
        {"trailing carriage return", "name\r"},
        {"blank", " "},
        {"blanks and tabs", " \t  "},
        {"line ends only", "\n\r\n"},
        {"leading and trailing blanks", "  Channel 1  "},
        {"tab inside", "a\tb"},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument doc;
        XmlElement root = doc.CreateElement("setup");
        ASSERT_EQ(doc.AppendChild(root), S_OK);
        XmlElement name = doc.CreateElement("NAME");
        name.SetText(row.value);
        name.SetAttribute("note", row.value);
        ASSERT_EQ(root.AppendChild(name), S_OK);
        // The second element shows that blank text inside NAME does not disturb what follows it.
        ASSERT_EQ(root.AppendChild(doc.CreateElement("next")), S_OK);
        // Checked before saving, so that a failure here points to SetText and not to writing or
        // parsing.
        EXPECT_EQ(name.Text(), row.value);
        ASSERT_EQ(doc.Save(folder.File("t.zlk")), S_OK) << doc.ErrorText();

        XmlDocument again;
        ASSERT_EQ(again.Load(folder.File("t.zlk")), S_OK) << again.ErrorText();
        XmlElement back = again.DocumentElement().FirstChild().AsElement();
        // A null handle would read as empty text and hide the real cause, so the row stops here.
        ASSERT_TRUE(back);
        EXPECT_EQ(back.Text(), row.value);
        EXPECT_EQ(Utf8FromBstr(back.GetAttribute("note").bstrVal), row.value);
        EXPECT_EQ(back.NextSibling().Name(), "next");
        // Saved again, the file does not change.
        EXPECT_EQ(again.Xml(), doc.Xml());
    }
}

TEST(XmlDocument, LineEndsOfAFileReadAsLineEnds) {
    XmlDocument doc;
    ASSERT_EQ(doc.LoadXml("<a>one\r\ntwo\rthree</a>"), S_OK);
    // Raw carriage returns in the source are normalised: "\r\n" becomes one line feed, and so does
    // a lone "\r". This differs from a carriage return set through SetText, which must survive a
    // save and reload.
    EXPECT_EQ(doc.DocumentElement().Text(), "one\ntwo\nthree");
    EXPECT_EQ(doc.Xml(), "<a>one\ntwo\nthree</a>");
}

TEST(XmlDocument, RefusesDocumentTypesAndUndeclaredEntities) {
    struct Row {
        const char* name;
        const char* text;
    };
    // The first rows need a document type, with or without entities, and the next ones fail on the
    // reference or the nesting alone. Both kinds must be refused without expanding or fetching
    // anything.
    const Row rows[] = {
        {"internal entity", "<!DOCTYPE a [<!ENTITY x \"boom\">]><a>&x;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"},
        {"external subset", "<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>"},
        {"undeclared entity in text", "<a>&x;</a>"},
        {"undeclared entity in attribute", "<a b=\"&x;\"/>"},
        {"unterminated reference", "<a>&amp</a>"},
        {"not well formed", "<a><b></a>"},
        // The tree could keep these only by cutting the text at the NUL.
        {"reference to NUL in text", "<a>rig&#0; 2</a>"},
        {"hexadecimal reference to NUL in attribute", "<a b=\"rig&#x00; 2\"/>"},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument text;
        EXPECT_EQ(text.LoadXml(row.text), E_FAIL);
        EXPECT_FALSE(text.ErrorText().empty());
        // A refused text leaves no partial tree behind.
        EXPECT_FALSE(text.FirstChild());

        // The same text must fail from a file as well, and then the error has to name that file.
        WriteFile(folder.File("doc.xml"), row.text);
        XmlDocument file;
        EXPECT_EQ(file.Load(folder.File("doc.xml")), E_FAIL);
        EXPECT_NE(file.ErrorText().find(folder.File("doc.xml")), std::string::npos);
    }
    XmlDocument doctype;
    // A document type is refused even when it declares nothing.
    doctype.LoadXml("<!DOCTYPE a><a/>");
    EXPECT_NE(doctype.ErrorText().find("document type"), std::string::npos);
    XmlDocument broken;
    // The closing tag on the third line meets the still open b, so that is the line to report.
    broken.LoadXml("<a>\n<b>\n</a>");
    EXPECT_NE(broken.ErrorText().find("line 3"), std::string::npos) << broken.ErrorText();

    XmlDocument nul;
    EXPECT_EQ(nul.LoadXml(std::string_view("<a>rig\0 2</a>", 14)), E_FAIL);
    EXPECT_NE(nul.ErrorText().find("NUL character"), std::string::npos) << nul.ErrorText();

    XmlDocument references;
    // The predefined entities and character references stay allowed: 65 is A and hexadecimal 42 is
    // B. Inside CDATA "&x;" is plain text, so the check for undeclared entities must not look
    // there.
    ASSERT_EQ(
        references.LoadXml("<a b=\"&amp;&#65;&#x42;&quot;\">&lt;&gt;&apos;<![CDATA[&x;]]></a>"),
        S_OK)
        << references.ErrorText();
    EXPECT_EQ(Utf8FromBstr(references.DocumentElement().GetAttribute("b").bstrVal), "&AB\"");
    EXPECT_EQ(references.DocumentElement().Text(), "<>'&x;");
}

TEST(XmlDocument, UrlsAndSchemes) {
    TempFolder folder;
    std::string path = folder.File("s.zlk");
    WriteFile(path, "<xml/>");
    struct Row {
        std::string url;
        HRESULT expected;
    };
    // The https row uses a path that exists, so its refusal can come only from the scheme.
    // "s%2Ezlk" would decode to the existing s.zlk, so ENOENT shows that the name was used as
    // given.
    const Row rows[] = {
        {"file://" + path, S_OK},
        {"FILE://" + path, S_OK},
        {path, S_OK},
        {"http://example.invalid/s.zlk", E_INVALIDARG},
        {"ftp://example.invalid/s.zlk", E_INVALIDARG},
        {"https://" + path, E_INVALIDARG},
        {"file://", E_INVALIDARG},
        {"", E_INVALIDARG},
        // Taken literally: no percent-decoding.
        {"file://" + folder.File("s%2Ezlk"), HRESULT_FROM_ERRNO(ENOENT)},
        {folder.File("missing.zlk"), HRESULT_FROM_ERRNO(ENOENT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        XmlDocument doc;
        EXPECT_EQ(doc.Load(row.url), row.expected) << doc.ErrorText();
        // After any failure the document must have no root element.
        EXPECT_EQ(static_cast<bool>(doc.DocumentElement()), row.expected == S_OK);
    }
    XmlDocument doc;
    // Saving follows the same address rules as loading.
    EXPECT_EQ(doc.Save("http://example.invalid/out.zlk"), E_INVALIDARG);
    EXPECT_EQ(doc.Save("file://"), E_INVALIDARG);
}

TEST(XmlDocument, FailedLoadEmptiesTheDocumentButOldHandlesStayValid) {
    XmlDocument doc;
    ASSERT_EQ(doc.LoadXml("<xml><setup/></xml>"), S_OK);
    // This handle is taken before the failing load and must still name its node afterwards,
    // although the document itself is empty by then.
    XmlNode setup = doc.FirstChild().FirstChild();
    EXPECT_EQ(doc.LoadXml("<xml>"), E_FAIL);
    EXPECT_FALSE(doc.FirstChild());
    EXPECT_EQ(setup.Name(), "setup");
}

// old_ is on disk before each test and next_ is the version whose save must fail. Whatever the
// cause, the target must still hold exactly what old_ serialises to.
class FailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(old_.LoadXml("<xml><setup><amplifier serial=\"1\"/></setup></xml>"), S_OK);
        ASSERT_EQ(old_.Save(Target()), S_OK);
        // The text alone is 200000 bytes, far above the 4096-byte limit one of the tests sets, so
        // that write is bound to be cut off.
        ASSERT_EQ(next_.LoadXml("<xml><setup>" + std::string(200000, 'x') + "</setup></xml>"),
                  S_OK);
    }
    std::string Target() const { return folder_.File("setup.zlk"); }
    void ExpectOldFileWhole() {
        EXPECT_EQ(ReadFile(Target()), old_.Xml());
        // The target is the one file expected in the folder, so a count of two would mean a
        // leftover from the failed save.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    }

    TempFolder folder_;
    XmlDocument old_;
    XmlDocument next_;
};

TEST_F(FailedSave, UnwritableFolderLeavesTheOldFileWhole) {
    // Without write permission no new file can be created beside the target and nothing can be
    // renamed over it, even though the target itself may be writable.
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    // Folder permissions do not bind the super-user: save as another user then.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code: 0 for the expected refusal, 1 for another outcome,
    // 2 when it could not change user. It leaves with _exit so that the parent's test state and
    // the shared folder are not cleaned up twice.
    if (child == 0) {
        // The group has to change first, because after setuid the process may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const bool refused = next_.Save(Target()) == HRESULT_FROM_ERRNO(EACCES) &&
                             next_.ErrorText().find(Target()) != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Access is restored before the first check that could leave the test, and the comparison
    // below needs to read the folder.
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was not refused with a text naming the file";
    ExpectOldFileWhole();
}

TEST_F(FailedSave, WriteFailingHalfwayLeavesTheOldFileWhole) {
    // A file size limit makes the write fail after the first bytes, as a full
    // disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which Save
    // can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, so that the test's own output is
    // not cut off by it.
    HRESULT hr = next_.Save(Target());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(hr, HRESULT_FROM_ERRNO(EFBIG));
    ExpectOldFileWhole();
}

TEST_F(FailedSave, SaveIntoAMissingFolderFails) {
    // The new content is written beside the target, so a missing parent folder already fails at
    // that step.
    EXPECT_EQ(next_.Save(folder_.File("no/such/folder.zlk")), HRESULT_FROM_ERRNO(ENOENT));
    ExpectOldFileWhole();
}

TEST(XmlDocument, SaveKeepsTheModeOfTheFileItReplaces) {
    TempFolder folder;
    XmlDocument doc;
    ASSERT_EQ(doc.LoadXml("<xml/>"), S_OK);
    ASSERT_EQ(doc.Save(folder.File("m.zlk")), S_OK);
    // Saving renames a new file over the old one, and that file would otherwise bring its own
    // mode. Owner-only access is stricter than the usual default, so a lost mode shows up.
    std::filesystem::permissions(folder.File("m.zlk"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
    ASSERT_EQ(doc.Save(folder.File("m.zlk")), S_OK);
    EXPECT_EQ(std::filesystem::status(folder.File("m.zlk")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
