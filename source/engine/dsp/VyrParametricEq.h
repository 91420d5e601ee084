#pragma once

#include "StereoSectionChain.h"
#include "SwitchFade.h"
#include "core/EqSetting.h"

#include <memory>
#include <vector>

/** The band chain: every band filter in band order, each on the channel or channel combination its
    channel mode selects (stereo, left, right, mid, side), strictly in series.

    Mid and side bands filter L + R or L - R (not halved) and rebuild L and R with the halving, so an
    untouched mid or side signal gives back L and R exactly.

    A band switched on or off (its on or enabled flag) crossfades with what enters it over
    bandFadeSeconds: switched off it runs on as it sounded until it has faded out, switched on it
    starts from a clear state.

    Audio thread for processing; the constructor, prepare and setSampleRate allocate and run off it.
*/
template <typename BandFilter>
class VyrParametricEq
{
public:
    /** bands: the first of count contiguous band records, which must outlive the chain. Builds one
        filter per record. */
    VyrParametricEq (EqSetting* bands, int count);

    //==============================================================================
    /** Sizes the mid and side buffers for blocks of up to maximumBlockSize samples (> 0). */
    void prepare (int maximumBlockSize);

    /** Sample rate in Hz of every band filter (allocates their gain tables). */
    void setSampleRate (float fs);

    /** Clears every band filter. */
    void reset();

    /** n stereo samples in place. Blocks longer than the prepared size run in pieces. Allocation-free. */
    void processBuffer (float* left, float* right, int n);

    /** One stereo sample through the chain (per-sample band paths). */
    void process (float& left, float& right);

    /** One mono sample: a stereo sample whose right half copies the left; the result is the left. */
    void process (float& sample);

    //==============================================================================
    [[nodiscard]] int getNumBands() const noexcept { return (int) filters.size(); }

    /** Time of a band's crossfade when it is switched on or off. */
    static constexpr float bandFadeSeconds = 0.01f;

    /** The filter of band i (0 .. getNumBands() - 1). */
    [[nodiscard]] BandFilter& getFilter (int i) noexcept { return *filters[(size_t) i]; }

private:
    void processPiece (float* left, float* right, int n);
    [[nodiscard]] bool leftOut (int band, int auditioned) noexcept;
    /** Band i on the channels its mode selects; frozen as it sounded last (a band fading out). */
    void processBand (int i, float* left, float* right, int n, bool frozen);
    /** Band i switched on or off and not yet faded: its result crossfaded with its input. */
    void crossfadeBand (int i, bool on, float* left, float* right, int n);

    //==============================================================================
    EqSetting* bands; ///< not owned
    std::vector<std::unique_ptr<BandFilter>> filters;
    std::vector<float> midBuffer, sideBuffer;
    std::vector<float> inputLeft, inputRight; ///< a crossfading band's input
    std::vector<SwitchFade> bandFades;        ///< per band: how much of it sounds
    bool soundStartsAnew = true;              ///< no block has run since the rate was set
    std::vector<char> wasLeftOut; ///< per band: skipped for the solo audition in the last block
    StereoSectionChain steadySections; ///< consecutive steady stereo bands of the current block
};

class EqFilterAdvanced;
extern template class VyrParametricEq<EqFilterAdvanced>;
