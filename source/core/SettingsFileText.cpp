#include "SettingsFileText.h"

#include "files/BoundedXmlParser.h"
#include "files/DocumentText.h"

#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace
{
const juce::String fileTag { "PROPERTIES" }, valueTag { "VALUE" }, nameAttribute { "name" }, valueAttribute { "val" };

/** text as an attribute value: markup characters, tab and line ends as references, and what
    has no UTF-8 or XML form as U+FFFD. */
juce::String escaped (const juce::String& text)
{
    juce::MemoryOutputStream out;

    for (const auto c : text)
    {
        switch (c)
        {
            case '&':  out << "&amp;"; break;
            case '"':  out << "&quot;"; break;
            case '\'': out << "&apos;"; break;
            case '<':  out << "&lt;"; break;
            case '>':  out << "&gt;"; break;
            default:
                // A surrogate or a code point past Unicode has no UTF-8 form: written raw, it would
                // make the next read take the whole file for Windows-1252 and garble every other
                // value. Other control characters than tab and line ends, and U+FFFE and U+FFFF,
                // are no XML characters, not even as references: a strict reader refuses the
                // whole document for one of them.
                if (c == '\t' || c == '\n' || c == '\r')
                    out << "&#" << (int) c << ";";
                else if (c < 0x20 || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff || c > 0x10ffff)
                    out.appendUTF8Char (0xfffd);
                else
                    out.appendUTF8Char (c);
        }
    }

    return out.toUTF8();
}

/** The value an entry stores: the framework nests XML values as a child element. */
void addEntry (const juce::XmlElement& entry, SettingsFileText::Values& values)
{
    const auto name = entry.getStringAttribute (nameAttribute);

    if (name.isEmpty())
        return;

    values.emplace (name, entry.getFirstChildElement() != nullptr
                              ? entry.getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                              : entry.getStringAttribute (valueAttribute));
}

/** Every complete, self-closing VALUE element of a damaged text, each parsed on its own, up to
    maxSalvagedEntries: a text of nothing else must not take much longer than reading a whole one. */
SettingsFileText::Values salvage (const juce::String& text)
{
    SettingsFileText::Values values;
    const std::string_view utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const std::string opening = "<" + valueTag.toStdString();
    size_t parsed = 0;

    for (auto start = utf8.find (opening); start != std::string_view::npos && parsed < SettingsFileText::maxSalvagedEntries;
         start = utf8.find (opening, start + 1))
    {
        char quote = 0;
        auto end = start + opening.size();

        for (; end < utf8.size(); ++end)
        {
            if (quote != 0)
            {
                if (utf8[end] == quote)
                    quote = 0;
            }
            else if (utf8[end] == '"' || utf8[end] == '\'')
            {
                quote = utf8[end];
            }
            else if (utf8[end] == '<' || utf8[end] == '>')
            {
                break;
            }
        }

        if (end >= utf8.size() || utf8[end] != '>' || utf8[end - 1] != '/')
            continue;

        ++parsed;

        if (const auto entry = BoundedXmlParser::parse (juce::String::fromUTF8 (utf8.data() + start, (int) (end + 1 - start))))
            if (entry->hasTagName (valueTag))
                addEntry (*entry, values);
    }

    return values;
}
} // namespace

SettingsFileText::Contents SettingsFileText::read (const juce::File& file)
{
    Contents contents;

    if (! file.exists() && ! file.isSymbolicLink())
        return contents;

    // Through links, as the writer goes.
    if (struct stat status {}; ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode))
    {
        contents.special = true;
        return contents;
    }

    const auto bytes = DocumentText::readRegularFile (file, maxFileBytes);

    if (! bytes.has_value())
    {
        contents.damaged = true;
        return contents;
    }

    const auto text = DocumentText::decode (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize());

    if (const auto root = BoundedXmlParser::parse (text); root != nullptr && root->hasTagName (fileTag))
    {
        for (auto* entry : root->getChildWithTagNameIterator (valueTag))
            addEntry (*entry, contents.values);

        return contents;
    }

    contents.damaged = true;
    contents.values = salvage (text);
    return contents;
}

juce::String SettingsFileText::write (const juce::StringPairArray& values)
{
    // Written directly: the framework's element appends each child by walking all earlier ones.
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" << fileTag << ">\n";

    for (int i = 0; i < values.size(); ++i)
        out << "  <" << valueTag << " " << nameAttribute << "=\"" << escaped (values.getAllKeys()[i]) << "\" "
            << valueAttribute << "=\"" << escaped (values.getAllValues()[i]) << "\"/>\n";

    out << "</" << fileTag << ">\n";
    return out.toUTF8();
}

bool SettingsFileText::moveAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged-"
                                            + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S"))
                           .getNonexistentSibling (false);
    return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
}
