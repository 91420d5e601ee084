#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** An integer parameter that tells hosts it is discrete: a VST3 host then sees its step count
    (the framework declares integer parameters continuous, with no steps), offers only whole
    values and reads back the step the plug-in acts on. */
class SteppedParameterInt final : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;

    [[nodiscard]] bool isDiscrete() const override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SteppedParameterInt)
};
