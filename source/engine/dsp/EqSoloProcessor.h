#pragma once

#include "EqFilterAdvanced.h"
#include "core/EqSetting.h"

/** Solo audition: while a band is soloed, the equalized signal passes through a filter that isolates
    the part of the spectrum that band acts on (a band-pass around a bell, a low-pass below a low
    shelf, a high-pass for what a low-pass removes, and so on).

    Audio thread only, apart from the constructor and setSampleRate. The band records are read
    without locks, as the band filters read them.
*/
class EqSoloProcessor
{
public:
    /** bands: the first of count contiguous band records, which must outlive the processor. */
    EqSoloProcessor (EqSetting* bands, int count);

    //==============================================================================
    /** Sample rate in Hz; prepare time (the audition filter allocates its gain tables). */
    void setSampleRate (float fs);

    /** Clears the audition filter; the next block with a solo starts from it cleared anyway. */
    void reset();

    /** n stereo samples in place; passes them unchanged while no band is soloed. Allocation-free. */
    void processBuffer (float* left, float* right, int n);

    //==============================================================================
    /** A soloed band was found in the last block. */
    [[nodiscard]] bool isActive() const noexcept { return active; }

    /** The record the audition filter follows. */
    [[nodiscard]] const EqSetting& getAuditionSetting() const noexcept { return auditionSetting; }

    /** Index of the auditioned band: the lowest enabled, on and soloed band, or -1. */
    [[nodiscard]] static int findSoloedBand (const EqSetting* bands, int count) noexcept;

    /** The audition of this band type is what the band removes (low-pass, high-pass, notch): while it
        is auditioned the band chain must leave the band out, or the audition would hear nothing. */
    [[nodiscard]] static bool auditionReplacesBand (int bandType) noexcept;

    /** A shelf's audition corner: hz moved by octaves (a third below a low shelf, above a high
        shelf), limited to 10 Hz .. 30 kHz. */
    [[nodiscard]] static float shelfAuditionFrequency (float hz, float octaves) noexcept;

private:
    /** What the audition filter's design depends on, as it was at the last redesign. */
    struct AuditionedValues
    {
        int type = -1, dbOctave = 0, mode = 0;
        bool useCrossoverQ = false;
        float frequency = 0.0f, q = 0.0f, gain = 0.0f, gainScale = 0.0f;

        static AuditionedValues of (const EqSetting& band) noexcept;
        [[nodiscard]] bool sameAudition (const EqSetting& band) const noexcept;
    };

    void configureAudition (const EqSetting& band);

    //==============================================================================
    int bandCount;
    bool active = false;
    int auditionedBand = -1; ///< the band the audition filter was last designed for
    AuditionedValues auditionedAs;
    EqSetting* bands; ///< not owned
    EqSetting auditionSetting;
    EqFilterAdvanced auditionFilter;
};
