// libFuzzer target for the state reader: every input goes through the host-state entry point twice,
// once as it is (header, length and all) and once as document text in a well-formed block, so the
// XML reader is reached without the fuzzer having to find the block header first; then, as a preset
// file, through the preset metadata reader the catalogue scan runs on every file.

#include "FuzzProcess.h"
#include "core/VyrCore.h"
#include "presets/VyrPresetListBox.h"

#include <cstdint>

namespace
{
VyrCore* core = nullptr;
juce::File presetFile;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = startFuzzProcess ("VyrEqStateFuzzHome");
    core = new VyrCore();
    presetFile = home.getChildFile ("fuzzed.vyreq");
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

    PresetData record;
    record.filePath = presetFile.getFullPathName();

    if (presetFile.replaceWithData (data, size))
        VyrPresetListBox::loadXmlData (record);

    return 0;
}
