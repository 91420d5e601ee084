#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

/** Documents a hostile preset pack or a damaged project hands over, none larger than the 16 MiB a
    document may have, as text with the root element given (so that the settings file's readers get
    them too). The first three hide 40,000 nested elements from a reader that scans a document
    before another parser reads it, each by one of the places where the two read it differently. */
struct HostileDocument
{
    const char* name;
    /** Whether a reader refuses it; the others are well-formed and within every limit. */
    bool refused;
    /** Makes the text, which may take 16 MiB. */
    std::function<std::string()> text;
};

namespace hostileDocumentParts
{
inline std::string repeated (const std::string& part, size_t count)
{
    std::string result;
    result.reserve (part.size() * count);

    for (size_t i = 0; i < count; ++i)
        result += part;

    return result;
}

/** The largest count of part that fits, with what surrounds it, in 16 MiB. */
inline size_t fillingCount (const std::string& part, size_t surrounding)
{
    return (16 * 1024 * 1024 - surrounding) / part.size();
}
} // namespace hostileDocumentParts

inline std::vector<HostileDocument> hostileDocumentTable (const std::string& root)
{
    using namespace hostileDocumentParts;
    const auto open = "<" + root + ">", close = "</" + root + ">";
    const auto surrounding = open.size() + close.size() + 64;

    const auto filled = [open, close, surrounding] (const std::string& part)
    {
        return [=] { return open + repeated (part, fillingCount (part, surrounding)) + close; };
    };

    const auto nested = [] { return repeated ("<d>", 40000); };

    const auto manyAttributeNames = [root] (int count)
    {
        auto text = "<" + root;
        for (int i = 0; i < count; ++i)
            text += " n" + std::to_string (i) + "=\"\"";
        return text + "/>";
    };

    return {
        { "an entity in text runs over a comment", true, [=] { return open + "&x<!--;" + nested() + "-->" + close; } },
        { "an entity in an attribute value runs past its quote", true, [=] { return "<" + root + " a=\"&x\" ;\">" + nested() + "\">" + close; } },
        { "a comment inside a start tag", true, [=] { return "<" + root + " <!-- > --> a=\"<!--\">" + nested() + "-->" + close; } },
        { "deep nesting", true, [=] { return open + repeated ("<d>", 200000) + repeated ("</d>", 200000) + close; } },
        { "nesting one level too deep", true, [=] { return open + repeated ("<d>", 32) + repeated ("</d>", 32) + close; } },
        { "entity expansion through a document type", true, [=]
          {
              return "<!DOCTYPE " + root + " [<!ENTITY a \"" + repeated ("x", 100) + "\"><!ENTITY b \"" + repeated ("&a;", 100) + "\">"
                     "<!ENTITY c \"" + repeated ("&b;", 100) + "\"><!ENTITY d \"" + repeated ("&c;", 100) + "\">]>" + open + "&d;" + close;
          } },
        { "an external entity", true, [=] { return "<!DOCTYPE " + root + " [<!ENTITY e SYSTEM \"/dev/zero\">]>" + open + "&e;" + close; } },
        { "long unknown entities", true, [=] { return open + repeated ("&" + std::string (1400, 'u') + ";", 11500) + close; } },
        { "1,000,000 distinct attribute names", true, [=] { return manyAttributeNames (1000000); } },
        { "distinct attribute names just short of the longest start tag", true, [=] { return manyAttributeNames (340000); } },
        { "1,000,000 distinct element names", true, [=]
          {
              auto text = open;
              for (int i = 0; i < 1000000; ++i)
                  text += "<e" + std::to_string (i) + "/>";
              return text + close;
          } },
        { "16 MiB of empty elements", true, filled ("<a/>") },
        { "16 MiB of settings entries", true, filled ("<VALUE name=\"k\" val=\"v\"/>") },
        { "16 MiB of references in an attribute value", true, [=]
          {
              const std::string reference = "&amp;";
              return "<" + root + " description=\"" + repeated (reference, fillingCount (reference, surrounding)) + "\"/>";
          } },
        { "16 MiB of references in text", false, filled ("&amp;") },
    };
}
