/*
 * Owns one EqDynamicBand per band record and drives them block by block. prepare sizes three
 * shared detector scratch signals. processBuffer walks the records in order and copies or mixes
 * each band's chosen source into scratch, so that band's detector can filter it in place and write
 * its gain buffer. Records and bands match by index, so the records array must hold at least as
 * many entries as the count given to the constructor. Until prepare runs the scratch is empty, and
 * processBuffer returns without doing anything.
 */
#include "EqDynamicProcessor.h"

#include <algorithm>
#include <cassert>

EqDynamicProcessor::EqDynamicProcessor (EqSetting* bandRecords, int count)
    : records (bandRecords)
{
    // A negative count reserves nothing, and the loop below then creates no bands.
    bands.reserve ((size_t) std::max (count, 0));
    for (int i = 0; i < count; ++i)
        bands.push_back (std::make_unique<EqDynamicBand> (records[i]));
}

void EqDynamicProcessor::setSampleRate (float fs)
{
    for (auto& b : bands)
        b->setSampleRate (fs);
}

void EqDynamicProcessor::prepare (int maximumBlockSize, float maximumSampleRate)
{
    assert (maximumBlockSize > 0);
    // The assert only acts in debug builds; in a release build a non-positive block size still
    // yields one-sample scratch.
    const auto size = (size_t) std::max (maximumBlockSize, 1);
    for (auto* v : { &detectorLeft, &detectorRight, &detectorMidSide })
        v->assign (size, 0.0f);

    for (auto& b : bands)
        b->prepare (maximumBlockSize, maximumSampleRate);
}

void EqDynamicProcessor::processBuffer (const float* left, const float* right, const float* sideChainLeft,
                                        const float* sideChainRight, int n) noexcept
{
    assert (n <= (int) detectorLeft.size());
    // In release builds an oversized n is cut to the scratch size, so only the first samples are
    // detected; a zero or negative n returns at once.
    n = std::min (n, (int) detectorLeft.size());
    if (n <= 0)
        return;

    // The side chain counts as present only when both channel pointers are given; if either is
    // null, every band falls back to the main input.
    const bool hasSideChain = sideChainLeft != nullptr && sideChainRight != nullptr;
    float* l = detectorLeft.data();
    float* r = detectorRight.data();
    float* ms = detectorMidSide.data();

    for (int j = 0; j < (int) bands.size(); ++j)
    {
        EqSetting& record = records[j];
        // Once per block and band, whether or not it runs: its detector and its filter then act on
        // the same change of the dynamic-band fields.
        record.collectDynamicChange();
        if (! record.enabled || ! record.on)
            continue; // its filter does not run either: the gain buffer keeps its contents

        auto& band = *bands[(size_t) j];
        // A band that is on but whose dynamics are not running gets zero gains, so its filter
        // applies no dynamic change.
        if (! band.isActive())
        {
            band.clearGains (n);
            continue;
        }

        const bool fromSideChain = hasSideChain && record.dynamicSideChain;
        const float* srcL = fromSideChain ? sideChainLeft : left;
        const float* srcR = fromSideChain ? sideChainRight : right;

        // The detectors filter in place, so each band starts from a fresh copy of its source.
        switch (record.mode)
        {
            case EqSetting::Stereo:
                std::copy (srcL, srcL + n, l);
                std::copy (srcR, srcR + n, r);
                band.processBuffer (l, r, n);
                break;
            case EqSetting::Left:
                std::copy (srcL, srcL + n, l);
                band.processBuffer (l, nullptr, n);
                break;
            case EqSetting::Right:
                std::copy (srcR, srcR + n, r);
                band.processBuffer (r, nullptr, n);
                break;
            // Mid averages the channels (0.8 and 0.4 give 0.6); Side takes the plain difference
            // without halving (0.8 and 0.4 give 0.4).
            case EqSetting::Mid:
                for (int i = 0; i < n; ++i)
                    ms[i] = (srcL[i] + srcR[i]) * 0.5f;
                band.processBuffer (ms, nullptr, n);
                break;
            case EqSetting::Side:
                for (int i = 0; i < n; ++i)
                    ms[i] = srcL[i] - srcR[i];
                band.processBuffer (ms, nullptr, n);
                break;
            // Any other mode writes nothing, so that band's gain buffer keeps the previous block's
            // values.
            default:
                break;
        }
    }
}
