#pragma once

#include "AtomicString.h"
#include "IVyrProcessorInterface.h"
#include "Params.h"
#include "SideChainInput.h"
#include "VyrProperties.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The plug-in's audio processor: the one object every format layer creates and drives. */
class VyrCore : public juce::AudioProcessor,
                public IVyrProcessorInterface,
                public juce::ActionBroadcaster
{
public:
    VyrCore();
    ~VyrCore() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    const juce::String getName() const override { return "VYR-EQ"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The host sees one fixed program (some hosts misbehave with none); the program that matters
    // to the user is programName, which only the preset operations change.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default"; }
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    void loadPreset (juce::String path) override;
    void savePreset (juce::String path) override;
    juce::String getProgramFullPath() override { return programFullPath.load(); }
    juce::String getProgramNameInternal() override { return programName.load(); }
    void setProgramFullPath (juce::String path) override { programFullPath.store (path); }
    void setProgramNameInternal (juce::String name) override { programName.store (name); }
    juce::String getDefaultPresetDirectory() override;
    void undo() override;
    void redo() override;

    /** Loads a preset document from a file; see the state reader. */
    void loadPreset (const juce::File& file);
    /** Saves the current state as a preset document. */
    void savePreset (const juce::File& file);

    //==============================================================================
    /** Built first: everything else that needs parameters is built on it. */
    std::unique_ptr<Params> params;
    AtomicString programName { "Default" };
    AtomicString programFullPath;
    /** User settings, presets directory and factory presets; built after the parameters. */
    std::unique_ptr<VyrProperties> properties;
    int mainPosX = 0;
    bool abStateBActive = false;
    std::unique_ptr<juce::XmlElement> abStateB;
    std::unique_ptr<juce::XmlElement> abStateA;
    std::optional<juce::Colour> customBackgroundColor;
    std::optional<juce::Colour> customTextColor;

private:
    static BusesProperties makeBusesProperties();

    SideChainInput sideChain;
    float lastSampleRate = -1.0f;
    bool wasPlaying = false;
    bool resetRequested = false;
    float* channelPointers[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrCore)
};
