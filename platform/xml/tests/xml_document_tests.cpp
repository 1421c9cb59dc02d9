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
    std::string out;
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement()) {
            out += "<" + child.name() + ">" + Outline(child) + "</>";
        } else {
            out += "[" + std::to_string(static_cast<int>(child.type())) + ":" + child.text() + "]";
        }
    }
    return out;
}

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
    WriteFile(folder.file("pretty.zlk"), kPretty);
    WriteFile(folder.file("line.zlk"), kOneLine);
    XmlDocument pretty;
    XmlDocument line;
    ASSERT_EQ(pretty.load("file://" + folder.file("pretty.zlk")), S_OK) << pretty.errorText();
    ASSERT_EQ(line.load(folder.file("line.zlk")), S_OK) << line.errorText();

    EXPECT_EQ(Outline(XmlNode(pretty.firstChild())), Outline(XmlNode(line.firstChild())));
    EXPECT_EQ(pretty.xml(), kOneLine);
    // The declaration, the comment and the blank text between elements are no
    // nodes: the first child of the first child is the "setup" element.
    XmlNode setup = pretty.firstChild().firstChild();
    ASSERT_TRUE(setup.isElement());
    EXPECT_EQ(setup.name(), "setup");
    EXPECT_FALSE(setup.nextSibling());
    EXPECT_EQ(pretty.documentElement().name(), "xml");
}

TEST(XmlDocument, SavesWithoutDeclarationOrIndentationAndEscapes) {
    TempFolder folder;
    XmlDocument doc;
    XmlElement root = doc.createElement("SetupFile");
    root.setAttribute("xmlns:dt", "urn:schemas-microsoft-com:datatypes");
    ASSERT_EQ(doc.appendChild(root), S_OK);
    XmlElement amplifier = doc.createElement("amplifier");
    amplifier.setAttribute("type", "TQRv40");
    ASSERT_EQ(amplifier.setAttribute("serial", Variant(std::int32_t{100})), S_OK);
    XmlElement mux = doc.createElement("MUX");
    mux.setText("3");
    ASSERT_EQ(amplifier.appendChild(mux), S_OK);
    XmlElement position = doc.createElement("position");
    position.setText("a<b & \"c\" > 'd' \xC3\xA9");
    position.setAttribute("note", "<&\"'>");
    ASSERT_EQ(amplifier.appendChild(position), S_OK);
    ASSERT_EQ(amplifier.appendChild(doc.createElement("empty")), S_OK);
    // Appended after it went into the tree: the handle still names the node.
    ASSERT_EQ(root.appendChild(amplifier), S_OK);
    XmlElement unattached = doc.createElement("never-appended");

    std::string expected = "<SetupFile xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                           "<amplifier type=\"TQRv40\" serial=\"100\"><MUX>3</MUX>"
                           "<position note=\"&lt;&amp;&quot;'>\">a&lt;b &amp; \"c\" &gt; "
                           "'d' \xC3\xA9</position><empty/></amplifier></SetupFile>";
    ASSERT_EQ(doc.save("file://" + folder.file("a.dat")), S_OK) << doc.errorText();
    EXPECT_EQ(ReadFile(folder.file("a.dat")), expected);
    EXPECT_EQ(doc.xml(), expected);

    XmlDocument again;
    ASSERT_EQ(again.load(folder.file("a.dat")), S_OK);
    EXPECT_EQ(again.xml(), expected);
    XmlElement readBack =
        again.documentElement().firstChild().firstChild().nextSibling().asElement();
    EXPECT_EQ(readBack.text(), "a<b & \"c\" > 'd' \xC3\xA9");
    EXPECT_EQ(Utf8FromBstr(readBack.getAttribute("note").bstrVal), "<&\"'>");
}

TEST(XmlDocument, RefusesDocumentTypesAndUndeclaredEntities) {
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"internal entity", "<!DOCTYPE a [<!ENTITY x \"boom\">]><a>&x;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"},
        {"external subset", "<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>"},
        {"undeclared entity in text", "<a>&x;</a>"},
        {"undeclared entity in attribute", "<a b=\"&x;\"/>"},
        {"unterminated reference", "<a>&amp</a>"},
        {"not well formed", "<a><b></a>"},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument text;
        EXPECT_EQ(text.loadXml(row.text), E_FAIL);
        EXPECT_FALSE(text.errorText().empty());
        EXPECT_FALSE(text.firstChild());

        WriteFile(folder.file("doc.xml"), row.text);
        XmlDocument file;
        EXPECT_EQ(file.load(folder.file("doc.xml")), E_FAIL);
        EXPECT_NE(file.errorText().find(folder.file("doc.xml")), std::string::npos);
    }
    XmlDocument doctype;
    doctype.loadXml("<!DOCTYPE a><a/>");
    EXPECT_NE(doctype.errorText().find("document type"), std::string::npos);
    XmlDocument broken;
    broken.loadXml("<a>\n<b>\n</a>");
    EXPECT_NE(broken.errorText().find("line 3"), std::string::npos) << broken.errorText();

    XmlDocument references;
    ASSERT_EQ(
        references.loadXml("<a b=\"&amp;&#65;&#x42;&quot;\">&lt;&gt;&apos;<![CDATA[&x;]]></a>"),
        S_OK)
        << references.errorText();
    EXPECT_EQ(Utf8FromBstr(references.documentElement().getAttribute("b").bstrVal), "&AB\"");
    EXPECT_EQ(references.documentElement().text(), "<>'&x;");
}

TEST(XmlDocument, UrlsAndSchemes) {
    TempFolder folder;
    std::string path = folder.file("s.zlk");
    WriteFile(path, "<xml/>");
    struct Row {
        std::string url;
        HRESULT expected;
    };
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
        {"file://" + folder.file("s%2Ezlk"), HRESULT_FROM_ERRNO(ENOENT)},
        {folder.file("missing.zlk"), HRESULT_FROM_ERRNO(ENOENT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        XmlDocument doc;
        EXPECT_EQ(doc.load(row.url), row.expected) << doc.errorText();
        EXPECT_EQ(static_cast<bool>(doc.documentElement()), row.expected == S_OK);
    }
    XmlDocument doc;
    EXPECT_EQ(doc.save("http://example.invalid/out.zlk"), E_INVALIDARG);
    EXPECT_EQ(doc.save("file://"), E_INVALIDARG);
}

TEST(XmlDocument, FailedLoadEmptiesTheDocumentButOldHandlesStayValid) {
    XmlDocument doc;
    ASSERT_EQ(doc.loadXml("<xml><setup/></xml>"), S_OK);
    XmlNode setup = doc.firstChild().firstChild();
    EXPECT_EQ(doc.loadXml("<xml>"), E_FAIL);
    EXPECT_FALSE(doc.firstChild());
    EXPECT_EQ(setup.name(), "setup");
}

class FailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(old_.loadXml("<xml><setup><amplifier serial=\"1\"/></setup></xml>"), S_OK);
        ASSERT_EQ(old_.save(target()), S_OK);
        ASSERT_EQ(next_.loadXml("<xml><setup>" + std::string(200000, 'x') + "</setup></xml>"),
                  S_OK);
    }
    std::string target() const { return folder_.file("setup.zlk"); }
    void ExpectOldFileWhole() {
        EXPECT_EQ(ReadFile(target()), old_.xml());
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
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
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    // Folder permissions do not bind the super-user: save as another user then.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const bool refused = next_.save(target()) == HRESULT_FROM_ERRNO(EACCES) &&
                             next_.errorText().find(target()) != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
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
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    HRESULT hr = next_.save(target());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(hr, HRESULT_FROM_ERRNO(EFBIG));
    ExpectOldFileWhole();
}

TEST_F(FailedSave, SaveIntoAMissingFolderFails) {
    EXPECT_EQ(next_.save(folder_.file("no/such/folder.zlk")), HRESULT_FROM_ERRNO(ENOENT));
    ExpectOldFileWhole();
}

TEST(XmlDocument, SaveKeepsTheModeOfTheFileItReplaces) {
    TempFolder folder;
    XmlDocument doc;
    ASSERT_EQ(doc.loadXml("<xml/>"), S_OK);
    ASSERT_EQ(doc.save(folder.file("m.zlk")), S_OK);
    std::filesystem::permissions(folder.file("m.zlk"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
    ASSERT_EQ(doc.save(folder.file("m.zlk")), S_OK);
    EXPECT_EQ(std::filesystem::status(folder.file("m.zlk")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
