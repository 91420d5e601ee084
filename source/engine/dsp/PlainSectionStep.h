#pragma once

#include "StateVariableFilterMultiChannel.h"

/** The state-variable section step of the block paths on a processor without FMA: the kernel step of
    StateVariableFilterMultiChannel as it stands, on one channel (double) or both (__m128d). The
    counterpart of FusedSectionStep, so that a block loop takes either as its step. */
struct PlainSectionStep
{
    template <typename Lanes>
    static Lanes step (Lanes x, Lanes& s1, Lanes& s2, double c1, double c2, double c3, double w0, double w1, double w2) noexcept
    {
        return StateVariableFilterMultiChannel<2>::step (x, s1, s2, c1, c2, c3, w0, w1, w2);
    }
};
