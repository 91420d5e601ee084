#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vyrhost
{
/** One plug-in instance loaded from a module file and driven as a DAW drives it. Message thread only. */
class PluginSession
{
public:
    /** Loads the first plug-in of a VST3 bundle, VST2 .so, CLAP module or LV2 bundle; null with an error text on failure. */
    static std::unique_ptr<PluginSession> load (const juce::File& module, juce::String& error);

    ~PluginSession();

    [[nodiscard]] juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    [[nodiscard]] const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** Name, vendor, version, format, buses and every parameter, one per line. */
    [[nodiscard]] juce::String describe() const;
    [[nodiscard]] juce::String describeParameters() const;

    /** Main input and output channel counts and side-chain channels (0 = side chain off).
        VST2 has no buses, only channel totals (JUCE shows one bus per pin): there only the
        plug-in's full default layout can be chosen. */
    bool setLayout (int mainInputs, int mainOutputs, int sideChainInputs);

    [[nodiscard]] bool isVst2() const noexcept { return description.pluginFormatName == "VST"; }
    /** LV2 plug-ins have one fixed set of ports; a host may only leave optional ones (a side chain)
        unconnected. */
    [[nodiscard]] bool isLv2() const noexcept { return description.pluginFormatName == "LV2"; }
    [[nodiscard]] int getMainInputs() const noexcept { return mainIns; }
    [[nodiscard]] int getMainOutputs() const noexcept { return mainOuts; }

    [[nodiscard]] juce::AudioProcessorParameter* findParameter (const juce::String& id) const;
    /** Sets a parameter by ID to a normalised value, as host automation does. */
    bool setParameter (const juce::String& id, float normalisedValue);
    /** Sets a parameter by ID from its value text. */
    bool setParameterText (const juce::String& id, const juce::String& text);

    /** Runs the signal through the plug-in in blocks cycling through blockSizes; the instance is
        prepared with preparedBlockSize (the largest of blockSizes when 0). midiInput, if given, is
        timed in samples from the start of the signal; each block receives its share. Returns the
        main output. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& mainInput,
                                      const juce::AudioBuffer<float>* sideChainInput,
                                      double sampleRate,
                                      const std::vector<int>& blockSizes,
                                      int preparedBlockSize = 0,
                                      bool offline = true,
                                      const juce::MidiBuffer* midiInput = nullptr);

    [[nodiscard]] juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

private:
    PluginSession (std::unique_ptr<juce::AudioPluginFormatManager>, std::unique_ptr<juce::AudioPluginInstance>, juce::PluginDescription);

    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    int mainIns = 0, mainOuts = 0;

    void readMainChannels();
};

/** Parameter ID as the host knows it (VST3/CLAP: the plug-in's ID string; VST2: the index). */
juce::String getParameterId (const juce::AudioProcessorParameter& parameter);
}
