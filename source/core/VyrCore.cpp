#include "VyrCore.h"

#include "editor/VyrComponent.h"
#include "files/PresetLibrary.h"

#include <algorithm>
#include <limits>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

VyrCore::VyrCore()
    : juce::AudioProcessor (makeBusesProperties()),
      params (std::make_unique<Params> (*this))
{
    properties = std::make_unique<VyrProperties>();
    engine = std::make_unique<EqEngine> (*params);
    latencyReporter = std::make_unique<LatencyReporter> (*this, *params);
    stateDocument = std::make_unique<VyrStateDocument> (*this, *engine);
    midiProcessor = std::make_unique<VyrMidiProcessorBase> (*params);
    midiProcessor->startTimer (VyrMidiProcessorBase::timerIntervalMs);
    sideChain.processor = this;

    // Stays last: the default preset is applied to the fully built processor.
    if (const auto defaultPreset = properties->getDefaultPresetFile(); defaultPreset.existsAsFile())
        loadPreset (defaultPreset);
}

VyrCore::~VyrCore() = default;

juce::AudioProcessor::BusesProperties VyrCore::makeBusesProperties()
{
    return BusesProperties()
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

//==============================================================================
bool VyrCore::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.inputBuses.isEmpty() ? juce::AudioChannelSet() : layout.inputBuses.getReference (0);
    const auto out = layout.outputBuses.isEmpty() ? juce::AudioChannelSet() : layout.outputBuses.getReference (0);
    const auto inCount = in.size();
    const auto outCount = out.size();

    if (inCount == 0 || outCount == 0)
        return false;

    const auto mainAccepted = (inCount == 1 && outCount == 1) || (inCount == 1 && outCount == 2) || (inCount == 2 && outCount == 2);

    if (! mainAccepted)
        return false;

    if (layout.inputBuses.size() < 2)
        return true;

    // Hosts always present both input buses; a switched-off side chain arrives as the empty set.
    const auto& sideChainSet = layout.inputBuses.getReference (1);
    return sideChainSet.isDisabled()
        || sideChainSet == juce::AudioChannelSet::mono()
        || sideChainSet == juce::AudioChannelSet::stereo();
}

double VyrCore::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

//==============================================================================
void VyrCore::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    sideChainCopy.setSize (2, preparedBlockSize);
    // The linear-phase filters are built for the rate the host is told their latency at.
    latencyReporter->prepare (sampleRate);
    engine->prepare (preparedBlockSize, latencyReporter->getSampleRate());
    engine->reset();
    // Taking the rate here keeps its resets, tables and loudness windows off the first block.
    applySampleRate (sampleRate);
}

void VyrCore::applySampleRate (double rate)
{
    if (rate == lastSampleRate)
        return;

    lastSampleRate = rate;

    if (rate > 100.0)
        engine->setSampleRate (static_cast<float> (rate));
}

void VyrCore::releaseResources()
{
    engine->reset();
}

void VyrCore::reset()
{
    engine->reset();
}

void VyrCore::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's own bypass crossfades to the input like the plug-in's, with the bands running on:
    // passing the input at once, and later resuming from reset filters, would click both ways.
    // Its MIDI is not handled.
    engine->setHostBypassed (true);
    processAudio (buffer, midi, false);
}

void VyrCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    engine->setHostBypassed (false);
    processAudio (buffer, midi, true);
}

void VyrCore::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool handleMidi)
{
    processedBlocks.fetch_add (1, std::memory_order_relaxed);

   #if JUCE_INTEL
    // Flush-to-zero and denormals-are-zero keep decaying filter tails out of slow denormal arithmetic.
    _mm_setcsr (_mm_getcsr() | 0x8040);
   #endif

    // Some hosts change the rate without preparing again.
    applySampleRate (getSampleRate());
    engine->setOffline (isNonRealtime());

    if (handleMidi)
        midiProcessor->beginBlock (midi);
    updateTransport();

    const auto numSamples = buffer.getNumSamples();
    const auto outCount = getMainBusNumOutputChannels();
    const auto inCount = getMainBusNumInputChannels();

    if (outCount == 0)
        return;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    for (int ch = 0; ch < juce::jmin (outCount, 2); ++ch)
        channelPointers[ch] = buffer.getWritePointer (ch);

    updateSideChainPointers (buffer);

    // Before prepareToPlay nothing is sized: the block passes unchanged.
    if (preparedBlockSize == 0)
        return;

    // Pieces of at most the prepared size: the engine's buffers and the side-chain copy hold no more.
    for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
        processPiece (offset, juce::jmin (preparedBlockSize, numSamples - offset), inCount, outCount);

    // After the whole block: controller changes affect the audio from the next block on.
    if (handleMidi && ! midi.isEmpty())
        for (int i = 0; i < numSamples; ++i)
            processMidiPerSample (i);
}

void VyrCore::updateTransport()
{
    auto playing = false;

    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            playing = position->getIsPlaying();

    // Filters start from a cleared state when the transport starts.
    if (playing && ! wasPlaying)
        engine->reset();

    wasPlaying = playing;
}

void VyrCore::updateSideChainPointers (juce::AudioBuffer<float>& buffer)
{
    sideChain.left = sideChain.right = nullptr;
    sideChainAliasesOutput[0] = sideChainAliasesOutput[1] = false;

    const auto* bus = getBus (true, 1);

    if (bus == nullptr || bus->getNumberOfChannels() == 0)
        return;

    const auto channels = bus->getNumberOfChannels();
    const auto second = channels >= 2 ? 1 : 0;
    const auto outCount = getMainBusNumOutputChannels();

    const auto leftIndex = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    const auto rightIndex = getChannelIndexInProcessBlockBuffer (true, 1, second);

    sideChain.left = buffer.getWritePointer (leftIndex);
    sideChain.right = buffer.getWritePointer (rightIndex);
    // JUCE shares buffer channels between inputs and outputs: with a mono input and a stereo output
    // the side chain's first channel is also the right output channel.
    sideChainAliasesOutput[0] = leftIndex < outCount;
    sideChainAliasesOutput[1] = rightIndex < outCount;
}

void VyrCore::processPiece (int offset, int length, int inCount, int outCount)
{
    auto* sideChainLeft = sideChainPiece (sideChain.left, 0, offset, length);
    auto* sideChainRight = sideChain.right == sideChain.left ? sideChainLeft
                                                             : sideChainPiece (sideChain.right, 1, offset, length);
    auto* left = channelPointers[0] + offset;

    if (inCount == 2 && outCount == 2)
    {
        engine->process (left, channelPointers[1] + offset, sideChainLeft, sideChainRight, length);
    }
    else if (inCount == 1 && outCount == 2)
    {
        auto* right = channelPointers[1] + offset;
        std::copy (left, left + length, right);
        engine->process (left, right, sideChainLeft, sideChainRight, length);
    }
    else if (inCount == 1 && outCount == 1)
    {
        engine->process (left, left, sideChainLeft, sideChainRight, length);
    }
}

float* VyrCore::sideChainPiece (float* channel, int index, int offset, int length)
{
    if (channel == nullptr)
        return nullptr;

    if (! sideChainAliasesOutput[index])
        return channel + offset;

    sideChainCopy.copyFrom (index, 0, channel + offset, length);
    return sideChainCopy.getWritePointer (index);
}

//==============================================================================
void VyrCore::getStateInformation (juce::MemoryBlock& destData)
{
    stateDocument->writeBinary (destData);
}

void VyrCore::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    stateDocument->writeBinary (destData);
}

void VyrCore::setStateInformation (const void* data, int sizeInBytes)
{
    stateDocument->readBinary (data, sizeInBytes);
}

void VyrCore::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    stateDocument->readBinary (data, sizeInBytes);
}

bool VyrCore::readHostState (const void* data, int sizeInBytes)
{
    return stateDocument->readBinary (data, sizeInBytes);
}

std::unique_ptr<juce::XmlElement> VyrCore::getCurrentProgramStateInformationAsXml (bool withColours) const
{
    return stateDocument->write (withColours);
}

void VyrCore::setStateInformationFromXml (const juce::XmlElement* document)
{
    stateDocument->read (document);
}

//==============================================================================
juce::Result VyrCore::loadPreset (juce::String path)
{
    if (path.isEmpty())
        return juce::Result::ok();

    if (! juce::File::isAbsolutePath (path))
        return juce::Result::fail ("The preset path " + path + " is not absolute.");

    return loadPreset (juce::File (path));
}

juce::Result VyrCore::savePreset (juce::String path)
{
    if (! juce::File::isAbsolutePath (path))
        return juce::Result::fail ("The preset path " + path + " is not absolute.");

    return savePreset (juce::File (path));
}

juce::Result VyrCore::loadPreset (const juce::File& file)
{
    return stateDocument->loadPresetFile (file);
}

juce::Result VyrCore::savePreset (const juce::File& file)
{
    const auto result = stateDocument->savePresetFile (file);

    // The arrows and the menu list what was just saved without walking the library again.
    if (result.wasOk())
    {
        PresetLibrary::presetWritten (file);
        properties->presetWritten (file);
    }

    return result;
}

void VyrCore::restoreDefaultSettings()
{
    // A document without a program holds only what every read resets, so it reads as the
    // settings of a new instance.
    const juce::XmlElement empty ("vyr");
    stateDocument->read (&empty);
    programFullPath.store ({});
}

juce::String VyrCore::getDefaultPresetDirectory()
{
    return properties->getDefaultPresetDirectory();
}

// The message is sent even when there was nothing to undo, so that the editor always refreshes.
void VyrCore::undo()
{
    params->undoManager.undo();
    sendActionMessage ("Undo");
}

void VyrCore::redo()
{
    params->undoManager.redo();
    sendActionMessage ("Redo");
}

juce::AudioProcessorEditor* VyrCore::createEditor()
{
    return new VyrComponent (*this, *properties);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VyrCore();
}
