#pragma once

#include <juce_core/juce_core.h>

/** copyXmlToBinary's block around any text: "VC2!", length, the text, a zero. */
inline juce::MemoryBlock documentBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}
