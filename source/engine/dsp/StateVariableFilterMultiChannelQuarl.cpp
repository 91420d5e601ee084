/*
 * Designs matched second-order sections for the two-channel state-variable kernel. update takes
 * the cached gain factor and prewarped frequency, builds a zero and a pole polynomial for the
 * shape (mostly with matchedPolynomial), and storeMatched turns them, with the scale X, into the
 * kernel's g, k, a1..a3 and m0..m2. When storeMatched rejects them (all zero, as for Peak and
 * unknown shapes, a near-zero denominator at DC or Nyquist, or values that overflow float), update
 * reruns the base trapezoidal design. gainFactor clears hasShelfRoots whenever gainDb changes, so
 * shelfRoots is only valid when called after gainFactor in the same update. The integrator states
 * are never touched.
 */
#include "StateVariableFilterMultiChannelQuarl.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
// pi squared, twice that and pi times root 2: the terms of matchedPolynomial.
constexpr double piSquared = 9.869604401089358;
constexpr double twoPiSquared = 19.739208802178716;
constexpr double piRoot2 = 4.442882938158366;
// The fixed zero of the matched low-pass and band-pass, (pi - 2) / (pi + 2): it keeps the gain
// near Nyquist close to the analog prototype instead of forcing a zero at z = -1.
constexpr double rho = 0.22203094070331456;
} // namespace

template <int NumChannels>
typename StateVariableFilterMultiChannelQuarl<NumChannels>::Polynomial
    StateVariableFilterMultiChannelQuarl<NumChannels>::matchedPolynomial (double V, double m) noexcept
{
    // Example: V = 16, m = -1 gives S = sqrt (256 - 128 + 16) = 12, R = sqrt (-16 + 4 + 12) = 0, D
    // = pi^2 + 12 = 21.87, so c1 = -0.195 and c2 = 1. The clamp keeps R at 0 when rounding makes
    // its radicand slightly negative.
    const double S = std::sqrt (V * V + 8.0 * m * V + 16.0);
    const double R = std::sqrt (std::max (0.0, m * V + 4.0 + S));
    const double D = piSquared + S + piRoot2 * R;
    return { (twoPiSquared - 2.0 * S) / D, (piSquared + S - piRoot2 * R) / D };
}

template <int NumChannels>
double StateVariableFilterMultiChannelQuarl<NumChannels>::warpedFrequency (float newFrequency) noexcept
{
    // The NaN initial values never compare equal, so the first call always computes.
    if (newFrequency == warpedFor && this->sampleRate == warpedAtRate)
        return warped;

    const double fs = (double) this->sampleRate;
    const double f = (double) newFrequency;
    if (f < fs * 0.5)
    {
        // W = sqrt (pi^2 cot^2 + 4): 2 at 0 Hz (the zero tangent gives c = 0), about 3.72 at fs /
        // 4 (tan = 1).
        const double t = std::tan (pi * f / fs);
        const double c = t == 0.0 ? 0.0 : 1.0 / t;
        warped = std::sqrt (piSquared * c * c + 4.0);
    }
    else
    {
        // At or above Nyquist W falls as fs / f, which is 2 at f = fs / 2, where the branch above
        // also tends to 2.
        warped = fs / std::max (f, 0.000001);
    }

    warpedFor = newFrequency;
    warpedAtRate = this->sampleRate;
    return warped;
}

template <int NumChannels>
double StateVariableFilterMultiChannelQuarl<NumChannels>::gainFactor() noexcept
{
    // A new gain also invalidates the fourth roots, which derive from it.
    if (this->gainDb != gainFactorFor)
    {
        gainFactorValue = std::pow (10.0, 0.05 * (double) this->gainDb);
        gainFactorFor = this->gainDb;
        hasShelfRoots = false;
    }
    return gainFactorValue;
}

template <int NumChannels>
void StateVariableFilterMultiChannelQuarl<NumChannels>::shelfRoots (double G, double& quarterRoot, double& inverseQuarterRoot) noexcept
{
    if (! hasShelfRoots)
    {
        // For gainDb 12: G = 3.981, quarter root 1.413, inverse 0.708.
        quarterRootValue = std::sqrt (std::sqrt (G));
        inverseQuarterRootValue = std::pow (G, -0.25);
        hasShelfRoots = true;
    }
    quarterRoot = quarterRootValue;
    inverseQuarterRoot = inverseQuarterRootValue;
}

template <int NumChannels>
void StateVariableFilterMultiChannelQuarl<NumChannels>::update (float newFrequency, float newQ, FLT_TYPE newType) noexcept
{
    this->frequency = newFrequency;
    this->q = newQ;
    this->type = newType;

    const double G = gainFactor();
    const double W = warpedFrequency (newFrequency);
    // zeta = 1 / (2 Q); the clamp keeps it finite for a zero or negative Q. At Q 0.7071, zeta =
    // 0.7071 and mu = 0.
    const double zeta = 0.5 / (double) std::max (newQ, 0.0001f);
    const double mu = 2.0 * zeta * zeta - 1.0;
    const double W2 = W * W;

    Polynomial zeros, poles;
    double X = 0.0;

    switch (newType)
    {
        case Bell:
            // Only the damping term differs: scaled by G for the zeros, by 1 / G for the poles; X
            // divides by the zeros' value at z = 1.
            zeros = matchedPolynomial (W2, 2.0 * zeta * zeta * G - 1.0);
            poles = matchedPolynomial (W2, 2.0 * zeta * zeta / G - 1.0);
            X = 1.0 / (1.0 + zeros.c1 + zeros.c2);
            break;
        case LowShelf:
        {
            double quarterRoot, inverseQuarterRoot;
            shelfRoots (G, quarterRoot, inverseQuarterRoot);
            // Zeros at W / G^(1/4), poles at W G^(1/4); the high shelf swaps them.
            const double below = inverseQuarterRoot * W, above = quarterRoot * W;
            zeros = matchedPolynomial (below * below, mu);
            poles = matchedPolynomial (above * above, mu);
            X = G / (1.0 + zeros.c1 + zeros.c2);
            break;
        }
        case LowPass:
            // (1 + rho z^-1)^2: a double zero at -rho.
            zeros = { 2.0 * rho, rho * rho };
            poles = matchedPolynomial (W2, mu);
            X = 0.6696310698261285; // 1 / (1 + rho)^2: unity gain at DC
            break;
        case HighShelf:
        {
            double quarterRoot, inverseQuarterRoot;
            shelfRoots (G, quarterRoot, inverseQuarterRoot);
            const double above = quarterRoot * W, below = inverseQuarterRoot * W;
            zeros = matchedPolynomial (above * above, mu);
            poles = matchedPolynomial (below * below, mu);
            X = 1.0 / (1.0 + zeros.c1 + zeros.c2);
            break;
        }
        case HighPass:
            // (1 - z^-1)^2: a double zero at DC.
            zeros = { -2.0, 1.0 };
            poles = matchedPolynomial (W2, mu);
            X = W2 * 0.025330295910584444; // W^2 / (4 pi^2)
            break;
        case Notch:
            // A damping term of -1 makes c2 exactly 1 (see the example at matchedPolynomial):
            // zeros on the unit circle.
            zeros = matchedPolynomial (W2, -1.0);
            poles = matchedPolynomial (W2, mu);
            X = 1.0 / (1.0 + zeros.c1 + zeros.c2);
            break;
        case BandPass:
            // (1 - z^-1)(1 + rho z^-1): a zero at DC and one at -rho.
            zeros = { rho - 1.0, -rho };
            poles = matchedPolynomial (W2, mu);
            X = zeta * 0.3183098861837907 * W * 0.8183098861837907;
            break;
        case AllPass:
            poles = matchedPolynomial (W2, mu);
            // The zeros are the poles' polynomial reversed, divided by c2 to keep the leading 1.
            zeros = { poles.c1 / poles.c2, 1.0 / poles.c2 };
            X = poles.c2 / (1.0 + poles.c1 + poles.c2);
            break;
        case Tilt:
        {
            // sqrt (sqrt (G * G)) is sqrt (G): the shelf roots of the squared gain.
            const double above = std::sqrt (std::sqrt (G * G)) * W, below = std::pow (G * G, -0.25) * W;
            zeros = matchedPolynomial (above * above, mu);
            poles = matchedPolynomial (below * below, mu);
            X = 1.0 / (G * (1.0 + zeros.c1 + zeros.c2));
            break;
        }
        default:
            break;
    }

    // Peak and unknown shapes reach here all zero and take the trapezoidal design.
    if (! storeMatched (X, zeros, poles))
        StateVariableFilterMultiChannel<NumChannels>::update (newFrequency, newQ, newType);
}

template <int NumChannels>
bool StateVariableFilterMultiChannelQuarl<NumChannels>::storeMatched (double X, Polynomial zeros, Polynomial poles) noexcept
{
    const double z1 = zeros.c1, z2 = zeros.c2, p1 = poles.c1, p2 = poles.c2;

    // The default case leaves exactly this all-zero set.
    if (X == 0.0 && z1 == 0.0 && z2 == 0.0 && p1 == 0.0 && p2 == 0.0)
        return false;

    const double U0 = 1.0 + p1 + p2; // denominator at DC
    const double U1 = 1.0 - p1 + p2; // denominator at Nyquist
    if (std::abs (U0) < 1.0e-18 || std::abs (U1) < 1.0e-18)
        return false;

    // g = sqrt (|U0| / |U1|), k = (2 - 2 p2) / sqrt (|U0 U1|). Example: p1 = -0.5, p2 = 0.25 give
    // U0 = 0.75, U1 = 1.75, g = 0.655, k = 1.5 / 1.146 = 1.309.
    const double r0 = std::sqrt (std::abs (U0));
    const double r1 = std::sqrt (std::abs (U1));
    const double d = std::max (r0 * r1, 1.0e-18);
    const double b = X * U0;

    const double gValue = r0 / std::max (r1, 1.0e-18);
    const double kValue = (2.0 - 2.0 * p2) / d;
    const double w0 = b * (1.0 - z1 + z2) / U1;
    const double w2 = b * (1.0 + z1 + z2) / U0 - w0;
    const double w1 = 2.0 * b * (1.0 - z2) / d - w0 * kValue;

    const auto gf = (float) gValue, kf = (float) kValue;
    const auto w0f = (float) w0, w1f = (float) w1, w2f = (float) w2;

    // Checked after rounding: a value finite in double can still overflow the float fields.
    if (! (std::isfinite (gf) && std::isfinite (kf) && std::isfinite (w0f) && std::isfinite (w1f) && std::isfinite (w2f)))
        return false;

    this->g = gf;
    this->k = kf;
    // The same float expression as the base computeA, so a1..a3 come out as it would make them
    // from g and k.
    const float a1f = 1.0f / ((kf + gf) * gf + 1.0f);
    this->a1 = a1f;
    this->a2 = this->a1 * (double) gf;
    this->a3 = this->a2 * (double) gf;
    this->m0 = w0f;
    this->m1 = w1f;
    this->m2 = w2f;
    return true;
}

// Matches the extern declaration in the header.
template class StateVariableFilterMultiChannelQuarl<2>;
