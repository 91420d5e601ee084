#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>
#include <vector>

namespace vyrclap
{
/** The processor's parameters as a CLAP host sees them: stable IDs, ranges and value conversion.

    IDs: the 31-bit hash of the parameter's ID string that JUCE's VST3 client uses (String::hashCode
    with the sign bit cleared), so a parameter has the same number in the VST3 and the CLAP module
    and keeps it when parameters are added or reordered.

    Values: continuous parameters travel as JUCE's normalised value 0..1, so automation curves and
    defaults are the ones VST3 hosts see; stepped parameters (integers, switches, choices) are
    declared CLAP_PARAM_IS_STEPPED over their own whole-number range (an integer parameter's
    minimum to maximum, a choice's index), as CLAP wants stepped values to be whole numbers.

    Built once on the main thread; afterwards read-only, so every thread may use it. */
class ClapParameterMap
{
public:
    explicit ClapParameterMap (juce::AudioProcessor& processor);

    //==============================================================================
    /** The CLAP ID of a parameter ID string. */
    [[nodiscard]] static clap_id idForParameterId (const juce::String& parameterId) noexcept;

    [[nodiscard]] uint32_t size() const noexcept { return (uint32_t) entries.size(); }

    /** Fills the host's record for the parameter at index; false for an index out of range. */
    bool fillInfo (uint32_t index, clap_param_info_t& info) const;

    /** The parameter for a CLAP ID (the cookie, when the host passes one back, saves the lookup). */
    [[nodiscard]] juce::AudioProcessorParameter* find (clap_id id, const void* cookie = nullptr) const noexcept;

    /** The CLAP ID of a parameter by its index in the processor, or CLAP_INVALID_ID. */
    [[nodiscard]] clap_id idAtIndex (int parameterIndex) const noexcept;

    //==============================================================================
    /** CLAP value (min..max of the info record) to the JUCE normalised value, clamped. */
    [[nodiscard]] static float toNormalised (const juce::AudioProcessorParameter& parameter, double clapValue) noexcept;
    /** JUCE normalised value to the CLAP value. */
    [[nodiscard]] static double toClapValue (const juce::AudioProcessorParameter& parameter, float normalised) noexcept;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        clap_id id;
        juce::String module;  // group path
    };

    /** The whole-number range of a stepped parameter (both ends included); empty for a continuous one. */
    [[nodiscard]] static juce::Range<int> steppedRange (const juce::AudioProcessorParameter& parameter) noexcept;

    std::vector<Entry> entries;                      // in processor order
    std::unordered_map<clap_id, size_t> indexById;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapParameterMap)
};
}
