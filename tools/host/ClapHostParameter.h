#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vyrhost
{
/** One CLAP parameter as a JUCE hosted parameter. JUCE's normalised value maps linearly onto the
    parameter's CLAP range (min_value..max_value, rounded to whole steps for a parameter declared
    CLAP_PARAM_IS_STEPPED); texts come from the plug-in. Changes made through JUCE go to the plug-in through the owner's event queue. */
class ClapHostParameter final : public juce::HostedAudioProcessorParameter
{
public:
    /** sendToPlugin takes the CLAP ID, the host's cookie and the CLAP value of a JUCE-side change. */
    using Sender = std::function<void (clap_id, void*, double)>;

    ClapHostParameter (const clap_plugin_t& plugin, const clap_plugin_params_t& params,
                       const clap_param_info_t& info, Sender sendToPlugin);

    //==============================================================================
    [[nodiscard]] clap_id getClapId() const noexcept { return id; }
    [[nodiscard]] double toClapValue (float normalised) const noexcept;
    [[nodiscard]] float toNormalised (double clapValue) const noexcept;
    /** The range the plug-in declared (whole numbers for a stepped parameter). */
    [[nodiscard]] double getMinimum() const noexcept { return minimum; }
    [[nodiscard]] double getMaximum() const noexcept { return maximum; }
    /** The plug-in's current value in its own range, asked afresh (not the cached host value). */
    [[nodiscard]] double readFromPlugin() const;

    /** The plug-in reported this value (output event, or a re-read after a state load). */
    void updateFromPlugin (double clapValue);

    //==============================================================================
    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return toNormalised (defaultValue); }
    juce::String getName (int maximumStringLength) const override { return name.substring (0, maximumStringLength); }
    juce::String getLabel() const override { return {}; }
    juce::String getText (float normalised, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return stepped; }
    bool isAutomatable() const override { return automatable; }
    juce::String getParameterID() const override { return juce::String (id); }

private:
    const clap_plugin_t& plugin;
    const clap_plugin_params_t& params;
    const clap_id id;
    void* const cookie;
    const juce::String name;
    const double minimum, maximum, defaultValue;
    const bool stepped, automatable;
    Sender sendToPlugin;
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapHostParameter)
};
}
