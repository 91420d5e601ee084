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

void EqBellFlatTopLUT::buildTable (float frequency, float, FLT_TYPE, float, float) noexcept
{
    callback->getMainSettingCallback (mainSetting);

    const double g0 = (double) (mainSetting.gainScale * mainSetting.gain);
    const double g1 = (double) (mainSetting.gainScale * mainSetting.dynamicRange) + g0;
    const int rows = prepareRows (std::min (g0, g1), std::max (g0, g1));
    const float n = (float) sectionCount();

    for (int i = 0; i < rows; ++i)
    {
        callback->calculateFilterForTableCallback ((float) (minGainDb + 0.5 * i), firstBell, secondBell);
        const EqSetting& bell = useFirstBell ? firstBell : secondBell;
        storeRow (i, bell.gain / n, frequency, bell.q, EqFilterBase::shapeForBandType (bell.type));
    }
}

GainTableEntry EqBellFlatTopLUT::sample (float, float offsetDb) const noexcept
{
    // Rows are indexed by the total gain, so the per-section offset is scaled back up to the band's.
    const float staticGainDb = mainSetting.gainScale * mainSetting.gain;
    return lookup (staticGainDb + offsetDb * (float) sectionCount());
}
