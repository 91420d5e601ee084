#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads XML text that users, preset packs and hosts hand over into the framework's element tree,
    in one streaming pass of expat that enforces every limit as it goes: nothing recurses, and no
    document costs more than a fraction of a second to read or refuse.

    What it gives for a document the framework's writer wrote is what the framework's own parser
    gives: attribute values and text with their references decoded, runs of text between elements
    as text elements (runs of whitespace left out, comments skipped), CDATA sections as text
    elements of their own. A document is refused whole (null) when it is not well-formed XML, is cut
    short, declares a DTD (no entity beyond XML's five is ever expanded, nothing external is ever
    opened), holds a processing instruction inside its root element, or passes any of the limits
    below. The text's own encoding declaration is ignored: it is read as the characters it holds.

    The framework's writer writes a control character as a character reference that XML 1.0
    forbids ("&#1;"); such references read as the framework's parser reads them, unless the text
    also holds one of the noncharacters U+FDD0 to U+FDEF that stand in for them while expat reads
    (then it is refused). Thread-safe.
*/
class BoundedXmlParser
{
public:
    /** A document of ours is some 10 kB; the settings file a few kB. */
    static constexpr size_t maxBytes = 16 * 1024 * 1024;
    /** Our documents nest four levels (five inside the factory bank). */
    static constexpr int maxDepth = 32;
    /** Distinct element and attribute names; our documents hold fewer than a hundred. */
    static constexpr size_t maxDistinctNames = 1024;
    /** Elements, text elements included; a settings file holds one per key. */
    static constexpr size_t maxElements = 100000;
    /** Attributes of all elements together; a settings file holds two per key. */
    static constexpr size_t maxAttributes = 250000;
    /** Bytes of one piece of markup (a start tag with all its attributes, a comment). Expat takes
        such a piece whole before it reports any of it, at a cost that grows with its attributes:
        the limits above apply only once it is whole, this one while it comes in, checked after
        every 256 kB given to expat (so a longer piece is refused at most that much later). A start
        tag of ours is under 200 kB; 30,000 tags of 100 characters, which a preset keeps the first
        of, fit. */
    static constexpr size_t maxMarkupBytes = 3 * 1024 * 1024 + 512 * 1024;

    /** The document element of the text, or null when it is refused (see above). */
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
