#pragma once

#include "EqSettingsParameterNotify.h"
#include "ITreeStateWrapper.h"

#include <atomic>
#include <vector>

class EqSetting;
class Params;

/** Keeps the band records and the band host parameters in step.

    Parameter to band: listens to the 15 named parameters of every band and writes each new value
    into its record with the record's limits and type rules, raising the record's flags but calling
    none of its callbacks (so the edit doesn't travel back to the host).
    Band to parameter: installs one EqSettingsParameterNotify per band as the record's callback.

    Owned by the engine, which keeps the records alive for the handler's whole life.
*/
class VyrEqStateHandler final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Registers the listeners, installs the band callbacks and sets every record to its band
        parameters' values. bands points to numBands contiguous records (at most Params::numBands). */
    VyrEqStateHandler (Params& params, EqSetting* bands, int numBands);
    ~VyrEqStateHandler() override;

    /** Tree listener: newValue is the plain value. Runs on whichever thread changed the parameter
        (message thread, host thread for automation and state restore, audio thread for offline MIDI). */
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Sets a band record to the current values of the band's parameters, with the record's limits
        and type rules, raising its flags but calling none of its callbacks. */
    static void readParameters (const Params& params, EqSetting& band, int bandIndex);

    /** The plain values of the three band parameters that a type may ignore. Their parameters keep
        what the host set; the record plays them only while its type uses them. */
    struct TypeRuledValues
    {
        float gain = 0.0f, dbOctave = 0.0f, dynamicEnabled = 0.0f;
    };

    /** The type-ruled values the band's parameters hold now. */
    [[nodiscard]] static TypeRuledValues readTypeRuledValues (const Params& params, int bandIndex);

    //==============================================================================
    /** Creates the 23 parameters of each band, band by band, into the layout and the map. */
    static void registerAudioParameters (ITreeStateWrapper::ParameterMap& map,
                                         juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    /** The ID suffixes of a band's eight reserves ("BandReserve06" .. "BandReserve13"), in host
        order. They have no effect; a host may still set them, and the state keeps them. */
    [[nodiscard]] static const juce::StringArray& bandReserveSuffixes();

    /** "Eq" and the two-digit band number: "Eq00" .. "Eq15". */
    [[nodiscard]] static juce::String getBandPrefix (int band);
    /** True for a band parameter's ID: a band prefix followed by a suffix beginning with "Band". */
    [[nodiscard]] static bool isBandParameterId (const juce::String& parameterId);

    /** Band parameter ID suffixes; a band parameter's ID is getBandPrefix (band) + suffix. */
    inline static const juce::String paramBandType { "BandType" };
    inline static const juce::String paramBandQ { "BandQ" };
    inline static const juce::String paramBandGain { "BandGain" };
    inline static const juce::String paramBandFrequency { "BandFrequency" };
    inline static const juce::String paramBandOctave { "BandOctave" };
    inline static const juce::String paramBandMode { "BandMode" };
    inline static const juce::String paramBandOn { "BandOn" };
    inline static const juce::String paramBandEnabled { "BandEnabled" };
    inline static const juce::String paramDynamicEnabled { "BandDynamicEnabled" };
    inline static const juce::String paramDynamicAutoThreshold { "BandDynamicAutoThreshold" };
    inline static const juce::String paramDynamicSideChain { "BandDynamicSideChain" };
    inline static const juce::String paramDynamicRange { "BandDynamicRange" };
    inline static const juce::String paramDynamicThreshold { "BandDynamicThreshold" };
    inline static const juce::String paramDynamicAttack { "BandDynamicAttack" };
    inline static const juce::String paramDynamicRelease { "BandDynamicRelease" };

private:
    /** One band parameter's plain value into its record, as the listener writes it. A type change
        takes the type-ruled values from held, so the record follows the parameters whatever order
        the host set them in. */
    static void applyParameterValue (EqSetting& band, const juce::String& parameterId, float plainValue,
                                     const TypeRuledValues& held);

    /** The tree's plain values of one band's type-ruled parameters, read without a lock. */
    struct HeldParameters
    {
        const std::atomic<float>* gain = nullptr;
        const std::atomic<float>* dbOctave = nullptr;
        const std::atomic<float>* dynamicEnabled = nullptr;
    };

    const int numBands;
    std::vector<HeldParameters> heldParameters;
    juce::OwnedArray<EqSettingsParameterNotify> notifiers;
    EqSetting* const settings;
    juce::AudioProcessorValueTreeState& treeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrEqStateHandler)
};
