/*
 * Isolates the part of the spectrum a soloed band acts on. Each block, processBuffer finds the
 * soloed band; with none it only clears the active flag and leaves the samples untouched.
 * Otherwise configureAudition copies the band into the private auditionSetting record, retyped to
 * the matching audition filter. A snapshot of the band's design inputs in auditionedAs keeps the
 * filter from being redesigned on blocks where nothing it reads has changed.
 */
#include "EqSoloProcessor.h"

#include "EqCalculationUtility.h"

#include <algorithm>

namespace
{
constexpr float thirdOfAnOctave = 0.33333254f;
} // namespace

EqSoloProcessor::EqSoloProcessor (EqSetting* bandRecords, int count)
    : bandCount (count), bands (bandRecords), auditionFilter (auditionSetting)
{
    auditionSetting.dbOctave = 5;
    auditionSetting.on = true;
    auditionSetting.q = 0.70710677f;
    auditionSetting.enabled = false;
}

void EqSoloProcessor::setSampleRate (float fs)
{
    auditionFilter.setSampleRate (fs);
}

void EqSoloProcessor::reset()
{
    auditionFilter.reset();
}

//==============================================================================
int EqSoloProcessor::findSoloedBand (const EqSetting* records, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (records[i].enabled && records[i].on && records[i].solo)
            return i;
    return -1;
}

bool EqSoloProcessor::auditionReplacesBand (int bandType) noexcept
{
    return bandType == EqSetting::LowPass || bandType == EqSetting::HighPass || bandType == EqSetting::Notch;
}

float EqSoloProcessor::shelfAuditionFrequency (float hz, float octaves) noexcept
{
    // The note scale is relative to 440 Hz: 1000 Hz a third below gives 440 * 2^(log2(1000 / 440)
    // - 0.333), which is 440 * 2^0.851, about 794 Hz.
    const float f = 440.0f * fastPow2 (0.9999976f * fastLog2 (hz * 0.0022727272f) + octaves);
    // The clamp keeps the corner inside the band frequency range when a shelf sits near either
    // end.
    return std::max (std::min (f, EqSetting::maxFrequencyHz), EqSetting::minFrequencyHz);
}

EqSoloProcessor::AuditionedValues EqSoloProcessor::AuditionedValues::of (const EqSetting& band) noexcept
{
    return { band.type, band.dbOctave, band.mode, band.useCrossoverQ, band.frequency, band.q, band.gain, band.gainScale };
}

bool EqSoloProcessor::AuditionedValues::sameAudition (const EqSetting& band) const noexcept
{
    // Every field must match: any change to slope, mode, gain or gain scale also forces a
    // redesign.
    const AuditionedValues now = of (band);
    return type == now.type && dbOctave == now.dbOctave && mode == now.mode && useCrossoverQ == now.useCrossoverQ
           && frequency == now.frequency && q == now.q && gain == now.gain && gainScale == now.gainScale;
}

void EqSoloProcessor::configureAudition (const EqSetting& band)
{
    auto& a = auditionSetting;
    // The record starts disabled, so a band type with no case below leaves it passing the block
    // unchanged.
    a.enabled = false;

    auto copyBand = [&a, &band] {
        a = band; // a private copy: no callbacks, solo and the editor-only fields stay cleared
    };

    auto shelfAudition = [&a, &band] (int type, float octaves) {
        a.enabled = true;
        a.on = true;
        a.setType (type);
        a.dbOctave = 1;
        a.q = 0.707f;
        a.frequency = shelfAuditionFrequency (band.frequency, octaves);
        // Left over from an earlier audition, the crossover table would reshape the corner.
        a.useCrossoverQ = false;
    };

    switch (band.type)
    {
        case EqSetting::Bell:
            copyBand();
            a.setType (EqSetting::BandPass);
            // A bell at slope index 0 is auditioned at index 5 instead.
            if (band.dbOctave == 0)
                a.dbOctave = 5;
            break;
        case EqSetting::LowShelf:
            shelfAudition (EqSetting::LowPass, -thirdOfAnOctave);
            break;
        case EqSetting::LowPass:
            copyBand();
            a.setType (EqSetting::HighPass);
            break;
        case EqSetting::HighShelf:
            shelfAudition (EqSetting::HighPass, thirdOfAnOctave);
            break;
        case EqSetting::HighPass:
            copyBand();
            a.setType (EqSetting::LowPass);
            break;
        case EqSetting::Notch:
            copyBand();
            a.setType (EqSetting::BandPass);
            // A fixed, narrow Q centres the band-pass on the notch whatever Q the notch itself
            // has.
            a.q = 20.0f;
            break;
        default:
            break; // no audition rule: the disabled record passes the block unchanged
    }

    // Dynamic gain is switched off and zeroed, so the audition follows only the static design; the
    // raised dirty and changed flags make the filter take up the new record.
    a.dynamicEnabled = false;
    a.dirty = true;
    a.dynamicDirty = true;
    a.currentDynamicGainDb = 0.0f;
    a.changed.exchange (true);
}

void EqSoloProcessor::processBuffer (float* left, float* right, int n)
{
    // A non-positive count skips the search entirely.
    const int soloed = bandCount < 1 ? -1 : findSoloedBand (bands, bandCount);
    if (soloed < 0)
    {
        active = false;
        return;
    }

    if (! active)
    {
        // A new solo starts from cleared filter state, and the -1 forces a redesign below even if
        // the same band was soloed before.
        auditionFilter.restart();
        active = true;
        auditionedBand = -1;
    }

    // Redesigned only when the band or what the audition reads of it changed; otherwise the filter
    // keeps running on its coefficients.
    const EqSetting& band = bands[soloed];
    if (soloed != auditionedBand || ! auditionedAs.sameAudition (band))
    {
        configureAudition (band);
        auditionedBand = soloed;
        // The snapshot is taken from the band, not from the retyped audition record, so it
        // compares like with like on the next block.
        auditionedAs = AuditionedValues::of (band);
    }

    auditionFilter.processBuffer (left, right, n);
}
