#include "VyrParametricEq.h"

#include "ChannelModeRun.h"
#include "EqFilterAdvanced.h"
#include "EqSoloProcessor.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265f;

/** The time constant of a resonance at Q boosting or cutting by gainDb at frequency (2 Q A / w for
    a boost of A squared), times cascade. */
float ringingSeconds (float cascade, float q, float gainDb, float frequency) noexcept
{
    const float a = std::exp2 (0.0830482f * std::abs (gainDb)); // 10^(|dB| / 40)
    return cascade * q * a / (pi * std::max (frequency, EqSetting::minFrequencyHz));
}
} // namespace

template <typename BandFilter>
VyrParametricEq<BandFilter>::VyrParametricEq (EqSetting* bandRecords, int count)
    : bands (bandRecords),
      bandFades ((size_t) std::max (count, 0), SwitchFade (bandFadeSeconds)),
      soundingStructures ((size_t) std::max (count, 0)),
      switchedFromModes ((size_t) std::max (count, 0), 0),
      switchedToModes ((size_t) std::max (count, 0), 0),
      switchesPending ((size_t) std::max (count, 0), 0),
      switchFades ((size_t) std::max (count, 0), SwitchFade (bandFadeSeconds)),
      warmUpsRemaining ((size_t) std::max (count, 0), 0),
      wasLeftOut ((size_t) std::max (count, 0), 0),
      history (bandRecords, count)
{
    // The sounding filters first, then the spares: a steady chain's filters lie together in memory.
    filters.reserve ((size_t) std::max (count, 0));
    spareFilters.reserve ((size_t) std::max (count, 0));
    for (int i = 0; i < count; ++i)
        filters.push_back (std::make_unique<BandFilter> (bands[i]));
    for (int i = 0; i < count; ++i)
    {
        spareFilters.push_back (std::make_unique<BandFilter> (bands[i]));
        soundingStructures[(size_t) i] = structureOf (i);
        switchFades[(size_t) i].snapTo (true);
    }
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::setGainBuffers (float* const* buffers)
{
    // As in the constructor, the sounding filters' tables first.
    for (auto* set : { &filters, &spareFilters })
        for (size_t i = 0; i < set->size(); ++i)
            (*set)[i]->setGainBuffer (buffers[i]);
    gainBuffers.assign (buffers, buffers + filters.size());
}

template <typename BandFilter>
typename VyrParametricEq<BandFilter>::Structure VyrParametricEq<BandFilter>::structureOf (int band) const noexcept
{
    const EqSetting& b = bands[band];
    return { b.mode, b.type, b.dbOctave, b.q, b.frequency, b.gain * b.gainScale, b.type == EqSetting::BandPass && b.dbOctave != 0 };
}

template <typename BandFilter>
bool VyrParametricEq<BandFilter>::Structure::differsFrom (const Structure& o) const noexcept
{
    if (mode != o.mode || type != o.type || dbOctave != o.dbOctave)
        return true;

    if (q != o.q && ! (type == EqSetting::Bell && dbOctave == 0 && qGlidesFrom (o)))
        return true;

    if (frequency == o.frequency)
        return false;

    return slopedBandPass || std::abs (std::log2 (frequency / o.frequency)) > 1.0f;
}

template <typename BandFilter>
bool VyrParametricEq<BandFilter>::Structure::qGlidesFrom (const Structure& o) const noexcept
{
    // A plain bell's filter carries its resonance over into another Q as it glides: into a wider
    // one whatever the step. A narrower resonance takes longer to build up than it rings, so where
    // it rings for longer than a glide lasts its skirt strays from the new response for a while:
    // by less than half a decibel for steps of at most 1.1 / |gain in dB| in log Q (a host's
    // automation, block by block) where the band rings for 25 to 64 ms (its time constant, 2 Q A
    // / w for a boost of A squared), up to three times that where it rings for less, and less in
    // proportion where it rings for longer.
    if (q < o.q)
        return true;

    const float ringSeconds = ringingSeconds (1.0f, q, gainDb, frequency);
    const float reach = ringSeconds < 0.025f ? std::min (3.0f, 0.025f / ringSeconds) : std::min (1.0f, 0.064f / ringSeconds);
    return std::log (q / o.q) * std::abs (gainDb) <= 1.1f * reach;
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::prepare (int maximumBlockSize)
{
    assert (maximumBlockSize > 0);
    midBuffer.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    sideBuffer.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    inputLeft.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    inputRight.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    outgoingLeft.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    outgoingRight.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    heldGains.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    history.prepare (sampleRate, std::max (maximumBlockSize, 1));
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::setSampleRate (float fs)
{
    for (auto* set : { &filters, &spareFilters })
        for (auto& f : *set)
            f->setSampleRate (fs);

    for (auto* set : { &bandFades, &switchFades })
        for (auto& fade : *set)
            fade.setSampleRate (fs);
    sampleRate = fs;
    soundStartsAnew = true;
    history.prepare (fs, std::max ((int) midBuffer.size(), 1));
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::reset()
{
    for (auto* set : { &filters, &spareFilters })
        for (auto& f : *set)
            f->reset();
    history.forget();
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
    if (was || out)
        history.bandMoves (band);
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

    // The sound starts anew at a rate: every band stands as it is switched by its first block.
    if (soundStartsAnew)
    {
        for (int i = 0; i < count; ++i)
        {
            bandFades[(size_t) i].snapTo (bands[i].enabled && bands[i].on);
            switchFades[(size_t) i].snapTo (true);
            switchesPending[(size_t) i] = 0;
            soundingStructures[(size_t) i] = structureOf (i);
        }
        history.stop(); // every switch stands settled
        soundStartsAnew = false;
    }

    // The chain's input is kept for new filters to build up on; now and then with every band's
    // states before it.
    if (history.snapshotDue())
    {
        static_assert (BandFilter::maxSections <= ChainReplay::maxSectionsPerBand);
        const StereoSectionChain::Section* sections[ChainReplay::maxSectionsPerBand];
        for (int i = 0; i < count; ++i)
        {
            const bool silent = ! (bands[i].enabled && bands[i].on) && bandFades[(size_t) i].isSettledAt (false);
            history.keep (i, sections, silent ? 0 : filters[(size_t) i]->findSteadySections (sections));
        }
        history.snapshotKept();
    }
    history.record (left, right, n);
    const std::int64_t pieceStart = history.now() - n;

    for (int i = 0; i < count; ++i)
    {
        const EqSetting& band = bands[i];
        const bool on = band.enabled && band.on;
        auto& fade = bandFades[(size_t) i];
        // Every change of the record raises its changed flag, which the band's filter takes later
        // in the block: a steady band costs no more than that flag's load.
        const int previousMode = soundingStructures[(size_t) i].mode;
        bool restructured = false;
        if (band.changed.load (std::memory_order_relaxed))
        {
            const Structure previous = soundingStructures[(size_t) i];
            soundingStructures[(size_t) i] = structureOf (i);
            restructured = soundingStructures[(size_t) i].differsFrom (previous);
        }
        const bool silent = ! on && fade.isSettledAt (false);
        if (silent || leftOut (i, auditioned))
        {
            endSwitch (i);
            continue;
        }
        history.bandSounds (i);
        // A dynamic band's gains are kept for a new filter of its own while they mean what they did:
        // a change of its dynamics (its range, which its filters' tables span) breaks them off.
        if (band.dynamicEnabled && gainBufferOf (i) != nullptr && ! band.hasKeptDynamicChange())
            history.recordGains (i, gainBufferOf (i), n);

        // Consecutive stereo bands on fixed coefficients run as one cascade; any other band first
        // lets the collected ones run, to keep the order of the chain.
        const bool settled = on && fade.isSettledAt (true);
        if (! settled || ! canSplit)
        {
            endSwitch (i); // a band fading on or off fades as one
        }
        else if (restructured && switchFades[(size_t) i].isSettledAt (true))
        {
            beginSwitch (i, previousMode, pieceStart);
        }
        else if (restructured && (warmUpsRemaining[(size_t) i] > 0 || history.replayingBand() == i))
        {
            // Still unheard: it takes the change itself (a host automating the change, block by
            // block, would otherwise hold it back for good), but on other channels its states
            // are of another signal, so it starts over there.
            if (band.mode != switchedToModes[(size_t) i])
                startNewFilter (i, pieceStart);
        }
        else if (restructured)
        {
            // Heard already: it keeps its structure until the crossfade ends, then hands over in
            // turn. Taking the change at once would jump in what it adds to the mix.
            switchesPending[(size_t) i] = 1;
        }

        const bool switching = ! switchFades[(size_t) i].isSettledAt (true);
        if (settled && ! switching && band.mode == EqSetting::Stereo && filters[(size_t) i]->addSteadySections (steadySections))
            continue;
        steadySections.process (left, right, n);

        // What a replay can copy: a band that runs on the coefficients and states it has. What any
        // other band gives out is kept instead, for a replay of the bands after it.
        const bool moves = ! settled || switching || restructured || filters[(size_t) i]->findSteadySections (nullptr) < 0;
        if (moves)
            history.bandMoves (i);

        if (switching)
        {
            switchBand (i, left, right, n);
        }
        else if (settled || ! canSplit)
        {
            fade.snapTo (on);
            if (on)
                processBand (i, left, right, n, false);
        }
        else
        {
            crossfadeBand (i, on, left, right, n);
        }

        if (moves)
            history.recordOutput (i, left, right, n);
    }

    steadySections.process (left, right, n);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::processBand (int i, float* left, float* right, int n, bool frozen)
{
    processBandWith (*filters[(size_t) i], bands[i].mode, left, right, n, frozen);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::beginSwitch (int i, int previousMode, std::int64_t warmUntil)
{
    // The old filter runs on as it sounded, on its old channels; the spare starts clear and designs
    // the new settings at once.
    std::swap (filters[(size_t) i], spareFilters[(size_t) i]);
    switchedFromModes[(size_t) i] = previousMode;
    startNewFilter (i, warmUntil);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::startNewFilter (int i, std::int64_t warmUntil)
{
    switchedToModes[(size_t) i] = bands[i].mode;
    switchesPending[(size_t) i] = 0;
    filters[(size_t) i]->restart();
    bands[i].changed.exchange (true);
    switchFades[(size_t) i].snapTo (false);

    // Built up on five time constants of what reached the band, by which its start from silence is
    // down to 0.7 %, it is heard as soon as the replay has caught up; a dynamic band's with the gains
    // it had.
    const int replayed = (int) std::ceil (std::clamp (5.0f * timeConstantOf (i), shortestWarmUpSeconds, ChainReplay::replaySeconds) * sampleRate);
    warmUpsRemaining[(size_t) i] = 0;
    if (! history.start (i, replayed, warmUntil, bands[i].dynamicEnabled && gainBufferOf (i) != nullptr))
        warmUnheard (i);
}

template <typename BandFilter>
float VyrParametricEq<BandFilter>::timeConstantOf (int i) const noexcept
{
    // A cascade of steep slopes rings for longer.
    const EqSetting& b = bands[i];
    const float cascade = (float) std::max (1, EqFilterBase::stagesForDbOctave (b.dbOctave) / 2);
    return ringingSeconds (cascade, b.q, b.gain * b.gainScale, b.frequency);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::warmUnheard (int i)
{
    // Three time constants, by which its start from silence is down to 5 %.
    warmUpsRemaining[(size_t) i] = (int) std::ceil (std::clamp (3.0f * timeConstantOf (i), shortestWarmUpSeconds, longestWarmUpSeconds) * sampleRate);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::warmNewFilter (int i, float* left, float* right, int n, std::int64_t from)
{
    // On mid or side, at most what the mid and side buffers hold at a time; so too with the band's
    // kept gains, which take the place of the block's in its gain buffer.
    const int mode = switchedToModes[(size_t) i];
    const bool withGains = history.replayReadsGains();
    const int piece = mode == EqSetting::Mid || mode == EqSetting::Side || withGains ? std::max ((int) midBuffer.size(), 1) : n;
    for (int start = 0; start < n; start += piece)
    {
        const int m = std::min (piece, n - start);
        if (withGains)
            history.readGains (from + start, m, gainBufferOf (i));
        processBandWith (*filters[(size_t) i], mode, left + start, right + start, m, false);
    }
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::endSwitch (int i) noexcept
{
    // Over before the new filter was heard: the band goes on as it sounded, with the old one, which
    // takes the new settings when it next starts clear (the new one need not stand where the band's
    // signal is: a replay may not have caught up).
    if (switchFades[(size_t) i].isSettledAt (false))
    {
        std::swap (filters[(size_t) i], spareFilters[(size_t) i]);
        bands[i].changed.exchange (true);
        warmUpsRemaining[(size_t) i] = 0;
    }
    switchFades[(size_t) i].snapTo (true);
    switchesPending[(size_t) i] = 0;
    if (history.replayingBand() == i)
        history.stop();
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::switchBand (int i, float* left, float* right, int n)
{
    std::copy (left, left + n, outgoingLeft.begin());
    std::copy (right, right + n, outgoingRight.begin());
    processBandWith (*spareFilters[(size_t) i], switchedFromModes[(size_t) i], outgoingLeft.data(), outgoingRight.data(), n, true);
    if (history.replayingBand() == i)
    {
        // The new filter goes on from where the replay stands: it waits while that catches up. The
        // block's gains, which a dynamic band's replay takes the place of, are held meanwhile.
        float* gains = history.replayReadsGains() ? gainBufferOf (i) : nullptr;
        if (gains != nullptr)
            std::copy (gains, gains + n, heldGains.begin());
        const auto warm = [this, i] (float* l, float* r, int length, std::int64_t from) { warmNewFilter (i, l, r, length, from); };
        const auto progress = history.catchUp (history.now() - n, n, warm);
        if (gains != nullptr)
            std::copy (heldGains.begin(), heldGains.begin() + n, gains);
        if (progress == ChainReplay::Progress::behind)
        {
            std::copy (outgoingLeft.begin(), outgoingLeft.begin() + n, left);
            std::copy (outgoingRight.begin(), outgoingRight.begin() + n, right);
            return;
        }
        if (progress == ChainReplay::Progress::failed)
        {
            // What reached the band has changed under the replay: the new filter starts over here.
            filters[(size_t) i]->restart();
            bands[i].changed.exchange (true);
            warmUnheard (i);
        }
    }

    const bool pending = switchesPending[(size_t) i] != 0;
    processBandWith (*filters[(size_t) i], switchedToModes[(size_t) i], left, right, n, pending);

    auto& fade = switchFades[(size_t) i];
    auto& warmUp = warmUpsRemaining[(size_t) i];
    for (int j = 0; j < n; ++j)
    {
        float amount = 0.0f;
        if (warmUp > 0)
            --warmUp;
        else
            amount = fade.nextAmount (true);
        left[j] = outgoingLeft[(size_t) j] + amount * (left[j] - outgoingLeft[(size_t) j]);
        right[j] = outgoingRight[(size_t) j] + amount * (right[j] - outgoingRight[(size_t) j]);
    }

    // The crossfade is over: a change that waited for it switches from the filter now sounding.
    if (pending && fade.isSettledAt (true))
        beginSwitch (i, switchedToModes[(size_t) i], history.now());
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::processBandWith (BandFilter& filter, int mode, float* left, float* right, int n, bool frozen)
{
    const auto run = [&filter, n, frozen] (float* l, float* r) {
        if (frozen)
            filter.processFrozen (l, r, n);
        else if (r != nullptr)
            filter.processBuffer (l, r, n);
        else
            filter.processBuffer (l, n);
    };

    if ((mode == EqSetting::Mid || mode == EqSetting::Side) && (int) midBuffer.size() < n) // before prepare()
        return;
    runOnChannelsOf (mode, left, right, midBuffer.data(), sideBuffer.data(), n, run);
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::crossfadeBand (int i, bool on, float* left, float* right, int n)
{
    auto& fade = bandFades[(size_t) i];

    // A band that comes back starts clear rather than with what it held when it went.
    if (on && fade.isSettledAt (false))
        filters[(size_t) i]->reset();

    std::copy (left, left + n, inputLeft.begin());
    std::copy (right, right + n, inputRight.begin());
    processBand (i, left, right, n, ! on);

    for (int j = 0; j < n; ++j)
    {
        const float amount = fade.nextAmount (on);
        if (amount == 1.0f)
            continue;
        left[j] = inputLeft[(size_t) j] + amount * (left[j] - inputLeft[(size_t) j]);
        right[j] = inputRight[(size_t) j] + amount * (right[j] - inputRight[(size_t) j]);
    }
}

template <typename BandFilter>
void VyrParametricEq<BandFilter>::process (float& left, float& right)
{
    history.forget(); // the states move outside the blocks kept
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
