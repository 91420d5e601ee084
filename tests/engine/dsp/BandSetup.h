#pragma once

#include "core/EqSetting.h"

/** Writes a band's fields directly, as the parameter bridge does, so that no type rule interferes
    (a notch keeps its slope index), and raises its changed flag. */
inline void setBand (EqSetting& s, int type, float hz, float gainDb, float q, int slope = 0, int mode = EqSetting::Stereo)
{
    s.on = true;
    s.enabled = true;
    s.type = type;
    s.frequency = hz;
    s.gain = gainDb;
    s.q = q;
    s.dbOctave = slope;
    s.mode = mode;
    s.changed = true;
}
