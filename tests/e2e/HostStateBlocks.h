#pragma once

#include "BuiltModules.h"

#include <algorithm>
#include <cstring>

/** The processor's own state inside a VST3 host's state, where JUCE's host keeps it base64-encoded
    as "IComponent"; empty when there is none. */
inline juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** A VST3 host's state that carries the processor's own state. */
inline juce::MemoryBlock vst3HostState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

/** Where an LV2 host's state (lilv's Turtle text) holds the processor's own state, which JUCE's
    client stores base64-encoded under its "StateString" key: the range of the encoded text, empty
    when there is none. */
inline juce::Range<int> lv2StateStringRange (const juce::String& hostState)
{
    const auto key = hostState.indexOf (":StateString>");
    const auto start = key < 0 ? -1 : hostState.indexOfChar (key, '"');
    const auto end = start < 0 ? -1 : hostState.indexOfChar (start + 1, '"');
    return end < 0 ? juce::Range<int>() : juce::Range<int> (start + 1, end);
}

inline juce::MemoryBlock lv2ProcessorState (const juce::MemoryBlock& hostState)
{
    const auto text = hostState.toString();
    juce::MemoryBlock state;
    state.fromBase64Encoding (text.substring (lv2StateStringRange (text).getStart(), lv2StateStringRange (text).getEnd()));
    return state;
}

/** The plug-in's own block (copyXmlToBinary: "VC2!", length, text, zero) inside what a host
    format stores: VST3 hosts keep it base64-encoded in the component state, VST2 hosts in an
    FXB bank chunk, LV2 hosts base64-encoded in lilv's Turtle, CLAP hosts as it is. */
inline juce::MemoryBlock pluginBlockOf (const BuiltModule& module, const juce::MemoryBlock& hostState)
{
    const juce::String format (module.format);
    const auto data = format == "VST3" ? vst3ComponentState (hostState)
                    : format == "LV2"  ? lv2ProcessorState (hostState)
                                       : hostState;
    const auto* bytes = static_cast<const char*> (data.getData());

    for (size_t i = 0; i + 8 < data.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);
            return juce::MemoryBlock (bytes + i, std::min (data.getSize() - i, length + 9));
        }
    }

    return {};
}

/** The plug-in's own state document inside whatever the module's format wraps around it. */
inline std::unique_ptr<juce::XmlElement> pluginDocument (const BuiltModule& module, vyrhost::PluginSession& session)
{
    const auto block = pluginBlockOf (module, session.getState());
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** A host state of the module's format that carries the given plug-in block. */
inline juce::MemoryBlock hostStateFor (const BuiltModule& module, vyrhost::PluginSession& session, const juce::MemoryBlock& block)
{
    const juce::String format (module.format);

    if (format == "VST3")
        return vst3HostState (block);

    if (format == "LV2")
    {
        // The session's own Turtle, with the encoded state replaced.
        auto text = session.getState().toString();
        const auto range = lv2StateStringRange (text);
        text = text.replaceSection (range.getStart(), range.getLength(), block.toBase64Encoding());
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    if (format == "VST2")
    {
        // The session's own bank, with its chunk replaced: FXB sizes are big-endian, the chunk
        // size at byte 156 and the chunk from byte 160.
        auto bank = session.getState();
        bank.setSize (160);
        bank.append (block.getData(), block.getSize());
        auto* header = static_cast<char*> (bank.getData());
        const auto put = [header] (size_t offset, juce::uint32 value)
        {
            const auto bigEndian = juce::ByteOrder::swapIfLittleEndian (value);
            std::memcpy (header + offset, &bigEndian, 4);
        };
        put (4, (juce::uint32) bank.getSize() - 8);
        put (156, (juce::uint32) block.getSize());
        return bank;
    }

    return block;
}

/** The number of controller entries in the module's saved MIDI map; -1 when there is no map. */
inline int numMapEntries (const BuiltModule& module, vyrhost::PluginSession& session)
{
    const auto document = pluginDocument (module, session);
    const auto* program = document != nullptr ? document->getFirstChildElement() : nullptr;
    const auto* map = program != nullptr ? program->getChildByName ("midimap") : nullptr;
    return map != nullptr ? map->getNumChildElements() : -1;
}
