#include "EqFlatTopBellCalculator.h"

#include "EqCalculationUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Correction-bell Q factor per slope index: steeper flat tops get narrower bells. */
constexpr float bellQFactor[6] = { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };

/** The two correction bells carry +2.2 x and -1.2 x of the shortfall x; at most x = 72 dB. */
constexpr float bellGainLimitDb = 2.2f * 2.0f * EqSetting::MaximalDbGain;

void raise (EqSetting& s) noexcept
{
    s.dirty = true;
    s.changed.exchange (true);
}

void makeRecord (EqSetting& s, EqSetting::Type type)
{
    s.setType (type);
    s.on = true;
    s.enabled = true;
}
} // namespace

EqFlatTopBellCalculator::EqFlatTopBellCalculator (EqSetting& band)
    : mainSetting (&band)
{
    for (auto* s : { &lowerShelf, &upperShelf, &tableLowerShelf, &tableUpperShelf })
        makeRecord (*s, EqSetting::HighShelf);
    makeRecord (firstBell, EqSetting::Bell);
    makeRecord (secondBell, EqSetting::Bell);

    for (auto* f : { &lowerShelfFilter, &upperShelfFilter, &firstBellFilter, &secondBellFilter })
        f->fixedGain = true;
    firstBellFilter.maximalGainDb = bellGainLimitDb;
    secondBellFilter.maximalGainDb = bellGainLimitDb;
}

//==============================================================================
float EqFlatTopBellCalculator::plateauWidth (float q) noexcept
{
    // At Q 0.025 the base is a rounding error below zero in float, and a fractional power of it is
    // NaN, which would silence the band: the base is held at 0.
    const float base = std::max (0.150093809f * q - 0.00375234545f, 0.0f);
    const float d = std::pow (base, EqCalculationUtility::SkewFactorPrecalculated);
    return std::max (64.0f - 64.0f * d, 0.0f);
}

float EqFlatTopBellCalculator::shiftBySemitones (float hz, float semitones) noexcept
{
    const float note = 12.0f * fastLog2 (hz * 0.0022727272f) + 69.0f;
    return 440.0f * fastPow2 ((note + semitones) * 0.0833331347f - 5.74998617f);
}

void EqFlatTopBellCalculator::copyFromWithoutTypeAndDynamics (const EqSetting& from, EqSetting& to) noexcept
{
    to.on = from.on;
    to.enabled = from.enabled;
    to.gain = std::clamp (from.gain.load(), -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
    to.q = std::clamp (from.q.load(), EqSetting::minQ, EqSetting::maxQ);
    to.frequency = std::clamp (from.frequency.load(), EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz);
    to.dbOctave = from.dbOctave;
    to.mode = from.mode;
    to.useCrossoverQ = from.useCrossoverQ;
    raise (to);
}

void EqFlatTopBellCalculator::updateShelfFilterForBellOctaveSettings (float gainDb, const EqSetting& main, EqSetting& upper, EqSetting& lower) noexcept
{
    const float g = std::clamp (gainDb, -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
    copyFromWithoutTypeAndDynamics (main, upper);
    copyFromWithoutTypeAndDynamics (main, lower);

    const float w = plateauWidth (main.q);
    upper.gain = -g;
    upper.q = 0.70710677f;
    upper.frequency = shiftBySemitones (main.frequency, w);
    lower.gain = g;
    lower.q = 0.70710677f;
    lower.frequency = shiftBySemitones (main.frequency, -w);
}

void EqFlatTopBellCalculator::updateBell (float gainDb, const EqSetting& main, const EqSetting& lowerShelfRecord,
                                          EqSetting& first, EqSetting& second) noexcept
{
    const float g = std::clamp (gainDb, -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
    const float w = plateauWidth (main.q);

    // The lower shelf's height at the plateau centre, probed at 1 kHz (away from Nyquist).
    EqSetting& probe = tableUpperShelf;
    probe = lowerShelfRecord;
    probe.frequency = std::clamp (440.0f * fastPow2 (1.18428898f - 0.0833331347f * w), EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz);
    measureFilter.updateSettingsDirectViewEq (probe.gainScale * probe.gain);
    const float m = measureFilter.getMagnitudeInDecibel (1000.0f);

    // The plateau centre stands at 2m - g: the bells add the shortfall.
    const float x = 2.0f * (g - m);
    const int slope = std::clamp (main.dbOctave.load(), 0, 5);
    const float qBase = main.q * bellQFactor[slope];

    if (x == 0.0f)
    {
        // The Q the second bell tends to as the shortfall vanishes: a gain table interpolates
        // between this row and its neighbours, which must not swing through another Q.
        first.gain = 0.0f;
        second.gain = 0.0f;
        second.q = qBase * fastPow2 (0.5f * fastLog2 (2.2f / 1.2f));
    }
    else
    {
        first.gain = 2.2f * x;
        second.gain = -1.2f * x;
        second.q = qBase * fastPow2 (0.5f * fastLog2 ((2.2f * x) / (1.2f * x)));
    }

    first.q = std::clamp (qBase, EqSetting::minQ, EqSetting::maxQ);
    second.q = std::clamp (second.q.load(), EqSetting::minQ, EqSetting::maxQ);
    for (auto* bell : { &first, &second })
    {
        bell->dbOctave = main.dbOctave;
        bell->frequency = std::clamp (main.frequency.load(), EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz);
        raise (*bell);
    }
}

//==============================================================================
void EqFlatTopBellCalculator::calculateFilterForTableCallback (float gainDb, const EqSetting& band, EqSetting& first, EqSetting& second)
{
    // Only the lower shelf's record matters: updateBell designs the probe from it (the plateau's
    // filters themselves would be designed for nothing, up to 145 times per table build).
    updateShelfFilterForBellOctaveSettings (gainDb, band, tableUpperShelf, tableLowerShelf);
    updateBell (gainDb, band, tableLowerShelf, first, second);
}

void EqFlatTopBellCalculator::getMainSettingCallback (EqSetting& out)
{
    const EqSetting& m = *mainSetting;
    out.on = m.on;
    out.enabled = m.enabled;
    out.q = m.q;
    out.gain = m.gain;
    out.dbOctave = m.dbOctave;
    out.mode = m.mode;
    out.frequency = m.frequency;
    out.type = m.type;
    out.dynamicEnabled = m.dynamicEnabled;
    out.dynamicAutoThreshold = m.dynamicAutoThreshold;
    out.dynamicRange = m.dynamicRange;
    out.dynamicSideChain = m.dynamicSideChain;
    out.useCrossoverQ = m.useCrossoverQ;
    out.dynamicThresholdDb = m.dynamicThresholdDb;
    out.dynamicAttackSec = m.dynamicAttackSec;
    out.dynamicReleaseSec = m.dynamicReleaseSec;
    out.gainScale = m.gainScale;
}

void EqFlatTopBellCalculator::setSampleRate (float fs)
{
    sampleRate = fs;
    gainSmoother.setSampleRate (fs);
    for (auto* f : { &lowerShelfFilter, &upperShelfFilter, &measureFilter, &firstBellFilter, &secondBellFilter })
        f->setSampleRate (fs);
}

void EqFlatTopBellCalculator::reset()
{
    for (auto* f : { &lowerShelfFilter, &upperShelfFilter, &measureFilter, &firstBellFilter, &secondBellFilter })
        f->reset();
    gainSmoother.snapTo (0.0f);
}

void EqFlatTopBellCalculator::restart()
{
    for (auto* f : { &lowerShelfFilter, &upperShelfFilter, &measureFilter, &firstBellFilter, &secondBellFilter })
        f->restart();
    gainSmoother.snapTo (0.0f);
}
