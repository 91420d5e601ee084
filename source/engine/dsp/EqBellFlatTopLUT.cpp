#include "EqBellFlatTopLUT.h"

#include "EqFilterBase.h"

#include <algorithm>

EqBellFlatTopLUT::EqBellFlatTopLUT (IEqBellFlatTopLUTCallback& calculator, bool useFirst)
    : callback (&calculator), useFirstBell (useFirst)
{
}

int EqBellFlatTopLUT::sectionCount() const noexcept
{
    return EqFilterBase::stagesForDbOctave (mainSetting.dbOctave);
}

bool EqBellFlatTopLUT::designsAs (const EqSetting& band, float frequency) const noexcept
{
    // Everything a row depends on besides its gain: the plateau and bell design reads slope, Q,
    // frequency and the crossover flag.
    const EqSetting& m = mainSetting;
    return count > 0 && frequency == builtFrequency && band.dbOctave == m.dbOctave && band.q == m.q && band.frequency == m.frequency
           && band.useCrossoverQ == m.useCrossoverQ && band.type == m.type;
}

void EqBellFlatTopLUT::startBuild (const EqSetting& band, float frequency, double lo, double hi) noexcept
{
    mainSetting = band;
    builtFrequency = frequency;
    prepareRows (lo, hi);
}

void EqBellFlatTopLUT::buildTable (float frequency, float, FLT_TYPE, float, float) noexcept
{
    EqSetting band;
    callback->getMainSettingCallback (band);

    // The rows are indexed by the band's total gain (gain scale applied, dynamic offset added).
    const double g0 = (double) (band.gainScale * band.gain);
    const double g1 = (double) (band.gainScale * band.dynamicRange) + g0;
    double lo = std::min (g0, g1), hi = std::max (g0, g1);
    EqBellFlatTopLUT* other = partner;
    const bool paired = other != nullptr && other->pairedBuild == pairedBuild && other->getSampleRate() == getSampleRate();

    if (designsAs (band, frequency))
    {
        // The same rows: a change of the gain or range keeps them (and both tables keep the same).
        if (keepRows (lo, hi) && (! paired || other->keepRows (lo, hi)))
        {
            // Every section's handle asks for the build: the first one takes the band's new gains.
            for (EqBellFlatTopLUT* t : { this, paired ? other : this })
            {
                t->mainSetting.gain = band.gain.load();
                t->mainSetting.gainScale = band.gainScale.load();
                t->mainSetting.dynamicRange = band.dynamicRange.load();
            }
            return;
        }

        // A glide of the static gain starts where the band sounds, within the last build's range
        // (which held the start of any glide before it).
        lo = std::min (lo, minGainDb);
        hi = std::max (hi, maxGainDb);
    }
    startBuild (band, frequency, lo, hi);

    // The other bell's rows come out of the same design: it gets them at this table's rate.
    if (other != nullptr)
    {
        if (other->getSampleRate() != getSampleRate())
            other->setSampleRate (getSampleRate());
        other->startBuild (band, frequency, lo, hi);
        pairedBuild = std::max (pairedBuild, other->pairedBuild) + 1;
        other->pairedBuild = pairedBuild;
    }
}

void EqBellFlatTopLUT::designRow (int i) noexcept
{
    // From the build's own copy of the band: the record may have moved on since.
    callback->calculateFilterForTableCallback ((float) (minGainDb + 0.5 * i), mainSetting, firstBell, secondBell);
    const float n = (float) sectionCount();
    const EqSetting& bell = useFirstBell ? firstBell : secondBell;
    storeRow (i, SectionGain::of (bell.gain / n), builtFrequency, bell.q, EqFilterBase::shapeForBandType (bell.type));

    EqBellFlatTopLUT* other = partner;
    if (other != nullptr && other->pairedBuild == pairedBuild)
    {
        const EqSetting& otherBell = useFirstBell ? secondBell : firstBell;
        other->storeRow (i, SectionGain::of (otherBell.gain / n), builtFrequency, otherBell.q, EqFilterBase::shapeForBandType (otherBell.type));
    }
}

GainTableEntry EqBellFlatTopLUT::sample (float, float offsetDb) noexcept
{
    // Rows are indexed by the total gain, so the per-section offset is scaled back up to the band's.
    const float staticGainDb = mainSetting.gainScale * mainSetting.gain;
    return lookup (staticGainDb + offsetDb * (float) sectionCount());
}

void EqBellFlatTopLUT::sampleBlock (float, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept
{
    const float staticGainDb = mainSetting.gainScale * mainSetting.gain;
    const auto sections = (float) sectionCount();
    float gains[GainTableBlock::maxLength];
    for (int i = 0; i < n; ++i)
        gains[i] = staticGainDb + offsetsDb[i] * offsetScale * sections;
    lookupBlock (gains, out, n);
}

float EqBellFlatTopLUT::staticSectionGainDb (float) const noexcept
{
    return mainSetting.gainScale * mainSetting.gain / (float) sectionCount();
}
