#include "VyrParametricEq.h"

#include "EqFilterAdvanced.h"
#include "EqSoloProcessor.h"

#include <algorithm>
#include <cassert>

template <typename BandFilter>
VyrParametricEq<BandFilter>::VyrParametricEq (EqSetting* bandRecords, int count)
    : bands (bandRecords), wasLeftOut ((size_t) std::max (count, 0), 0)
{
    filters.reserve ((size_t) std::max (count, 0));
    for (int i = 0; i < count; ++i)
        filters.push_back (std::make_unique<BandFilter> (bands[i]));
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::prepare (int maximumBlockSize)
{
    assert (maximumBlockSize > 0);
    midBuffer.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    sideBuffer.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::setSampleRate (float fs)
{
    for (auto& f : filters)
        f->setSampleRate (fs);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::reset()
{
    for (auto& f : filters)
        f->reset();
}

//==============================================================================
template <typename BandFilter>
bool VyrParametricEq<BandFilter>::leftOut (int band, int auditioned) noexcept
{
    // A soloed cut is auditioned as what it removes; filtering by the band as well would silence it.
    const bool out = band == auditioned && EqSoloProcessor::auditionReplacesBand (bands[band].type);
    auto& was = wasLeftOut[(size_t) band];
    if (was && ! out)
        filters[(size_t) band]->reset(); // back in the chain: its state is from before the solo
    was = out;
    return out;
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::processBuffer (float* left, float* right, int n)
{
    const int piece = std::max ((int) midBuffer.size(), 1);
    for (int start = 0; start < n; start += piece)
        processPiece (left + start, right + start, std::min (piece, n - start));
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::processPiece (float* left, float* right, int n)
{
    const int count = getNumBands();
    const int auditioned = EqSoloProcessor::findSoloedBand (bands, count);
    const bool canSplit = (int) midBuffer.size() >= n;

    for (int i = 0; i < count; ++i)
    {
        const EqSetting& band = bands[i];
        if (! band.enabled || ! band.on || leftOut (i, auditioned))
            continue;

        auto& filter = *filters[(size_t) i];

        // Consecutive stereo bands on fixed coefficients run as one cascade; any other band first
        // lets the collected ones run, to keep the order of the chain.
        if (band.mode == EqSetting::Stereo && filter.addSteadySections (steadySections))
            continue;
        steadySections.process (left, right, n);

        switch (band.mode)
        {
            case EqSetting::Stereo: filter.processBuffer (left, right, n); break;
            case EqSetting::Left: filter.processBuffer (left, n); break;
            case EqSetting::Right: filter.processBuffer (right, n); break;
            case EqSetting::Mid:
            case EqSetting::Side:
            {
                if (! canSplit) // before prepare()
                    break;
                float* mid = midBuffer.data();
                float* side = sideBuffer.data();
                for (int j = 0; j < n; ++j)
                {
                    mid[j] = left[j] + right[j];
                    side[j] = left[j] - right[j];
                }
                filter.processBuffer (band.mode == EqSetting::Mid ? mid : side, n);
                for (int j = 0; j < n; ++j)
                {
                    left[j] = (mid[j] + side[j]) * 0.5f;
                    right[j] = (mid[j] - side[j]) * 0.5f;
                }
                break;
            }
            default: break; // unknown channel mode: the band is skipped
        }
    }

    steadySections.process (left, right, n);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::process (float& left, float& right)
{
    const int count = getNumBands();
    for (int i = 0; i < count; ++i)
    {
        const EqSetting& band = bands[i];
        if (! band.enabled || ! band.on)
            continue;

        auto& filter = *filters[(size_t) i];
        switch (band.mode)
        {
            case EqSetting::Stereo: filter.process (left, right); break;
            case EqSetting::Left: filter.process (left); break;
            case EqSetting::Right: filter.process (right); break;
            case EqSetting::Mid:
            case EqSetting::Side:
            {
                float m = left + right;
                float s = left - right;
                filter.process (band.mode == EqSetting::Mid ? m : s);
                left = (m + s) * 0.5f;
                right = (m - s) * 0.5f;
                break;
            }
            default: break;
        }
    }
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::process (float& sample)
{
    float right = sample;
    process (sample, right);
}

template class VyrParametricEq<EqFilterAdvanced>;
