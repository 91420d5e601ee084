/*
 * Loads one plug-in from a module file and drives it the way a DAW does. load sends LV2 bundles to
 * Lv2PluginInstance and every other module through the first registered format that finds a
 * plug-in type in it. The session keeps the format manager together with the instance it created.
 * The main input and output channel counts are cached in mainIns and mainOuts when the session is
 * built and read again after every layout change; process and setLayout depend on those cached
 * counts. Parameters are addressed by the ID strings that getParameterId produces.
 */
#include "PluginSession.h"

#include "HostFormats.h"
#include "Lv2PluginInstance.h"

namespace vyrhost
{
// A parameter of type HostedAudioProcessorParameter gives its own ID string; any other parameter
// is known by its index as text, such as "3".
juce::String getParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

std::unique_ptr<PluginSession> PluginSession::load (const juce::File& module, juce::String& error)
{
    // The manager is created before any check so that the LV2 path and the format scan both hand
    // the same owner to the session.
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    addHostFormats (*formats);

    if (! module.exists())
    {
        error = "no such module: " + module.getFullPathName();
        return {};
    }

    // JUCE's LV2 hosting knows plug-ins by URI, not by file: the bundle names them.
    if (module.isDirectory() && module.hasFileExtension (".lv2"))
    {
        // The error text comes back filled in from Lv2PluginInstance::create when it returns null.
        auto instance = Lv2PluginInstance::create (module, error);

        if (instance == nullptr)
            return {};

        // No format scan produced a description here, so it is taken from the instance; isLv2 and
        // isVst2 later compare its format name.
        juce::PluginDescription description;
        instance->fillInPluginDescription (description);
        return std::unique_ptr<PluginSession> (new PluginSession (std::move (formats), std::move (instance), description));
    }

    // The first format that claims the file and reports at least one type wins, and only its first
    // type is loaded; a failed instance creation returns null at once instead of trying further
    // formats.
    for (auto* format : formats->getFormats())
    {
        if (! format->fileMightContainThisPluginType (module.getFullPathName()))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, module.getFullPathName());

        if (found.isEmpty())
            continue;

        auto description = *found.getFirst();
        // The instance is created at 48 kHz with 512-sample blocks; process prepares it again with
        // the real rate and block size.
        auto instance = formats->createPluginInstance (description, 48000.0, 512, error);

        if (instance == nullptr)
            return {};

        return std::unique_ptr<PluginSession> (new PluginSession (std::move (formats), std::move (instance), description));
    }

    error = "no plug-in found in " + module.getFullPathName();
    return {};
}

PluginSession::PluginSession (std::unique_ptr<juce::AudioPluginFormatManager> f,
                              std::unique_ptr<juce::AudioPluginInstance> i,
                              juce::PluginDescription d)
    : formats (std::move (f)), instance (std::move (i)), description (std::move (d))
{
    // Channel counts are cached once the instance exists, before any caller can ask for them.
    readMainChannels();
}

void PluginSession::readMainChannels()
{
    // VST2 reports only channel totals, so up to the first two channels are taken as main and the
    // rest as side chain; 4 inputs give 2 main and 2 side-chain channels.
    if (isVst2())
    {
        mainIns = juce::jmin (2, instance->getTotalNumInputChannels());
        mainOuts = juce::jmin (2, instance->getTotalNumOutputChannels());
        return;
    }

    mainIns = instance->getMainBusNumInputChannels();
    mainOuts = instance->getMainBusNumOutputChannels();
}

PluginSession::~PluginSession()
{
    // The plug-in instance is destroyed here, ahead of the format manager that created it.
    instance.reset();
}

juce::String PluginSession::describe() const
{
    juce::String text;
    text << "name: " << instance->getName() << "\n"
         << "vendor: " << description.manufacturerName << "\n"
         << "version: " << description.version << "\n"
         << "format: " << description.pluginFormatName << "\n"
         << "accepts midi: " << (instance->acceptsMidi() ? "yes" : "no") << "\n"
         << "tail seconds: " << instance->getTailLengthSeconds() << "\n";

    // Input buses are listed first, then output buses, each with its index within its own
    // direction.
    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
        {
            const auto* bus = instance->getBus (isInput, i);
            text << (isInput ? "input bus " : "output bus ") << i << ": " << bus->getName()
                 << " channels " << bus->getNumberOfChannels()
                 << (bus->isEnabled() ? "" : " (disabled)") << "\n";
        }
    }

    text << "parameters: " << instance->getParameters().size() << "\n" << describeParameters();
    return text;
}

juce::String PluginSession::describeParameters() const
{
    juce::String text;

    for (const auto* parameter : instance->getParameters())
    {
        // One tab-separated row per parameter: index, ID, name cut to 128 characters, default
        // value, current normalised value and value text.
        text << parameter->getParameterIndex() << "\t" << getParameterId (*parameter)
             << "\t" << parameter->getName (128)
             << "\t" << parameter->getDefaultValue()
             << "\t" << parameter->getValue()
             << "\t" << parameter->getCurrentValueAsText() << "\n";
    }

    return text;
}

bool PluginSession::setLayout (int mainInputs, int mainOutputs, int sideChainInputs)
{
    // A count of 0 disables the bus; any other count takes JUCE's canonical set, so 2 becomes
    // stereo.
    const auto setFor = [] (int channels)
    {
        return channels == 0 ? juce::AudioChannelSet::disabled()
                             : juce::AudioChannelSet::canonicalChannelSet (channels);
    };

    // A VST2 layout cannot be changed, so only a request equal to the current counts is accepted;
    // with 2 main ins, 2 main outs and 4 inputs in total, only 2, 2, 2 passes.
    if (isVst2())
        return mainInputs == mainIns && mainOutputs == mainOuts
            && sideChainInputs == instance->getTotalNumInputChannels() - mainIns;

    auto layout = instance->getBusesLayout();

    // Bus 0 in each direction is treated as the main bus, so both directions need at least one
    // bus.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = setFor (mainInputs);
    layout.outputBuses.getReference (0) = setFor (mainOutputs);

    // Input bus 1 is taken as the side chain; without it, any side-chain request above zero is
    // refused before the layout is applied.
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = setFor (sideChainInputs);
    else if (sideChainInputs > 0)
        return false;

    // The counts are read again whether or not the layout was accepted, so the cache follows
    // whatever layout the instance now has.
    const auto accepted = instance->setBusesLayout (layout);
    readMainChannels();
    return accepted;
}

juce::AudioProcessorParameter* PluginSession::findParameter (const juce::String& id) const
{
    for (auto* parameter : instance->getParameters())
        if (getParameterId (*parameter) == id)
            return parameter;

    return nullptr;
}

bool PluginSession::setParameter (const juce::String& id, float normalisedValue)
{
    auto* parameter = findParameter (id);

    if (parameter == nullptr)
        return false;

    // The normalised value goes through setValueNotifyingHost, the same route host automation
    // takes.
    parameter->setValueNotifyingHost (normalisedValue);
    return true;
}

bool PluginSession::setParameterText (const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter (id);

    if (parameter == nullptr)
        return false;

    // The parameter's own text parsing turns the text into a normalised value.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

juce::AudioBuffer<float> PluginSession::process (const juce::AudioBuffer<float>& mainInput,
                                                 const juce::AudioBuffer<float>* sideChainInput,
                                                 double sampleRate,
                                                 const std::vector<int>& blockSizes,
                                                 int preparedBlockSize,
                                                 bool offline,
                                                 const juce::MidiBuffer* midiInput)
{
    // A list without any positive size returns an empty buffer and never prepares the plug-in.
    const auto positive = [] (int size) { return size > 0; };

    if (std::none_of (blockSizes.begin(), blockSizes.end(), positive))
        return {};

    // With sizes {64, 100} and no prepared size given, the instance is prepared for 100 samples.
    if (preparedBlockSize <= 0)
        preparedBlockSize = *std::max_element (blockSizes.begin(), blockSizes.end());

    const auto numInputs = instance->getTotalNumInputChannels();
    const auto numOutputs = instance->getTotalNumOutputChannels();
    const auto numSamples = mainInput.getNumSamples();
    const auto maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());

    // Realtime mode and rate are set before prepareToPlay so that the plug-in sees them when it
    // prepares.
    instance->setNonRealtime (offline);
    // Not setPlayConfigDetails: it switches off every bus but the main ones, the side chain too.
    instance->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    instance->prepareToPlay (sampleRate, preparedBlockSize);

    // The output has at least one channel; the work buffer covers the larger of the input and
    // output totals and is reused for every block.
    juce::AudioBuffer<float> output (juce::jmax (1, mainOuts), numSamples);
    juce::AudioBuffer<float> block (juce::jmax (numInputs, numOutputs, 1), maxBlock);
    juce::MidiBuffer midi;

    for (int start = 0, blockIndex = 0; start < numSamples; ++blockIndex)
    {
        // Sizes cycle, and the last block is cut to what remains: 300 samples with {64, 100} run
        // as 64, 100, 64 and then 72.
        const auto length = juce::jmin (blockSizes[(size_t) blockIndex % blockSizes.size()], numSamples - start);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        // Main channels beyond those of the input repeat its last channel, so a mono input fills
        // both channels of a stereo bus.
        for (int ch = 0; ch < mainIns; ++ch)
            block.copyFrom (ch, 0, mainInput, juce::jmin (ch, mainInput.getNumChannels() - 1), start, length);

        // Without a side-chain signal, the side-chain channels stay cleared to silence.
        if (sideChainInput != nullptr)
            for (int ch = mainIns; ch < numInputs; ++ch)
                block.copyFrom (ch, 0, *sideChainInput, juce::jmin (ch - mainIns, sideChainInput->getNumChannels() - 1), start, length);

        midi.clear();

        // Only events in [start, start + length) are copied, shifted by -start so their times
        // count from the start of the block.
        if (midiInput != nullptr)
            midi.addEvents (*midiInput, start, length, -start);

        instance->processBlock (block, midi);

        // Only the main output channels are kept; any further output channels of the block are
        // dropped.
        for (int ch = 0; ch < mainOuts; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);

        start += length;
    }

    // Resources are released after every run, so each call to process prepares the plug-in afresh.
    instance->releaseResources();
    return output;
}

juce::MemoryBlock PluginSession::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginSession::setState (const juce::MemoryBlock& state)
{
    // The state size is narrowed to int, as setStateInformation takes it.
    instance->setStateInformation (state.getData(), (int) state.getSize());
}
}
