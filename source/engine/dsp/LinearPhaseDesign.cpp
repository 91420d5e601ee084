#include "LinearPhaseDesign.h"

#include "EqSoloProcessor.h"
#include "NextPowerOfTwo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A real 2 x 2 matrix, { left to left, right to left, left to right, right to right }. */
using Matrix = std::array<double, 4>;

/** b after a: b * a. */
Matrix product (const Matrix& b, const Matrix& a) noexcept
{
    return { b[0] * a[0] + b[1] * a[2], b[0] * a[1] + b[1] * a[3], b[2] * a[0] + b[3] * a[2], b[2] * a[1] + b[3] * a[3] };
}

/** One band of gain g on the channels its mode selects. Mid and side bands filter L + R or
    L - R and rebuild the pair with the halving, as the band chain does. */
Matrix bandMatrix (int mode, double g) noexcept
{
    const auto sum = 0.5 * (g + 1.0);
    const auto difference = 0.5 * (g - 1.0);

    switch (mode)
    {
        case EqSetting::Left: return { g, 0.0, 0.0, 1.0 };
        case EqSetting::Right: return { 1.0, 0.0, 0.0, g };
        case EqSetting::Mid: return { sum, difference, difference, sum };
        case EqSetting::Side: return { sum, -difference, -difference, sum };
        default: return { g, 0.0, 0.0, g };
    }
}
} // namespace

//==============================================================================
LinearPhaseDesign::LinearPhaseDesign (int numBands)
    : count (numBands), records ((size_t) numBands), shapes ((size_t) numBands), sampledBands ((size_t) numBands),
      soundingLevels ((size_t) numBands), soundingModes ((size_t) numBands)
{
    for (auto& record : records)
        filters.push_back (std::make_unique<EqFilterAdvanced> (record));
}

void LinearPhaseDesign::prepare (double fs, int half)
{
    sampleRate = fs;
    halfLength = half;

    for (auto& filter : filters)
        filter->setSampleRate ((float) fs);

    // The grid is four times as fine as the filter is long, so the window rather than the
    // sampling decides how closely the filter follows the curve.
    const auto length = getLength();
    const auto gridSize = std::max (nextPowerOfTwo (4 * length), 4096);
    fft = std::make_unique<RealFft> (gridSize);

    for (size_t i = 0; i < 4; ++i)
    {
        responses[i].assign ((size_t) length, 0.0f);
        spectra[i].assign ((size_t) (gridSize / 2 + 1), {});
    }

    zeroPhase.assign ((size_t) gridSize, 0.0f);
    window.resize ((size_t) length);

    for (int n = 0; n < length; ++n)
    {
        const auto x = 2.0 * pi * n / (length - 1);
        window[(size_t) n] = (float) (0.54 - 0.46 * std::cos (x));
    }

    for (auto& shape : shapes)
        shape.fill (-1.0f);

    // The bands are evaluated on a fine logarithmic grid and read from it by interpolation: the
    // FFT grid is far denser than any band's shape above a few hundred hertz, and evaluating
    // every band at every one of its bins would take longer than the control period. The grid
    // follows the rate: every band is sampled anew.
    gridPoints = (int) std::ceil (std::log2 (0.5 * sampleRate / lowestGridHz) * pointsPerOctave) + 2;
    for (auto& band : sampledBands)
    {
        band.valid = false;
        band.levels.assign ((size_t) gridPoints, 0.0f);
    }
}

bool LinearPhaseDesign::isSounding (int band) const noexcept
{
    const auto& record = records[(size_t) band];

    // A soloed cut is auditioned as what it removes: the chain leaves it out meanwhile.
    return record.on && record.enabled && ! (band == auditioned && EqSoloProcessor::auditionReplacesBand (record.type));
}

bool LinearPhaseDesign::takeBands (const EqSetting* bands)
{
    for (int i = 0; i < count; ++i)
    {
        // A copy starts without the engine's dynamic gain; the curve is drawn with it.
        records[(size_t) i] = bands[i];
        records[(size_t) i].currentDynamicGainDb = bands[i].currentDynamicGainDb.load();
    }

    auditioned = EqSoloProcessor::findSoloedBand (records.data(), count);
    bool changed = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& r = records[(size_t) i];
        const auto sounding = isSounding (i);
        const std::array<float, 8> shape { sounding ? 1.0f : 0.0f,
                                           sounding ? (float) r.type : 0.0f,
                                           sounding ? r.gainScale * r.gain + r.currentDynamicGainDb : 0.0f,
                                           sounding ? r.frequency.load() : 0.0f,
                                           sounding ? r.q.load() : 0.0f,
                                           sounding ? (float) r.dbOctave : 0.0f,
                                           sounding ? (float) r.mode : 0.0f,
                                           sounding && r.useCrossoverQ ? 1.0f : 0.0f };
        changed = changed || shape != shapes[(size_t) i];
        shapes[(size_t) i] = shape;
    }

    return changed;
}

void LinearPhaseDesign::design()
{
    const auto gridSize = fft->getSize();
    const auto numBins = gridSize / 2 + 1;

    auto sounding = 0;
    crossPaths = false;

    for (int i = 0; i < count; ++i)
    {
        if (! isSounding (i))
            continue;

        const auto& r = records[(size_t) i];
        const auto gainDb = std::clamp (r.gainScale * r.gain + r.currentDynamicGainDb, -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
        // What the band's response is drawn from (its channel mode only places it in the matrix):
        // a band sampled for the same values keeps its levels.
        const std::array<float, 6> settings { (float) r.type, gainDb, r.frequency.load(), r.q.load(), (float) r.dbOctave,
                                              r.useCrossoverQ ? 1.0f : 0.0f };
        auto& band = sampledBands[(size_t) i];

        if (! band.valid || band.settings != settings)
        {
            filters[(size_t) i]->updateSettingsDirectViewEq (gainDb);
            for (int point = 0; point < gridPoints; ++point)
                band.levels[(size_t) point] = filters[(size_t) i]->getMagnitudeInDecibel ((float) std::min (lowestGridHz * std::exp2 (point / pointsPerOctave), 0.4999 * sampleRate));
            band.settings = settings;
            band.valid = true;
        }

        soundingLevels[(size_t) sounding] = band.levels.data();
        soundingModes[(size_t) sounding] = r.mode;
        crossPaths = crossPaths || r.mode == EqSetting::Mid || r.mode == EqSetting::Side;
        ++sounding;
    }

    const auto allStereo = std::all_of (soundingModes.begin(), soundingModes.begin() + sounding, [] (int m) { return m == EqSetting::Stereo; });

    for (int k = 0; k < numBins; ++k)
    {
        const auto hz = (double) k * sampleRate / gridSize;
        const auto position = std::clamp (std::log2 (std::max (hz, lowestGridHz) / lowestGridHz) * pointsPerOctave, 0.0, gridPoints - 1.001);
        const auto index = (size_t) position;
        const auto fraction = (float) (position - (double) index);
        const auto levelOf = [&] (int band)
        {
            const auto* levels = soundingLevels[(size_t) band];
            return levels[index] + fraction * (levels[index + 1] - levels[index]);
        };

        Matrix total { 1.0, 0.0, 0.0, 1.0 };

        if (allStereo)
        {
            // The levels of the display scale add; one power for the whole chain.
            float sum = 0.0f;
            for (int band = 0; band < sounding; ++band)
                sum += levelOf (band);
            const auto g = std::exp2 ((double) sum / 6.0);
            total = { g, 0.0, 0.0, g };
        }
        else
        {
            for (int band = 0; band < sounding; ++band)
                total = product (bandMatrix (soundingModes[(size_t) band], std::exp2 ((double) levelOf (band) / 6.0)), total);
        }

        for (size_t path = 0; path < 4; ++path)
            spectra[path][(size_t) k] = { (float) total[path], 0.0f };
    }

    const auto length = getLength();

    for (size_t path = 0; path < 4; ++path)
    {
        if (! crossPaths && (path == rightToLeft || path == leftToRight))
        {
            std::fill (responses[path].begin(), responses[path].end(), 0.0f);
            continue;
        }

        fft->inverse (spectra[path].data(), zeroPhase.data());

        for (int n = 0; n < length; ++n)
        {
            const auto t = (n - halfLength + gridSize) % gridSize;
            responses[path][(size_t) n] = zeroPhase[(size_t) t] / (float) gridSize * window[(size_t) n];
        }
    }
}
