#pragma once

#include "AtomicValue.h"
#include "IVyrHostStateReader.h"
#include "IVyrProcessorInterface.h"
#include "LatencyReporter.h"
#include "Params.h"
#include "RelaxedAtomic.h"
#include "SideChainInput.h"
#include "VyrProperties.h"
#include "VyrMidiProcessorBase.h"
#include "VyrStateDocument.h"
#include "engine/EqEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

/** The user's own pair of editor colours, which replaces the colour scheme's. */
struct CustomColours
{
    juce::Colour background, text;

    bool operator== (const CustomColours& other) const noexcept { return background == other.background && text == other.text; }
};

/** The plug-in's audio processor: the one object every format layer creates and drives. */
class VyrCore : public juce::AudioProcessor,
                public IVyrProcessorInterface,
                public IVyrHostStateReader,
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

    /** Host state: the state document with colours, in copyXmlToBinary's block. All three formats
        store this block (VST2 as its program chunk; VST3 appends the framework's trailer). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    /** Applies a host state block; anything that isn't one of our documents changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    bool readHostState (const void* data, int sizeInBytes) override;

    /** A new state document; the caller owns it. Colours only when requested (host state). */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> getCurrentProgramStateInformationAsXml (bool withColours) const;
    /** Applies a state document (null, or a root other than "vyr", does nothing). */
    void setStateInformationFromXml (const juce::XmlElement* document);

    //==============================================================================
    juce::Result loadPreset (juce::String path) override;
    juce::Result savePreset (juce::String path) override;
    juce::String getProgramFullPath() override { return programFullPath.load(); }
    juce::String getProgramNameInternal() override { return programName.load(); }
    void setProgramFullPath (juce::String path) override { programFullPath.store (path); }
    void setProgramNameInternal (juce::String name) override { programName.store (name); }
    juce::String getDefaultPresetDirectory() override;
    void undo() override;
    void redo() override;

    /** Loads a preset file and names the program after it; a file that is unreadable or not a
        preset changes nothing and gives the failure. Message thread. */
    juce::Result loadPreset (const juce::File& file);
    /** Saves the state as a preset file (atomically: temporary file, then rename); only on success
        does the program take the file's name and path. Message thread. */
    juce::Result savePreset (const juce::File& file);
    /** Gives every parameter but the MIDI ones its default and every band a new band's values, as
        in a new instance; the MIDI map stays. The program then names no file. Message thread. */
    void restoreDefaultSettings();

    /** Blocks the host has handed over so far, bypassed ones included; wraps around. An editor
        compares it between its ticks to see whether audio runs. Any thread. */
    [[nodiscard]] juce::uint32 getProcessedBlockCount() const noexcept { return processedBlocks.load (std::memory_order_relaxed); }

    //==============================================================================
    /** Built first: everything else that needs parameters is built on it. */
    std::unique_ptr<Params> params;
    AtomicValue<juce::String> programName { "Default" };
    AtomicValue<juce::String> programFullPath;
    /** User settings, presets directory and factory presets; built after the parameters. */
    std::unique_ptr<VyrProperties> properties;
    /** The band strip's position: the editor moves it, a restore on any thread reads it in. */
    RelaxedAtomic<int> mainPosX { 0 };
    bool abStateBActive = false;
    std::unique_ptr<juce::XmlElement> abStateB;
    std::unique_ptr<juce::XmlElement> abStateA;
    /** The user's own colours, or none: the editor and the colour picker on the message thread, a
        restore or a save on a host thread each take or give the pair whole. */
    AtomicValue<std::optional<CustomColours>> customColours;
    /** The equalizer engine; built after the properties. */
    std::unique_ptr<EqEngine> engine;
    /** Keeps the host told of the processing mode's latency. */
    std::unique_ptr<LatencyReporter> latencyReporter;
    /** Writer and reader of the state document; built after the engine. */
    std::unique_ptr<VyrStateDocument> stateDocument;
    /** MIDI controllers to parameters; built after the engine, its timer runs from then on. */
    std::unique_ptr<VyrMidiProcessorBase> midiProcessor;

private:
    static BusesProperties makeBusesProperties();

    /** Handles the block's MIDI events positioned at or before this sample index. Audio thread. */
    void processMidiPerSample (int sampleIndex) noexcept { midiProcessor->processSample (sampleIndex, isNonRealtime()); }

    /** Hands a host rate (> 100 Hz) that differs from the last one to the engine, which redesigns
        its bands (and fades in if they sounded at the old rate). */
    void applySampleRate (double rate);
    /** One block through the engine; handleMidi: its MIDI events are handled too. */
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool handleMidi);
    /** Reads the play head; resets the engine when the transport starts. */
    void updateTransport();
    /** Points sideChain at the side-chain channels of this block, or at nothing. */
    void updateSideChainPointers (juce::AudioBuffer<float>& buffer);
    /** Routes samples offset .. offset + length (at most preparedBlockSize) through the engine. */
    void processPiece (int offset, int length, int inCount, int outCount);
    /** A side-chain channel of the current piece, from sideChainCopy when the buffer channel is
        also an output. */
    float* sideChainPiece (float* channel, int index, int offset, int length);

    std::atomic<juce::uint32> processedBlocks { 0 };
    SideChainInput sideChain;
    /** Side-chain samples of the current piece whose buffer channels are also output channels
        (mono in, stereo out): the output copy would overwrite them. Sized in prepareToPlay. */
    juce::AudioBuffer<float> sideChainCopy;
    bool sideChainAliasesOutput[2] {};
    int preparedBlockSize = 0;
    /** Host rate last handed to the engine, kept in double: a rate that float can't represent
        exactly would otherwise look like a change on every block. */
    double lastSampleRate = -1.0;
    bool wasPlaying = false;
    float* channelPointers[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrCore)
};
