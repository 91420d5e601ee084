#pragma once

#include "core/EqSetting.h"

/** Runs a band on the channels its channel mode selects: run (left, right) in stereo, run (channel,
    nullptr) on one channel. Mid and side run on L + R or L - R (not halved), built in mid and side
    (room for n each), and L and R are rebuilt from them with the halving, so an untouched mid or
    side signal gives back L and R exactly. An unknown mode skips the band. */
template <typename Run>
void runOnChannelsOf (int mode, float* left, float* right, float* mid, float* side, int n, Run&& run) noexcept
{
    switch (mode)
    {
        case EqSetting::Stereo: run (left, right); break;
        case EqSetting::Left: run (left, nullptr); break;
        case EqSetting::Right: run (right, nullptr); break;
        case EqSetting::Mid:
        case EqSetting::Side:
        {
            for (int j = 0; j < n; ++j)
            {
                mid[j] = left[j] + right[j];
                side[j] = left[j] - right[j];
            }
            run (mode == EqSetting::Mid ? mid : side, nullptr);
            for (int j = 0; j < n; ++j)
            {
                left[j] = (mid[j] + side[j]) * 0.5f;
                right[j] = (mid[j] - side[j]) * 0.5f;
            }
            break;
        }
        default: break;
    }
}
