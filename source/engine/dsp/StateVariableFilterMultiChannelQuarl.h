#pragma once

#include "StateVariableFilterMultiChannel.h"

#include <limits>

/** The state-variable section with matched coefficients: a digital second-order section whose poles
    and zeros are placed so that its magnitude follows the analog prototype up to the Nyquist
    frequency (no bilinear cramping), converted into the kernel's g, k and m0..m2.

    Where the matched design has no formula (Peak, unknown shapes) or its result is unusable it falls
    back to the trapezoidal design of the base class. Uses tan, pow and sqrt: call it off the
    per-sample path (the gain tables cache its results for the dynamic bands).
*/
template <int NumChannels>
class StateVariableFilterMultiChannelQuarl : public StateVariableFilterMultiChannel<NumChannels>
{
public:
    /** Matched design for a frequency in Hz, a quality and a shape, at `gainDb`; the state stays. */
    void update (float newFrequency, float newQ, FLT_TYPE newType) noexcept;

private:
    /** Coefficients of 1 + c1 z^-1 + c2 z^-2. */
    struct Polynomial
    {
        double c1 = 0.0, c2 = 0.0;
    };

    static Polynomial matchedPolynomial (double squaredFrequency, double damping) noexcept;
    bool storeMatched (double X, Polynomial zeros, Polynomial poles) noexcept;

    /** The prewarped frequency W for a frequency at the current rate, and the gain factor G with
        the shelves' fourth roots for the current gainDb, each kept while its inputs hold: successive
        designs of one kernel mostly change only one of the two (a gain table's rows share the
        frequency, a block design's sections the gain). */
    [[nodiscard]] double warpedFrequency (float newFrequency) noexcept;
    [[nodiscard]] double gainFactor() noexcept;
    void shelfRoots (double G, double& quarterRoot, double& inverseQuarterRoot) noexcept;

    float warpedFor = std::numeric_limits<float>::quiet_NaN(), warpedAtRate = std::numeric_limits<float>::quiet_NaN();
    double warped = 0.0;
    float gainFactorFor = std::numeric_limits<float>::quiet_NaN();
    double gainFactorValue = 1.0, quarterRootValue = 1.0, inverseQuarterRootValue = 1.0;
    bool hasShelfRoots = false;
};

extern template class StateVariableFilterMultiChannelQuarl<2>;
