#include "EqSharedGainLUT.h"

void EqSharedGainLUT::setSampleRate (float sampleRate)
{
    built = false;

    // Every section passes the filter's rate before each rebuild; only a new rate drops the data.
    if (sampleRate != shared.getSampleRate())
        shared.setSampleRate (sampleRate);
}

void EqSharedGainLUT::buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept
{
    shared.buildTable (frequency, q, shape, lo, hi);
    built = shared.hasData();
}
