#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vyrhost
{
/** One parameter of a plug-in hosted through JUCE's LV2 hosting, in the place the plug-in gives it.
    Values, texts and steps are those of the hosting's parameter, whose normalised value maps
    linearly onto the range the plug-in declares; changes the plug-in reports reach this
    parameter's listeners, and changes made here reach the plug-in with the next block (or the
    empty one that reading a value on the message thread runs). */
class Lv2HostParameter final : public juce::HostedAudioProcessorParameter,
                               private juce::AudioProcessorParameter::Listener
{
public:
    /** id: the plug-in's own parameter ID (the last part of the parameter's URI); exchange runs
        an empty block, which carries changes between host and plug-in. */
    Lv2HostParameter (juce::AudioProcessorParameter& hosted, juce::String id, std::function<void()> exchange);
    ~Lv2HostParameter() override;

    /** Stops following the hosting's parameter, which is deleted before this one. */
    void detach();

    /** On the message thread, the value as the plug-in holds it now, as the hosts of the other
        formats read it: the plug-in reports it with a block. */
    float getValue() const override;
    /** A stepped parameter takes the nearest step. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return hosted.getDefaultValue(); }
    juce::String getName (int maximumStringLength) const override { return hosted.getName (maximumStringLength); }
    juce::String getLabel() const override { return hosted.getLabel(); }
    juce::String getText (float normalised, int maximumStringLength) const override { return hosted.getText (normalised, maximumStringLength); }
    float getValueForText (const juce::String& text) const override { return hosted.getValueForText (text); }
    int getNumSteps() const override { return hosted.getNumSteps(); }
    bool isDiscrete() const override { return hosted.isDiscrete(); }
    bool isBoolean() const override { return hosted.isBoolean(); }
    bool isAutomatable() const override { return hosted.isAutomatable(); }
    juce::String getParameterID() const override { return id; }

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool starting) override;

    juce::AudioProcessorParameter& hosted;
    const juce::String id;
    const std::function<void()> exchange;
    bool attached = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2HostParameter)
};
}
