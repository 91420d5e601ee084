#pragma once

#include "EqBellFlatTopLUT.h"
#include "EqFilterBase.h"
#include "EqFilterSimple.h"
#include "EqFlatTopBellCalculator.h"
#include "StateVariableFilterMultiChannelQuarl.h"
#include "core/EqSetting.h"

#include <memory>

/** The filter of one equalizer band: routes the band record to one of four constructions.
    - Bell with a slope index: flat-top bell (plateau of two opposite high shelves, two correction bells).
    - BandPass with a slope index: high-pass below and low-pass above the centre in series, scaled so
      that the centre stays at 0 dB.
    - Notch with a slope index: high-pass above plus low-pass below the centre, then a notch.
    - Anything else: the plain cascade on the record itself.

    The block path, the per-sample path and the displayed response use the same construction, so the
    band sounds as its curve shows. Audio thread only (or the message thread for a curve-view instance),
    apart from the constructor and setSampleRate.
*/
class EqFilterAdvanced final : public EqFilterBase
{
public:
    using Filter = EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>>;

    enum class Construction
    {
        plain,
        flatTopBell,
        slopedBandPass,
        slopedNotch
    };

    /** band must outlive the filter. */
    explicit EqFilterAdvanced (EqSetting& band);

    //==============================================================================
    void process (float& left, float& right) override;
    void process (float& sample) override;
    void processBuffer (float* left, float* right, int n) override;
    void processBuffer (float* samples, int n) override;
    void setGainBuffer (float* buffer) override;
    /** Clears the states; the designs stay, so the next change glides from what sounded last. */
    void reset() override;
    void setSampleRate (float fs) override;

    /** reset, and the next design lands at once: for a filter that starts sounding anew. */
    void restart();

    /** The block path as the band sounded last, whatever its record says now: no change is taken
        up and no dynamic offset read. For a band that fades out after it was switched off; right
        may be null (channel 0 only). */
    void processFrozen (float* left, float* right, int n) noexcept;
    [[nodiscard]] float getMagnitudeInDecibel (float hz) const override;
    void updateSettingsDirectViewEq (float gainDb) override;

    /** If the next stereo block of this band would run on fixed coefficients (a plain cascade or a
        flat-top bell, without dynamics or changes), does its bookkeeping and hands its sections to
        chain instead of running them; otherwise returns false and the block runs as usual. */
    bool addSteadySections (StereoSectionChain& chain) noexcept;

    /** Most sections a band's construction runs: a flat-top bell's four filters of eight. */
    static constexpr int maxSections = 4 * Filter::maxSections;

    /** If the band's next block runs on fixed coefficients in a plain cascade or a flat-top bell (on
        any channel), writes the sections it runs, in order, to out (room for maxSections; or nowhere
        for a null out) and returns their number; otherwise -1. Takes nothing: for copies that
        replay what the band did. */
    int findSteadySections (const StereoSectionChain::Section** out) const noexcept;

    //==============================================================================
    /** Sloped band-pass: corner records and filters, and the centre gain. */
    void updateBandBandpassSettings();

    /** Sloped notch: the notch, high-pass and low-pass records and filters. */
    void updateNotchSettings();

    /** The construction a record selects. */
    [[nodiscard]] static Construction constructionFor (const EqSetting& band) noexcept;

    /** Lets the sloped band-pass and notch filters' states leak slowly to zero (level detectors). */
    void setStateLeak (bool shouldLeak) noexcept;

private:
    /** The filters self (an EqFilterAdvanced, const or not) runs on fixed coefficients in its next
        block, into used (room for 4), and their number; -1 where one is not steady, a flat top's
        plateau waits for a redesign, or the construction runs its own way. For the steady cascade and
        the replay alike. */
    template <typename Self, typename FilterPointer>
    static int steadyFilters (Self& self, FilterPointer* used) noexcept;

    template <bool stereo>
    void processBlock (float* left, float* right, int n);

    void configureBandPass();
    /** A block of the sloped band-pass whose record changed: crossfades from the running design
        to the new one. */
    void fadeBandPass (float* left, float* right, int n);
    void configureNotch();
    /** The sloped notch's parallel corners and notch on n samples; frozen runs them as they
        sounded last (processFrozen). right may be null. */
    void runNotch (float* left, float* right, int n, bool frozen) noexcept;
    void syncFlatTopDynamics();
    void clearFlatTopDynamicGains() noexcept;
    /** Dynamic bells redesign two gain tables per section from the calculator; a wide plateau barely
        needs them, so only narrow (Q above 2) dynamic flat tops pay for the correction bells. */
    [[nodiscard]] bool flatTopRunsCorrectionBells() const noexcept { return ! (setting.dynamicEnabled && ! (setting.q > 2.0f)); }
    void enterConstruction (Construction c);

    //==============================================================================
    EqSetting& setting;

    // Records before filters: every filter keeps a reference to its record.
    EqSetting referenceHighPassSetting, referenceLowPassSetting;
    EqSetting notchSetting, highPassSetting, lowPassSetting;
    EqSetting fadeHighPassSetting, fadeLowPassSetting;

    Filter referenceHighPass { referenceHighPassSetting }; ///< band-pass gain reference, always 44.1 kHz
    Filter referenceLowPass { referenceLowPassSetting };
    float referenceSampleRate = 44100.0f;
    float referenceFrequency = 1000.0f;

    Filter mainFilter { setting };
    EqFlatTopBellCalculator flatTopCalculator { setting };
    // The sections of a correction bell are identical, so each bell has one table, shared by its
    // sections through handles; one build fills both bells' tables. Only a filter with a gain
    // buffer reads them, so they come with it.
    std::unique_ptr<EqBellFlatTopLUT> firstBellTable, secondBellTable;
    Filter notchFilter { notchSetting };
    Filter highPassFilter { highPassSetting };
    Filter lowPassFilter { lowPassSetting };
    Filter fadeHighPassFilter { fadeHighPassSetting }; ///< the new design while a band-pass changes
    Filter fadeLowPassFilter { fadeLowPassSetting };

    float bandPassGain = 1.0f;
    bool correctionBellsRan = false; ///< the flat-top bell's last block ran its correction bells
    Construction active = Construction::plain;
};
