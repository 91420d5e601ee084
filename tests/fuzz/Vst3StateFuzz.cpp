// libFuzzer target for the VST3 module's state load, through its component as a host calls it, so
// that the framework client's trailer handling in front of the plug-in's reader is fuzzed too. Every
// input goes in three times: as it is (a whole component state, trailer and all), followed by the
// trailer the module itself writes, and as document text in a well-formed block with that trailer.

#include "FuzzProcess.h"
#include "PluginSession.h"
#include "../e2e/Vst3Component.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
const Vst3Component* component = nullptr;
juce::MemoryBlock ownTrailer;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzProcess ("VyrEqVst3StateFuzzHome");
    juce::String error;
    auto* session = vyrhost::PluginSession::load (juce::File (VYREQ_VST3_PATH), error).release();

    if (session == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        std::abort();
    }

    component = new Vst3Component (session->getInstance());

    // The module's own state: the plug-in's block ("VC2!", length, text, zero), then the trailer.
    const auto state = component->getState();
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto blockSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ownTrailer = juce::MemoryBlock (bytes + blockSize, state.getSize() - blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) (16 << 20))
        return 0;

    juce::MemoryBlock input (data, size);
    (void) component->setState (input);

    auto withTrailer = input;
    withTrailer.append (ownTrailer.getData(), ownTrailer.getSize());
    (void) component->setState (withTrailer);

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) size);
    block.write (data, size);
    block.writeByte (0);
    block.write (ownTrailer.getData(), ownTrailer.getSize());
    (void) component->setState (block.getMemoryBlock());
    return 0;
}
