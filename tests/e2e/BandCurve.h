#pragma once

#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"

#include <cmath>

/** A band's own response at probeHz, as the curve view draws it, in dB. */
inline double displayedDb (int type, float hz, float gainDb, int slope, double probeHz, float q = 0.7071f,
                           double sampleRate = 48000.0)
{
    EqSetting band;
    band.on = band.enabled = true;
    band.type = type;
    band.frequency = hz;
    band.gain = gainDb;
    band.q = q;
    band.dbOctave = slope;
    EqFilterAdvanced display (band);
    display.setSampleRate ((float) sampleRate);
    display.updateSettingsDirectViewEq (band.gain * band.gainScale);
    // The display reads 6 dB per doubling of the magnitude.
    return display.getMagnitudeInDecibel ((float) probeHz) * 20.0 * std::log10 (2.0) / 6.0;
}
