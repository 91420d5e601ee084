#include "BoundedXmlParser.h"

// Debian builds expat with DTD support; the setters of its entity-expansion protection are declared
// only with this defined.
#define XML_DTD
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
/** Documents of ours hold fewer distinct names than this. */
constexpr size_t namesOfOurDocuments = 256;

/** Control characters stand in the text expat reads as U+FDD0 + their code: 32 noncharacters that
    Unicode keeps for a program's internal use, which XML allows. */
constexpr juce::juce_wchar firstStandIn = 0xfdd0;
constexpr juce::juce_wchar lastStandIn = firstStandIn + 0x1f;

[[nodiscard]] bool isXmlCharacter (juce::uint64 c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

/** Whether the UTF-8 text holds a stand-in character of its own (EF B7 90 to EF B7 AF). */
[[nodiscard]] bool holdsStandIns (const char* text, size_t size) noexcept
{
    for (auto* p = text; (p = static_cast<const char*> (std::memchr (p, '\xef', (size_t) (text + size - p)))) != nullptr; ++p)
        if (text + size - p >= 3 && (juce::uint8) p[1] == 0xb7 && (juce::uint8) p[2] >= 0x90 && (juce::uint8) p[2] <= 0xaf)
            return true;

    return false;
}

void appendUtf8 (std::string& text, juce::juce_wchar c)
{
    char bytes[4] {};
    juce::CharPointer_UTF8 (bytes).write (c);
    text.append (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (c));
}

/** The text with every character reference to a character that XML 1.0 forbids replaced by what
    the framework's parser reads for it: a control character by its stand-in, a zero by nothing,
    anything else by U+FFFD. Nothing when the text holds no such reference, or stand-ins of its own
    (then such a reference is refused). A reference never grows: the text stays within the limits. */
[[nodiscard]] std::optional<std::string> withStandIns (const char* text, size_t size)
{
    std::optional<std::string> result;
    size_t copied = 0;

    for (auto* found = text; (found = static_cast<const char*> (std::memchr (found, '&', (size_t) (text + size - found)))) != nullptr; ++found)
    {
        const auto end = text + size;
        auto p = found + 1;

        if (p >= end || *p != '#')
            continue;

        const bool hex = ++p < end && *p == 'x';
        p += hex ? 1 : 0;
        const auto digits = p;
        juce::uint64 value = 0;

        // The framework's parser reads at most eight hexadecimal or twelve decimal digits.
        for (; p < end && p - digits < (hex ? 8 : 12); ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0)
                break;

            value = value * (hex ? 16 : 10) + (juce::uint64) digit;
        }

        if (p == digits || p >= end || *p != ';' || isXmlCharacter (value))
            continue;

        if (! result.has_value())
        {
            if (holdsStandIns (text, size))
                return {};

            result.emplace();
            result->reserve (size);
        }

        result->append (text + copied, (size_t) (found - text) - copied);

        if (value > 0 && value < 0x20)
            appendUtf8 (*result, firstStandIn + (juce::juce_wchar) value);
        else if (value != 0)
            appendUtf8 (*result, 0xfffd);

        copied = (size_t) (p + 1 - text);
        found = p;
    }

    if (result.has_value())
        result->append (text + copied, size - copied);

    return result;
}

/** Builds the element tree from expat's events and refuses the document at the first limit passed. */
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, bool standInsUsed) : parser (p), hasStandIns (standInsUsed)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetCommentHandler (parser, comment);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        // Unreachable while every DTD is refused; kept as the second line of defence.
        XML_SetBillionLaughsAttackProtectionMaximumAmplification (parser, 2.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold (parser, 1024 * 1024);
    }

    [[nodiscard]] std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move (root); }
    [[nodiscard]] size_t distinctNames() const noexcept { return names.size(); }
    /** Where the last thing expat reported began, in bytes from the start of the text. */
    [[nodiscard]] size_t lastEventOffset() const noexcept { return lastEvent; }

private:
    /** An element still open, with the children it has so far: they are linked into it only when
        it closes, since the element appends each child by walking all earlier ones. */
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
    };

    /** The builder of a handler's call, which has just seen expat report something. */
    static TreeBuilder& of (void* data)
    {
        auto& builder = *static_cast<TreeBuilder*> (data);
        builder.lastEvent = (size_t) std::max ((XML_Index) 0, XML_GetCurrentByteIndex (builder.parser));
        return builder;
    }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    /** The name as an identifier, one per distinct name; nothing once there are too many. */
    std::optional<juce::Identifier> nameOf (const char* name)
    {
        if (const auto known = names.find (name); known != names.end())
            return known->second;

        if (names.size() >= BoundedXmlParser::maxDistinctNames)
            return {};

        return names.emplace (name, juce::Identifier (juce::String::fromUTF8 (name))).first->second;
    }

    [[nodiscard]] juce::String toString (const char* text, size_t size) const
    {
        auto result = juce::String::fromUTF8 (text, (int) size);

        if (! hasStandIns)
            return result;

        std::vector<juce::juce_wchar> characters;
        characters.reserve (size + 1);

        for (const auto c : result)
            characters.push_back (c >= firstStandIn && c <= lastStandIn ? c - firstStandIn : c);

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    bool addChild (std::unique_ptr<juce::XmlElement> child)
    {
        if (++elements > BoundedXmlParser::maxElements)
        {
            refuse();
            return false;
        }

        open.back().children.push_back (std::move (child));
        return true;
    }

    /** The text since the last element or CDATA section, when it is more than whitespace. */
    void addText()
    {
        if (open.empty() || open.back().text.empty())
            return;

        const auto text = toString (open.back().text.data(), open.back().text.size());
        open.back().text.clear();

        if (text.containsNonWhitespaceChars())
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
    }

    static void startElement (void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = of (data);

        if (b.refused)
            return;

        b.addText();
        const auto tag = b.nameOf (name);

        if (b.refused || ! tag.has_value() || (int) b.open.size() >= BoundedXmlParser::maxDepth
            || ++b.elements > BoundedXmlParser::maxElements)
        {
            b.refuse();
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (*tag);

        // Expat has refused a document that repeats an attribute of an element.
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            const auto attributeName = b.nameOf (attribute[0]);

            if (! attributeName.has_value() || ++b.attributes > BoundedXmlParser::maxAttributes)
            {
                b.refuse();
                return;
            }

            element->setAttribute (*attributeName, b.toString (attribute[1], std::strlen (attribute[1])));
        }

        b.open.push_back ({ std::move (element), {}, {} });
    }

    static void endElement (void* data, const XML_Char*)
    {
        auto& b = of (data);

        if (b.refused)
            return;

        b.addText();
        auto closed = std::move (b.open.back());
        b.open.pop_back();

        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (b.open.empty())
            b.root = std::move (closed.element);
        else
            b.open.back().children.push_back (std::move (closed.element)); // counted when it opened
    }

    static void characterData (void* data, const XML_Char* text, int length)
    {
        auto& b = of (data);

        if (! b.refused && ! b.open.empty())
            (b.inCdata ? b.cdata : b.open.back().text).append (text, (size_t) length);
    }

    static void startCdata (void* data)
    {
        auto& b = of (data);

        if (b.refused)
            return;

        b.addText();
        b.inCdata = true;
    }

    static void endCdata (void* data)
    {
        auto& b = of (data);

        if (b.refused)
            return;

        b.inCdata = false;
        b.addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (b.toString (b.cdata.data(), b.cdata.size()))));
        b.cdata.clear();
    }

    /** Before the root element an instruction is skipped, as the framework's parser does; inside it,
        none of our documents has one. */
    static void processingInstruction (void* data, const XML_Char*, const XML_Char*)
    {
        if (auto& b = of (data); ! b.open.empty())
            b.refuse();
    }

    static void comment (void* data, const XML_Char*)
    {
        of (data);
    }

    static void startDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (data).refuse();
    }

    static void entityDeclaration (void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (data).refuse();
    }

    XML_Parser parser;
    const bool hasStandIns;
    bool refused = false, inCdata = false;
    std::vector<OpenElement> open;
    std::string cdata;
    std::unique_ptr<juce::XmlElement> root;
    std::unordered_map<std::string, juce::Identifier> names;
    size_t elements = 0, attributes = 0, lastEvent = 0;
};
/** The document element of UTF-8 text, or null when it is refused; counts the distinct names. */
std::unique_ptr<juce::XmlElement> parseWithExpat (const char* utf8, size_t size, bool hasStandIns, size_t& distinctNames)
{
    // The text is the characters it holds: a declared encoding no longer applies to it.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"), XML_ParserFree);

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get(), hasStandIns);
    const juce::ScopeGuard countNames { [&] { distinctNames = builder.distinctNames(); } };

    // In pieces, so that markup too long to take is refused while it comes in.
    constexpr size_t pieceBytes = 256 * 1024;

    for (size_t fed = 0;;)
    {
        const auto length = std::min (pieceBytes, size - fed);
        const bool last = fed + length == size;

        if (XML_Parse (parser.get(), utf8 + fed, (int) length, last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return {};

        fed += length;

        if (last)
            return builder.takeRoot();

        if (fed - builder.lastEventOffset() > BoundedXmlParser::maxMarkupBytes)
            return {};
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> BoundedXmlParser::parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    auto size = text.getNumBytesAsUTF8();

    if (size > maxBytes)
        return {};

    // An XML declaration must open the text; the framework's parser lets whitespace go before it.
    while (size > 0 && juce::CharacterFunctions::isWhitespace (*utf8))
    {
        ++utf8;
        --size;
    }

    const auto rewritten = withStandIns (utf8, size);

    if (rewritten.has_value())
    {
        utf8 = rewritten->data();
        size = rewritten->size();
    }

    size_t distinctNames = 0;
    auto root = parseWithExpat (utf8, size, rewritten.has_value(), distinctNames);

    // Names stay in the framework's process-wide list while anything uses them; those of documents
    // already released (this one's too, when refused) go now, so that a folder of documents of many
    // names does not pile them up.
    if (distinctNames > namesOfOurDocuments)
        juce::StringPool::getGlobalPool().garbageCollect();

    return root;
}
