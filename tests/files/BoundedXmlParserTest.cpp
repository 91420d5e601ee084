// What the bounded parser gives must be what the framework's parser gave for every document our
// writers wrote, and its limits sit exactly where it says.

#include "core/SettingsFileText.h"
#include "core/VyrCore.h"
#include "core/VyrStateDocument.h"
#include "files/BoundedXmlParser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** Both parsers' trees of the text, which must be the same. */
void expectReadAsTheFrameworkReadsIt (const juce::String& text)
{
    // The framework's parser is the reference. If it refuses the text, the case itself is wrong,
    // so the test stops there.
    const auto expected = juce::parseXML (text);
    ASSERT_NE (expected, nullptr) << "the framework's parser must read it";
    const auto parsed = BoundedXmlParser::parse (text);
    ASSERT_NE (parsed, nullptr);
    // Passing false means attribute order is compared too; both trees are printed on one line each
    // so a difference can be read side by side.
    EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false))
        << parsed->toString (juce::XmlElement::TextFormat().singleLine()) << "\nexpected\n"
        << expected->toString (juce::XmlElement::TextFormat().singleLine());
}

juce::String elements (const juce::String& element, int count)
{
    return juce::String::repeatedString (element, count);
}
} // namespace

TEST (BoundedXmlParser, ReadsTextsAsTheFrameworksParserDoes)
{
    // Each case holds one feature the framework's parser accepts, named in the trace when it
    // fails.
    const struct { const char* name; juce::String text; } cases[] {
        { "declaration, leading whitespace, another encoding declared", "\r\n <?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<vyr a=\"1\"/>" },
        { "the five entities", "<vyr a=\"&amp;&lt;&gt;&quot;&apos;\">&amp;&lt;&gt;&quot;&apos;</vyr>" },
        { "character references", "<vyr a=\"&#65;&#x42;&#233;&#x1F600;&#10;&#13;&#9;\">&#65;&#x42;&#233;&#x1F600;</vyr>" },
        { "control characters as the framework's writer writes them", "<vyr a=\"&#1;&#8;&#11;&#12;&#27;&#31;x\">&#1;y&#x1f;</vyr>" },
        { "characters as they are", juce::String::fromUTF8 ("<vyr a=\"J\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x8e\xb9\">\xc3\xa9</vyr>") },
        { "single quotes", "<vyr a='say \"hi\"' b=\"it's\"/>" },
        { "whitespace between elements left out", "<vyr>\r\n  <program a=\"1\">\r\n    <midimap/>\r\n  </program>\r\n</vyr>" },
        { "text with its whitespace, line ends as newlines", "<vyr>  some\r\ntext\rhere  <b/> more </vyr>" },
        { "a comment inside text joins its two runs", "<vyr>one<!-- a comment -->two</vyr>" },
        { "CDATA sections as text of their own", "<vyr>a<![CDATA[ <b>&amp; ]]>c<![CDATA[]]></vyr>" },
        { "an instruction and comments before the root", "<?xml version=\"1.0\"?><!-- c --><?other x?><vyr/><!-- after -->" },
        { "names with every mark the framework's names take", "<v-y.r_:x a:b=\"1\" c_d.e-f=\"2\"><d-1/></v-y.r_:x>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectReadAsTheFrameworkReadsIt (c.text);
    }
}

TEST (BoundedXmlParser, ReadsEveryDocumentTheWritersWriteAsTheFrameworksParserDoes)
{
    VyrCore core;
    // The factory bank is read from the core's embedded bytes of the given size. Asserting 129
    // presets means a changed bank shows up here before the comparisons below.
    const auto bank = juce::parseXML (juce::String::fromUTF8 (core.properties->factoryBankData, core.properties->factoryBankDataSize));
    ASSERT_NE (bank, nullptr);
    ASSERT_EQ (bank->getNumChildElements(), 129);

    for (const auto* preset : bank->getChildIterator())
    {
        SCOPED_TRACE (preset->getStringAttribute ("path").toStdString());
        // As the factory install writes them, as a save writes them and as a host state holds them.
        expectReadAsTheFrameworkReadsIt (preset->toString());
        expectReadAsTheFrameworkReadsIt (VyrStateDocument::toText (*preset));
        expectReadAsTheFrameworkReadsIt (preset->toString (juce::XmlElement::TextFormat().singleLine()));
    }

    // Every character a text may hold, written by the framework's writer and by ours.
    juce::String everyCharacter;
    // Every code point from 1 up to 0x2FFF, so every control character below space and the
    // surrogate-free range above it pass through both writers.
    for (juce::juce_wchar c = 1; c < 0x3000; ++c)
        everyCharacter += juce::String::charToString (c);
    // Adds three code points above that range, the last being 0x10FFFF, the highest Unicode code
    // point.
    everyCharacter << juce::String::charToString (0xfffd) << juce::String::charToString (0x1f3b9) << juce::String::charToString (0x10ffff);

    juce::XmlElement document ("vyr");
    document.setAttribute ("description", everyCharacter);
    document.createNewChildElement ("program")->setAttribute ("programname", everyCharacter);
    expectReadAsTheFrameworkReadsIt (document.toString());
    expectReadAsTheFrameworkReadsIt (VyrStateDocument::toText (document));
    // Beyond matching the framework, the attribute must come back exactly equal to what was
    // written, character for character.
    EXPECT_EQ (BoundedXmlParser::parse (VyrStateDocument::toText (document))->getStringAttribute ("description"), everyCharacter);

    juce::StringPairArray values;
    values.set ("path", juce::String::fromUTF8 ("/home/J\xc3\xbcrgen"));
    values.set ("every character", everyCharacter);
    values.set ("markup", "<a b=\"c\">&amp;</a>");
    // The settings file writer's output must parse the same way, including a value that holds
    // markup and entities.
    expectReadAsTheFrameworkReadsIt (SettingsFileText::write (values));
}

TEST (BoundedXmlParser, RefusesWhatIsNotAWholeDocument)
{
    // Each text must give nullptr rather than a partial tree.
    const struct { const char* name; juce::String text; } cases[] {
        { "empty", "" },
        { "whitespace", " \r\n" },
        { "not XML", "not xml at all" },
        { "cut inside a start tag", "<vyr a=\"1\" " },
        { "cut before the end tag", "<vyr><program/>" },
        { "end tag of another element", "<vyr><program></vyr></program>" },
        { "an attribute twice", "<vyr a=\"1\" a=\"2\"/>" },
        { "an unknown entity", "<vyr a=\"&unknown;\"/>" },
        { "a bare ampersand", "<vyr a=\"rock & roll\"/>" },
        { "a second root", "<vyr/><vyr/>" },
        { "a processing instruction inside the root", "<vyr><?x y?></vyr>" },
        { "a document type without entities", "<!DOCTYPE vyr><vyr/>" },
        { "a control character reference beside a stand-in character of its own", juce::String::fromUTF8 ("<vyr a=\"&#1;\xef\xb7\x91\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BoundedXmlParser::parse (c.text), nullptr);
    }
}

TEST (BoundedXmlParser, LimitsSitWhereTheyAreDeclared)
{
    const auto accepts = [] (const juce::String& text) { return BoundedXmlParser::parse (text) != nullptr; };

    // Depth: the root and the levels below it.
    const auto nested = [] (int depth) { return elements ("<d>", depth) + elements ("</d>", depth); };
    // nested(n) is n open d tags then n close tags, so the depth counts the root; maxDepth is
    // accepted and one more is refused.
    EXPECT_TRUE (accepts (nested (BoundedXmlParser::maxDepth)));
    EXPECT_FALSE (accepts (nested (BoundedXmlParser::maxDepth + 1)));

    // Distinct names, of elements and attributes together.
    const auto names = [] (int count)
    {
        juce::String text ("<r");
        // The root name plus attributes a1 to a(count-1) give count distinct names; names(3) is <r
        // a1="" a2=""/>, holding r, a1 and a2.
        for (int i = 1; i < count; ++i)
            text << " a" << i << "=\"\"";
        return text + "/>";
    };
    EXPECT_TRUE (accepts (names ((int) BoundedXmlParser::maxDistinctNames)));
    EXPECT_FALSE (accepts (names ((int) BoundedXmlParser::maxDistinctNames + 1)));

    // Elements, the root and text elements included.
    const auto children = [] (int count, const juce::String& child) { return "<r>" + elements (child, count - 1) + "</r>"; };
    // children(count, ...) is the root plus count-1 children, so count elements in all.
    EXPECT_TRUE (accepts (children ((int) BoundedXmlParser::maxElements, "<a/>")));
    EXPECT_FALSE (accepts (children ((int) BoundedXmlParser::maxElements + 1, "<a/>")));
    // "<a/>x" adds an element and a text element per child, so maxElements/2 children plus the
    // root make maxElements+1. With a limit of 10, 5 children give 10 plus the root, 11, whether
    // the limit is even or odd.
    EXPECT_FALSE (accepts (children ((int) BoundedXmlParser::maxElements / 2 + 1, "<a/>x")));

    // Attributes of all elements together.
    const auto attributes = [] (int perElement, int count)
    {
        juce::String element ("<a");
        for (int i = 0; i < perElement; ++i)
            element << " b" << i << "=\"\"";
        // Only whole elements of perElement attributes are made, count/perElement of them. The
        // refused case has one element more, so its total passes the limit even when the limit is
        // not a multiple of 250.
        return "<r>" + elements (element + "/>", count / perElement) + "</r>";
    };
    EXPECT_TRUE (accepts (attributes (250, (int) BoundedXmlParser::maxAttributes)));
    EXPECT_FALSE (accepts (attributes (250, (int) BoundedXmlParser::maxAttributes + 250)));

    // Bytes of the whole text, and of one start tag.
    const auto text = [] (size_t bytes) { return "<r>" + juce::String::repeatedString ("x", (int) bytes - 7) + "</r>"; };
    // "<r>" and "</r>" take 7 bytes of ASCII, so the text is exactly the given number of bytes.
    EXPECT_TRUE (accepts (text (BoundedXmlParser::maxBytes)));
    EXPECT_FALSE (accepts (text (BoundedXmlParser::maxBytes + 1)));

    const auto startTag = [] (size_t bytes) { return "<r a=\"" + juce::String::repeatedString ("x", (int) bytes - 9) + "\"/>"; };
    // The prefix `<r a="` is 6 bytes and `"/>` is 3, so the start tag is exactly the given size;
    // the refused tag exceeds the limit by 256 KiB plus one byte, not by one.
    EXPECT_TRUE (accepts (startTag (BoundedXmlParser::maxMarkupBytes)));
    EXPECT_FALSE (accepts (startTag (BoundedXmlParser::maxMarkupBytes + 256 * 1024 + 1)));
}
