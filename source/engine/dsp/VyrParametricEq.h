#pragma once

#include "ChainReplay.h"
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

    A sounding band whose structure (channel mode, type or slope) or Q changes, or whose frequency
    leaps by more than an octave (or a sloped band-pass's frequency at all), switches from the old
    filter, which runs on as it sounded, to a second filter that starts clear on the new settings:
    the new one is first built up on what reached the band lately, replayed (see ChainReplay) at up
    to ChainReplay::catchUpSpeed times the pace of the sound while the old one alone sounds, or,
    where that cannot be replayed, runs unheard until its start from silence has died down (see
    shortestWarmUpSeconds); then the two crossfade over bandFadeSeconds; the second filter is the
    band's from then on. The replay needs the bands before it to have held still on fixed
    coefficients over its reach (a plain cascade or a flat-top bell, not dynamic): a dynamic band,
    a sloped band-pass or notch before it, a band before it changed lately, or a dynamic band
    itself warms up unheard.
    Changes during a switch go to the new filter alone while it is unheard (one to other channels
    starts it over); a switch that ends while it is unheard (the band switched off or left out)
    leaves the band with the old filter, as it sounded; once the new one is heard, a further change of structure waits for the crossfade to end
    and then switches from it in turn. Only a switching band runs both.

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

    /** Shortest and longest time a band's new filter runs unheard when it switches: long enough for
        its start from silence to die down (the steepest slopes take the shortest; a narrow boost
        rings for longer, up to the longest). */
    static constexpr float shortestWarmUpSeconds = 0.02f, longestWarmUpSeconds = 0.1f;

    /** Hands each band's filters its dynamic gain offsets, buffers[i] to band i (see
        EqFilterBase::setGainBuffer); prepare time. */
    void setGainBuffers (float* const* buffers);

private:
    void processPiece (float* left, float* right, int n);
    [[nodiscard]] bool leftOut (int band, int auditioned) noexcept;
    /** What a band's filter state is fit for: a filter's structure (channel mode, type, slope) and
        its Q, whose resonance holds energy that a glide to another Q releases or lacks for a while
        (a plain bell's filter carries it over into a wider resonance, or a slightly narrower one,
        as it glides; see qGlidesFrom); its
        frequency within an octave (a glide further sweeps audibly through the spectrum), and a
        sloped band-pass's, whose corners hold much energy between them, exactly. */
    struct Structure
    {
        int mode, type, dbOctave;
        float q, frequency, gainDb;
        bool slopedBandPass;
        bool differsFrom (const Structure& o) const noexcept;
        /** A plain bell's Q may glide here from o's. */
        bool qGlidesFrom (const Structure& o) const noexcept;
    };
    [[nodiscard]] Structure structureOf (int band) const noexcept;

    /** Band i on the channels its mode selects; frozen as it sounded last (a band fading out). */
    void processBand (int i, float* left, float* right, int n, bool frozen);
    /** filter on the channels mode selects; frozen as it sounded last. */
    void processBandWith (BandFilter& filter, int mode, float* left, float* right, int n, bool frozen);
    /** Band i's structure changed while it sounds: the spare filter takes over from clear states,
        to be heard from the band's input at sample warmUntil on. */
    void beginSwitch (int i, int previousMode, std::int64_t warmUntil);
    /** Band i's new filter starts clear on its record and is built up on the band's replayed input
        until sample warmUntil, or else runs unheard for its warm-up. */
    void startNewFilter (int i, std::int64_t warmUntil);
    /** The time constant of band i's resonance, in seconds. */
    [[nodiscard]] float timeConstantOf (int i) const noexcept;
    /** Band i's new filter runs unheard on the band's input until its start from silence has died down. */
    void warmUnheard (int i);
    /** n samples of what reached band i from time from on, through its new filter, unheard. */
    void warmNewFilter (int i, float* left, float* right, int n, std::int64_t from);
    /** Band i's dynamic gains for the block in hand (null before setGainBuffers). */
    [[nodiscard]] float* gainBufferOf (int i) const noexcept { return (size_t) i < gainBuffers.size() ? gainBuffers[(size_t) i] : nullptr; }
    /** Band i's switch is over (or never began): one filter sounds. */
    void endSwitch (int i) noexcept;
    /** Band i while it switches: the old filter frozen and the new one, crossfaded. */
    void switchBand (int i, float* left, float* right, int n);
    /** Band i switched on or off and not yet faded: its result crossfaded with its input. */
    void crossfadeBand (int i, bool on, float* left, float* right, int n);

    //==============================================================================
    EqSetting* bands; ///< not owned
    std::vector<std::unique_ptr<BandFilter>> filters;
    std::vector<float> midBuffer, sideBuffer;
    std::vector<float> inputLeft, inputRight; ///< a crossfading band's input
    std::vector<SwitchFade> bandFades;        ///< per band: how much of it sounds
    std::vector<std::unique_ptr<BandFilter>> spareFilters; ///< per band: the old filter while switching
    std::vector<Structure> soundingStructures;             ///< per band: what its filter is built for
    std::vector<int> switchedFromModes;                    ///< per band: the old filter's channel mode
    std::vector<int> switchedToModes;                      ///< per band: the new filter's channel mode
    std::vector<char> switchesPending;                     ///< per band: a change of structure waits for the crossfade
    std::vector<SwitchFade> switchFades;                   ///< per band: how much of the new filter sounds
    std::vector<int> warmUpsRemaining;                     ///< per band: samples the new filter still runs unheard
    float sampleRate = 44100.0f;
    std::vector<float> outgoingLeft, outgoingRight;        ///< a switching band's old filter's output
    std::vector<float*> gainBuffers;                       ///< per band: its dynamic gains; not owned
    std::vector<float> heldGains;                          ///< a block's gains while a replay takes their place
    bool soundStartsAnew = true;              ///< no block has run since the rate was set
    std::vector<char> wasLeftOut; ///< per band: skipped for the solo audition in the last block
    StereoSectionChain steadySections; ///< consecutive steady stereo bands of the current block
    ChainReplay history; ///< the chain's recent input and the bands' states, for new filters to build up on
};

class EqFilterAdvanced;
extern template class VyrParametricEq<EqFilterAdvanced>;
