#pragma once

#include "EqDynamicBand.h"
#include "core/EqSetting.h"

#include <memory>
#include <vector>

/** The detector stage of the engine: runs first in every block and computes, for each band with
    dynamics, the per-sample gain change its band filter applies in the same block. Each band listens
    to the main input or, with its side-chain switch on and a side chain present, to the side chain,
    in its own channel mode (stereo, left, right, mid, side).

    Audio thread for processBuffer; the constructor, setSampleRate and prepare allocate.
*/
class EqDynamicProcessor
{
public:
    /** bands: the first of count contiguous band records, which must outlive the processor. */
    EqDynamicProcessor (EqSetting* bands, int count);

    //==============================================================================
    /** Sample rate in Hz of every dynamic band; allocates only above the rates given to prepare(). */
    void setSampleRate (float fs);

    /** Sizes the detector signals and gain buffers for blocks of up to maximumBlockSize samples and
        the bands' rate-dependent storage for rates up to maximumSampleRate. The gain buffers move:
        hand them to the band filters again afterwards. */
    void prepare (int maximumBlockSize, float maximumSampleRate);

    /** Writes the gain buffers of the active dynamic bands for n samples (at most the prepared block
        size). The side-chain pointers may be null; the inputs are not changed. Allocation-free. */
    void processBuffer (const float* left, const float* right, const float* sideChainLeft, const float* sideChainRight, int n) noexcept;

    //==============================================================================
    [[nodiscard]] int getNumBands() const noexcept { return (int) bands.size(); }

    /** Dynamic band i (0 .. getNumBands() - 1). */
    [[nodiscard]] EqDynamicBand& getBand (int i) noexcept { return *bands[(size_t) i]; }

private:
    EqSetting* records; ///< not owned
    std::vector<std::unique_ptr<EqDynamicBand>> bands;
    std::vector<float> detectorLeft, detectorRight, detectorMidSide;
};
