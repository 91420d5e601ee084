#include "VyrCore.h"

#include "editor/VyrComponent.h"

#include <limits>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

VyrCore::VyrCore()
    : juce::AudioProcessor (makeBusesProperties()),
      params (std::make_unique<Params> (*this))
{
    properties = std::make_unique<VyrProperties>();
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
void VyrCore::prepareToPlay (double, int) {}

void VyrCore::releaseResources() {}

void VyrCore::reset() {}

void VyrCore::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    resetRequested = true;
}

void VyrCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
   #if JUCE_INTEL
    // Flush-to-zero and denormals-are-zero keep decaying filter tails out of slow denormal arithmetic.
    _mm_setcsr (_mm_getcsr() | 0x8040);
   #endif

    const auto numSamples = buffer.getNumSamples();
    const auto outCount = getMainBusNumOutputChannels();
    const auto inCount = getMainBusNumInputChannels();

    if (outCount == 0)
        return;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    for (int ch = 0; ch < juce::jmin (outCount, 2); ++ch)
        channelPointers[ch] = buffer.getWritePointer (ch);

    if (inCount == 1 && outCount == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}

//==============================================================================
void VyrCore::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("vyr");
    root.setAttribute ("version", 3);
    copyXmlToBinary (root, destData);
}

void VyrCore::setStateInformation (const void*, int) {}

//==============================================================================
void VyrCore::loadPreset (juce::String path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    if (const juce::File file (path); file.existsAsFile())
        loadPreset (file);
}

void VyrCore::savePreset (juce::String path)
{
    if (juce::File::isAbsolutePath (path))
        savePreset (juce::File (path));
}

void VyrCore::loadPreset (const juce::File&) {}

void VyrCore::savePreset (const juce::File&) {}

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
