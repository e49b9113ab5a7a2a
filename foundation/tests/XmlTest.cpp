/*
 * Pins down how XML files are loaded and how their nodes are walked, searched and read as text.
 * Each test writes its text to a file in a temporary folder, loads it into an XMLDoc and works
 * down from documentElement. The walking tests rest on one idea: the position among the children
 * lives in the node object, not in the document, so firstChild must start a walk and nextChild
 * moves it on. The later tests cover refused input, the lifetime of nodes and the behaviour of the
 * null node.
 */
#include "foundation/Xml.h"
#include "platform/PlatformError.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <exception>
#include <vector>

using KELMO::Str;
using KELMO::XMLDoc;
using KELMO::XMLElement;
using KELMO::XMLNode;

namespace {

// GoogleTest makes a new fixture object for each test, so no test sees files written by another.
class XmlTest : public ::testing::Test {
protected:
    // Writes the text to a file and loads it the way the catalogue does.
    bool loadText(XMLDoc& doc, const Str& text) {
        // Each call overwrites the same file, so a second load in one test replaces the text on
        // disk but not nodes already taken from the first.
        const Str path = dir.file("doc.xml");
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function returning bool.
        EXPECT_TRUE(text.writeFile(path));
        return doc.load(path);
    }

    // The names of the children, walked the way every user walks.
    static std::vector<Str> childNames(XMLNode parent) {
        // The parent comes by value, so this walk moves the cursor of the copy and leaves the
        // caller's node where it was.
        std::vector<Str> names;
        for (XMLNode child = parent.firstChild(); child.node; child = parent.nextChild()) names.push_back(child.name());
        return names;
    }

    testing_support::TempDir dir;
};

using Names = std::vector<Str>;

} // namespace

TEST_F(XmlTest, WalkYieldsElementsCommentsAndInstructionsButNoBlankText) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<?xml version=\"1.0\"?>\n<!-- before -->\n<ROOT>\n"
                              "  <A>1</A>\n  <!-- note -->\n  <?tool run?>\n  <B><![CDATA[x<y]]></B>\n"
                              "  loose text\n</ROOT>\n"));
    XMLElement root = doc.documentElement();
    ASSERT_TRUE(root.node);
    EXPECT_EQ(root.name(), "ROOT");
    // The comment before ROOT is missing because it is a sibling of the root, not a child. The
    // line breaks between the elements give no entries, while "loose text" does.
    EXPECT_EQ(childNames(root), (Names{"A", "#comment", "tool", "B", "#text"}));
    std::vector<bool> elements;
    for (XMLNode child = root.firstChild(); child.node; child = root.nextChild()) elements.push_back(child.isElement());
    EXPECT_EQ(elements, (std::vector<bool>{true, false, false, true, false})) << "an instruction is no element";
    EXPECT_FALSE(XMLNode().isElement());

    XMLNode b = root.selectSingleNode("B");
    XMLNode cdata = b.firstChild();
    EXPECT_EQ(cdata.name(), "#cdata-section");
    EXPECT_EQ(cdata.text(), "x<y");
    EXPECT_TRUE(b.firstChild().node) << "firstChild restarts the walk";
}

TEST_F(XmlTest, WalkEndsWithTheNullNodeEveryTimeAfterTheLastChild) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<R>\n    <First/>\n    <Second/>\n</R>"));
    XMLElement root = doc.documentElement();
    EXPECT_EQ(root.firstChild().name(), "First");
    EXPECT_EQ(root.nextChild().name(), "Second");
    // Asked repeatedly, because a walk that wrapped round would give First again on the second
    // call.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(root.nextChild().node);
    EXPECT_FALSE(root.selectSingleNode("First").firstChild().node) << "no children";
}

TEST_F(XmlTest, NestedWalkLeavesTheParentWalkUndisturbed) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<R><P><c1/><c2/></P><Q><c3/></Q><S/></R>"));
    XMLElement root = doc.documentElement();
    Names seen;
    // The variable child keeps its own cursor when the next node is assigned to it. After the two
    // children of P that cursor stands at the end, so the inner loop has to begin with firstChild
    // or it would miss c3 under Q.
    for (XMLNode child = root.firstChild(); child.node; child = root.nextChild()) {
        seen.push_back(child.name());
        for (XMLNode grandchild = child.firstChild(); grandchild.node; grandchild = child.nextChild())
            seen.push_back(grandchild.name());
    }
    EXPECT_EQ(seen, (Names{"P", "c1", "c2", "Q", "c3", "S"}));

    // Two objects on the same DOM node walk independently; assignment keeps the cursor.
    XMLNode first = root, second = root;
    EXPECT_EQ(first.firstChild().name(), "P");
    EXPECT_EQ(second.firstChild().name(), "P");
    EXPECT_EQ(first.nextChild().name(), "Q");
    // The assignment takes over the node but not the position. The target stays at P, index 0, so
    // its next child is Q; with the source's index 1 it would be S.
    second = first;
    EXPECT_EQ(second.nextChild().name(), "Q");
}

TEST_F(XmlTest, TheCursorIsThePositionOfTheLastChildReturned) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<R><A/><B/><C/><D/></R>"));
    XMLElement root = doc.documentElement();
    EXPECT_EQ(root.firstChild().name(), "A");
    EXPECT_EQ(root.childIndex, 0);
    // Index 2 is C, so the next child is index 3, D.
    root.childIndex = 2; // set by hand: the walk goes on from there
    EXPECT_EQ(root.nextChild().name(), "D");
    root.childIndex = 0;
    EXPECT_EQ(root.nextChild().name(), "B");
    root.childIndex = -7; // anything before the first counts as before the first
    EXPECT_EQ(root.nextChild().name(), "A");

    // Another node put in place keeps the cursor: the walk goes on among its children.
    ASSERT_TRUE(loadText(doc, "<R><A><a1/><a2/><a3/></A></R>"));
    XMLNode parent = doc.documentElement().selectSingleNode("A");
    EXPECT_EQ(parent.firstChild().name(), "a1");
    EXPECT_EQ(parent.nextChild().name(), "a2");
    // The cursor stands at index 1, a2, so the walk goes on with index 2 of the other node, which
    // is C. The root still belongs to the first document, although the XMLDoc has since loaded
    // another.
    parent.node = root.node;
    EXPECT_EQ(parent.nextChild().name(), "C");
}

TEST_F(XmlTest, ALongWalkVisitsEveryChildInOrder) {
    Str text = "<R>";
    // A walk that counted from the first child at every step would make about 800 million moves
    // over these 40000 children.
    for (int i = 0; i < 40000; ++i) text += "<C>" + Str(i) + "</C>";
    text += "</R>";
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, text));
    XMLElement root = doc.documentElement();
    int expected = 0;
    for (XMLNode child = root.firstChild(); child.node; child = root.nextChild()) {
        // ASSERT ends the test at the first wrong child instead of reporting thousands of them.
        ASSERT_EQ(child.text(), Str(expected)) << expected;
        ASSERT_EQ(root.childIndex, expected);
        ++expected;
    }
    EXPECT_EQ(expected, 40000);
    // The last child has index 39999, so a finished walk rests one past it, and asking again still
    // gives the null node.
    EXPECT_EQ(root.childIndex, 40000);
    EXPECT_FALSE(root.nextChild().node);
}

TEST_F(XmlTest, SelectSingleNodeGivesTheFirstDirectChildOnly) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<R><Item>one</Item><Deep><Only>g</Only></Deep><Item>two</Item></R>"));
    XMLElement root = doc.documentElement();
    EXPECT_EQ(root.selectSingleNode("Item").text(), "one");
    EXPECT_FALSE(root.selectSingleNode("Only").node) << "a grandchild is not found";
    EXPECT_FALSE(root.selectSingleNode("Missing").node);
    EXPECT_FALSE(root.selectSingleNode("[[bad path").node) << "a rejected path selects nothing";
    // Reaching a grandchild takes one selection per level.
    EXPECT_EQ(root.selectSingleNode("Deep").selectSingleNode("Only").text(), "g");
}

TEST_F(XmlTest, TextIsAllCharacterDataBelowTheNode) {
    XMLDoc doc;
    ASSERT_TRUE(loadText(doc, "<R>\n  <A>alpha</A>\n  <!-- not text -->\n  <B>be<C>&lt;ta&gt;</C><![CDATA[ & ]]>!</B>\n"
                              "  <N>  padded\tvalue \n</N>\n  <U>caf\xC3\xA9 \xE2\x82\xAC</U>\n</R>"));
    XMLElement root = doc.documentElement();
    // The pieces join in document order without separators: "be", the decoded "<ta>", " & " from
    // the CDATA section and "!".
    EXPECT_EQ(root.selectSingleNode("B").text(), "be<ta> & !");
    // "alpha" meets "be" directly, so neither the comment nor the indentation between A and B adds
    // anything.
    EXPECT_EQ(root.text().substr(0, 10), "alphabe<ta");
    EXPECT_EQ(root.selectSingleNode("N").text(), "padded\tvalue") << "white space at both ends goes";
    EXPECT_EQ(root.selectSingleNode("U").text(), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(XmlTest, BytesAreReadAsTheAnsiCodePageWhateverTheDeclarationSays) {
    XMLDoc doc;
    // The declaration names ISO-8859-1, yet C3 A9 comes back as the same two bytes, read as one
    // UTF-8 character. FF can never occur in UTF-8 and is replaced by the three bytes EF BF BD.
    ASSERT_TRUE(loadText(doc, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>\xC3\xA9|\xFF</R>"));
    EXPECT_EQ(doc.documentElement().text(), "\xC3\xA9|\xEF\xBF\xBD") << "invalid byte becomes U+FFFD";
}

TEST_F(XmlTest, LoadRefusesWhatIsNotExactlyOneWellFormedDocument) {
    const char* cases[] = {
        "",                            // empty file
        "   \n",                       // white space only
        "<R><A></R>",                  // mismatched end tag
        "<R>",                         // unclosed
        "<R/><S/>",                    // two root elements
        "<R/>trailing",                // text after the root
        "text<R/>",                    // text before the root
        "<![CDATA[x]]><R/>",           // character data outside the root
        "<!-- only a comment -->",     // no root element
        "<R a=1/>",                    // unquoted attribute
    };
    for (const char* text : cases) {
        // A new document for each case, so that a null root cannot be left over from the case
        // before.
        XMLDoc doc;
        EXPECT_FALSE(loadText(doc, text)) << text;
        EXPECT_FALSE(doc.documentElement().node) << text;
    }
    XMLDoc doc;
    // The explicit length 10 carries the text past the zero byte. Without it the string would end
    // at "<R>a" and be refused as unclosed, which would prove nothing about the zero byte.
    EXPECT_FALSE(loadText(doc, Str("<R>a\0b</R>", 10))) << "a zero byte is no XML character";
}

TEST_F(XmlTest, MissingOrUnreadableFileGivesFalseAndTheNullRoot) {
    XMLDoc doc;
    EXPECT_FALSE(doc.load(dir.file("missing.xml")));
    EXPECT_FALSE(doc.documentElement().node);
    EXPECT_FALSE(doc.load(dir.path().string())) << "a folder is no document";
    EXPECT_FALSE(doc.load(""));
}

TEST_F(XmlTest, NoDocumentTypeDeclarationOrExternalEntityIsRead) {
    const Str secret = dir.file("secret.txt");
    // The file really exists, so the refusals below cannot come from a missing target.
    ASSERT_TRUE(Str("SECRET").writeFile(secret));
    XMLDoc doc;
    EXPECT_FALSE(loadText(doc, "<!DOCTYPE R [<!ENTITY e SYSTEM \"file://" + secret + "\">]><R>&e;</R>"));
    EXPECT_FALSE(loadText(doc, "<!DOCTYPE R SYSTEM \"" + secret + "\"><R/>"));
    EXPECT_FALSE(doc.documentElement().node);
}

TEST_F(XmlTest, FailedLoadDropsThePreviousDocumentButNotItsNodes) {
    // Declared outside the block so that it outlives the XMLDoc it came from.
    XMLNode kept;
    {
        XMLDoc doc;
        ASSERT_TRUE(loadText(doc, "<R><Name>kept</Name></R>"));
        kept = doc.documentElement().selectSingleNode("Name");
        EXPECT_FALSE(loadText(doc, "<broken"));
        EXPECT_FALSE(doc.documentElement().node);
        ASSERT_TRUE(loadText(doc, "<Other/>"));
    }
    // The node keeps its own document alive after the XMLDoc reloaded and died.
    EXPECT_EQ(kept.text(), "kept");
    EXPECT_EQ(kept.name(), "Name");
}

TEST_F(XmlTest, NullNodeGivesEmptyTextsAndRaisesThePlatformErrorOnWalks) {
    XMLDoc doc;
    XMLElement none = doc.documentElement();
    EXPECT_FALSE(none.node) << "nothing loaded yet";
    EXPECT_EQ(none.text(), "");
    EXPECT_EQ(none.name(), "");

    XMLNode null;
    EXPECT_THROW(null.firstChild(), platform::PlatformError);
    EXPECT_THROW(null.nextChild(), platform::PlatformError);
    EXPECT_THROW(null.selectSingleNode("A"), platform::PlatformError);

    // Not a standard exception: a handler for those lets it pass.
    bool passedThrough = false;
    try {
        // The inner handler would take anything derived from std::exception. Only another type
        // reaches the outer one and sets the flag.
        try {
            null.firstChild();
        } catch (const std::exception&) {
            ADD_FAILURE() << "caught as std::exception";
        }
    } catch (...) {
        passedThrough = true;
    }
    EXPECT_TRUE(passedThrough);
}
