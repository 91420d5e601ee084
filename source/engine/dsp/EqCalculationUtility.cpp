/*
 * Computes the shared Q skew once, at static initialisation.
 */
#include "EqCalculationUtility.h"

// The ratio inside is exactly 1/41, so the skew is about 0.1866.
const float EqCalculationUtility::SkewFactorPrecalculated =
    (float) (std::log (0.5) / std::log ((1.0 - 0.025) / (40.0 - 0.025)));
