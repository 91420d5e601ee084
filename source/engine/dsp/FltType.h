#pragma once

/** Shape of one second-order state-variable section (stored as int in the kernels). */
enum FLT_TYPE : int
{
    Bell = 0,
    LowShelf = 1,
    LowPass = 2,
    HighShelf = 3,
    HighPass = 4,
    Notch = 5,
    BandPass = 6,
    Peak = 7,
    AllPass = 8,
    Tilt = 9
};
