// libFuzzer target for the state reader: every input goes through the host-state entry point twice,
// once as it is (header, length and all) and once as document text in a well-formed block, so the
// XML reader is reached without the fuzzer having to find the block header first.

#include "core/VyrCore.h"

#include <cstdint>
#include <cstdlib>

namespace
{
VyrCore* core = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Settings and factory presets go to a throw-away home, not the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("VyrEqStateFuzzHome");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Never destroyed: libFuzzer leaves through exit(), after the framework's own statics are gone.
    new juce::ScopedJuceInitialiser_GUI();
    core = new VyrCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) VyrStateDocument::maxDocumentBytes)
        return 0;

    core->setStateInformation (data, (int) size);

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) size);
    block.write (data, size);
    block.writeByte (0);
    core->setStateInformation (block.getData(), (int) block.getDataSize());
    return 0;
}
