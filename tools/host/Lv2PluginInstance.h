#pragma once

#include "Lv2HostParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vyrhost
{
/** An LV2 plug-in hosted through JUCE's LV2 hosting, presented as the test host presents the other
    formats: its parameters in the order the plug-in declares them (JUCE's hosting sorts them by
    URI and adds the "enabled" port), without the "enabled" port, and the host's parameter values
    and the plug-in's state in step whenever the state is saved or restored (LV2 carries parameter
    changes only with a block, so an empty block carries them).

    LV2 fixes the block length a plug-in is instantiated for, and JUCE's hosting instantiates the
    plug-in again, from its saved state, whenever it is prepared. This instance is created for
    blocks of up to maximumBlockSize and is prepared again only for another rate or longer blocks,
    so that it keeps its state as a plug-in of the other formats does. Message thread only, but
    processBlock. */
class Lv2PluginInstance final : public juce::AudioPluginInstance
{
public:
    /** Loads the first plug-in of an LV2 bundle; null with an error text. */
    static std::unique_ptr<Lv2PluginInstance> create (const juce::File& bundle, juce::String& error);
    ~Lv2PluginInstance() override;

    static constexpr double creationRate = 48000.0;
    static constexpr int maximumBlockSize = 8192;

    //==============================================================================
    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return hosted->getName(); }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return hosted->checkBusesLayoutSupported (layout); }
    void processorLayoutsChanged() override { hosted->setBusesLayout (getBusesLayout()); }
    void setNonRealtime (bool isNonRealtime) noexcept override;

    double getTailLengthSeconds() const override { return hosted->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return hosted->acceptsMidi(); }
    bool producesMidi() const override { return hosted->producesMidi(); }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return hosted->hasEditor(); }

    int getNumPrograms() override { return hosted->getNumPrograms(); }
    int getCurrentProgram() override { return hosted->getCurrentProgram(); }
    void setCurrentProgram (int index) override { hosted->setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return hosted->getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override { hosted->changeProgramName (index, name); }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    class Editor;

    Lv2PluginInstance (std::unique_ptr<juce::LV2PluginFormat>, std::unique_ptr<juce::AudioPluginInstance>,
                       const juce::StringArray& parameterOrder, juce::String version);

    /** The hosted plug-in's buses, as they start. */
    static BusesProperties busesOf (const juce::AudioProcessor& processor);

    /** Runs an empty block, after the block the audio thread may be running: it carries the host's
        parameter changes to the plug-in and the plug-in's back, those of a state just restored
        included. Nothing when called from within a block on this thread. */
    void exchangeParameterChanges();

    /** Runs one block of the hosted plug-in; the empty block and the audio thread's blocks never
        run at once. */
    template <typename Block>
    void runBlock (Block&& block);

    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    const juce::String version;
    juce::SpinLock processLock;
    std::atomic<std::thread::id> blockThread {};  // the thread in a block, if any
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2PluginInstance)
};
}
