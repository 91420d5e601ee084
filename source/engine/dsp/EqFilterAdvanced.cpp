/*
 * Runs one equaliser band through one of four constructions chosen from its type and slope. These
 * are a plain filter; a flat-top bell made of two opposed shelves plus two correction bells; a
 * sloped band-pass built as a low-pass and high-pass cascade with a level correction; and a sloped
 * notch built as a parallel low-pass/high-pass pair followed by a notch. The derived corner, shelf
 * and bell records are rebuilt from the band's record when its changed flag is taken, and raise()
 * marks each rebuilt record for a redesign. processBlock, process and processFrozen all switch on
 * the active construction, and enterConstruction restarts every filter whenever that construction
 * changes. addSteadySections and findSteadySections hand out the filters' sections while nothing
 * glides, so several bands can run as one section chain.
 */
#include "EqFilterAdvanced.h"

#include "EqBellFlatTopLUT.h"
#include "EqCalculationUtility.h"
#include "EqSharedGainLUT.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using Calculator = EqFlatTopBellCalculator;

/** The sloped notch runs its parallel branches on stack scratch of this many samples at a time. */
constexpr int notchChunk = 64;

/** A changing sloped band-pass runs its old and new designs on stack scratch of this many samples. */
constexpr int bandPassFadeChunk = 64;

// Marks a record as needing a redesign by setting both its dirty flag and its atomic changed flag.
void raise (EqSetting& s) noexcept
{
    s.dirty = true;
    s.changed.exchange (true);
}

// Copies only the fields that shape the response; the target's type, dynamics fields and
// useCrossoverQ stay as they were, so a derived record keeps its own type.
void copyShape (const EqSetting& band, EqSetting& to) noexcept
{
    to.on = band.on;
    to.enabled = band.enabled;
    to.q = band.q;
    to.gain = band.gain;
    to.dbOctave = band.dbOctave;
    to.mode = band.mode;
    to.frequency = band.frequency;
}

float limitFrequency (float hz) noexcept
{
    return std::clamp (hz, EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz);
}

// 6 x log2 approximates 20 x log10 (the exact factor is 6.02), so this gives the magnitude in dB.
// The floor of 1e-30 keeps log2 finite for a zero response, at about -598 dB.
float displayDb (std::complex<double> h) noexcept
{
    return 6.0f * std::log2 ((float) std::max (std::abs (h), 1.0e-30));
}
} // namespace

EqFilterAdvanced::EqFilterAdvanced (EqSetting& band)
    : setting (band)
{
    // The reference pair is fixed as high-pass and low-pass at the reference rate; only its Q,
    // slope and corners change later, in configureBandPass.
    referenceHighPassSetting.setType (EqSetting::HighPass);
    referenceLowPassSetting.setType (EqSetting::LowPass);
    for (auto* r : { &referenceHighPassSetting, &referenceLowPassSetting })
    {
        r->on = true;
        r->enabled = true;
    }
    referenceHighPass.setSampleRate (referenceSampleRate);
    referenceLowPass.setSampleRate (referenceSampleRate);

    // The derived records' types are set once here, because copyShape never overwrites them.
    highPassSetting.setType (EqSetting::HighPass);
    lowPassSetting.setType (EqSetting::LowPass);
    notchSetting.setType (EqSetting::Notch);
}

//==============================================================================
EqFilterAdvanced::Construction EqFilterAdvanced::constructionFor (const EqSetting& band) noexcept
{
    // A slope of 0 means a plain filter for every type; for example, a Bell with dbOctave 0 runs
    // as a plain filter.
    if (band.dbOctave == 0)
        return Construction::plain;

    switch (band.type)
    {
        case EqSetting::Bell: return Construction::flatTopBell;
        case EqSetting::BandPass: return Construction::slopedBandPass;
        case EqSetting::Notch: return Construction::slopedNotch;
        default: return Construction::plain;
    }
}

void EqFilterAdvanced::setGainBuffer (float* buffer)
{
    auto& c = flatTopCalculator;
    // The two tables are built only on the first non-null buffer and kept afterwards; later calls,
    // including null ones, just pass the buffer on. Each table points at the other, and every
    // section of both bell filters gets its own EqSharedGainLUT over the shared table.
    if (buffer != nullptr && firstBellTable == nullptr)
    {
        firstBellTable = std::make_unique<EqBellFlatTopLUT> (c, true);
        secondBellTable = std::make_unique<EqBellFlatTopLUT> (c, false);
        firstBellTable->setPartner (secondBellTable.get());
        secondBellTable->setPartner (firstBellTable.get());
        for (int j = 0; j < Filter::maxSections; ++j)
        {
            c.firstBellFilter.setGainTable (j, std::make_unique<EqSharedGainLUT> (*firstBellTable));
            c.secondBellFilter.setGainTable (j, std::make_unique<EqSharedGainLUT> (*secondBellTable));
        }
    }

    // Only these filters' records follow the band's dynamics; the sloped band-pass and notch
    // filters never turn dynamic, so they need no buffer (nor the tables that come with one).
    for (auto* f : { &mainFilter, &c.lowerShelfFilter, &c.upperShelfFilter, &c.firstBellFilter, &c.secondBellFilter })
        f->setGainBuffer (buffer);
}

void EqFilterAdvanced::setStateLeak (bool shouldLeak) noexcept
{
    // Only the band-pass corner filters and their fade copies take the leak flag; the flat-top and
    // plain filters are left as they are.
    for (auto* f : { &highPassFilter, &lowPassFilter, &fadeHighPassFilter, &fadeLowPassFilter })
        f->stateLeak = shouldLeak;
}

void EqFilterAdvanced::reset()
{
    // The fade filters are not reset here, because fadeBandPass restarts them itself before each
    // use.
    for (auto* f : { &mainFilter, &notchFilter, &highPassFilter, &lowPassFilter })
        f->reset();
    flatTopCalculator.reset();
}

void EqFilterAdvanced::restart()
{
    for (auto* f : { &mainFilter, &notchFilter, &highPassFilter, &lowPassFilter })
        f->restart();
    flatTopCalculator.restart();
}

void EqFilterAdvanced::setSampleRate (float fs)
{
    for (auto* f : { &mainFilter, &notchFilter, &highPassFilter, &lowPassFilter, &fadeHighPassFilter, &fadeLowPassFilter })
        f->setSampleRate (fs);
    flatTopCalculator.setSampleRate (fs);
    raise (setting); // the derived records are redesigned for the new rate
}

//==============================================================================
void EqFilterAdvanced::configureBandPass()
{
    const float f = setting.frequency;
    const float q = setting.q;
    // The corners sit w semitones below and above the centre, with w derived from Q by
    // plateauWidth.
    const float w = Calculator::plateauWidth (q);
    // cornerQ stays at 0.707 for any Q up to 6.6875 and then rises linearly. For example, Q 10
    // gives 3.3125 x 0.600375 + 0.707, about 2.70, before the clamp to the Q range.
    const float cornerQ = std::clamp (std::max (q - 6.6875f, 0.0f) * 0.600375235f + 0.707f, EqSetting::minQ, EqSetting::maxQ);

    copyShape (setting, highPassSetting);
    copyShape (setting, lowPassSetting);
    // The lower corner is clamped into the band frequency range with limitFrequency; the upper one
    // is used as shifted.
    highPassSetting.frequency = limitFrequency (Calculator::shiftBySemitones (f, -w));
    lowPassSetting.frequency = Calculator::shiftBySemitones (f, w);
    highPassSetting.q = cornerQ;
    lowPassSetting.q = cornerQ;
    // Raising both records makes the corner filters redesign from them on their next run.
    raise (highPassSetting);
    raise (lowPassSetting);

    // The centre gain is measured on a copy of the pair at 1 kHz and 44.1 kHz, where both corners
    // are far from Nyquist whatever the band's frequency and the session's rate.
    referenceHighPassSetting.dbOctave = setting.dbOctave;
    referenceLowPassSetting.dbOctave = setting.dbOctave;
    referenceHighPassSetting.q = cornerQ;
    referenceLowPassSetting.q = cornerQ;
    referenceHighPassSetting.frequency = Calculator::shiftBySemitones (referenceFrequency, -w);
    referenceLowPassSetting.frequency = Calculator::shiftBySemitones (referenceFrequency, w);
    // The reference pair is designed immediately at 0 dB, so the centre magnitudes below already
    // reflect the new Q and slope.
    referenceHighPass.updateSettings (0.0f, referenceHighPassSetting.frequency, -1.0f);
    referenceLowPass.updateSettings (0.0f, referenceLowPassSetting.frequency, -1.0f);
    const float centreDb = referenceHighPass.getMagnitudeInDecibel (referenceFrequency) + referenceLowPass.getMagnitudeInDecibel (referenceFrequency);
    // 0.1660964 is log2(10)/20, so exp2 of it times centreDb is the pair's linear gain at the
    // centre. Its reciprocal cancels the pair's loss there; for example, -3 dB at the centre gives
    // a correction of about 1.41.
    bandPassGain = 1.0f / std::exp2 (0.1660964f * centreDb);
}

void EqFilterAdvanced::updateBandBandpassSettings()
{
    configureBandPass();
    // Unlike configureBandPass alone, this also designs both corner filters immediately from the
    // new records.
    lowPassFilter.updateSettings (0.0f, lowPassSetting.frequency, -1.0f);
    highPassFilter.updateSettings (0.0f, highPassSetting.frequency, -1.0f);
}

void EqFilterAdvanced::configureNotch()
{
    const float f = setting.frequency;
    const float w = Calculator::plateauWidth (setting.q);

    copyShape (setting, notchSetting);
    copyShape (setting, highPassSetting);
    copyShape (setting, lowPassSetting);

    for (auto* r : { &highPassSetting, &lowPassSetting })
    {
        // Squared-Butterworth pairs sum flat outside the corners; 3 sections have no such pair.
        r->useCrossoverQ = true;
        // A slope index of 2 becomes 3 for both corners; every other slope is kept.
        if (r->dbOctave == 2)
            r->dbOctave = 3;
        r->q = 0.70710677f;
    }

    // The notch itself has a Q of at least 2 and no slope, whatever the band's Q and slope; for
    // example, a band Q of 0.5 gives a notch of Q 2.
    notchSetting.q = std::clamp (std::max (setting.q.load(), 2.0f), EqSetting::minQ, EqSetting::maxQ);
    notchSetting.dbOctave = 0;
    // Here the high-pass sits above the centre and the low-pass below it, the reverse of the
    // band-pass, so their sum passes what lies outside the two corners. Only the upper corner is
    // capped at the maximum frequency.
    highPassSetting.frequency = std::min (Calculator::shiftBySemitones (f, w), EqSetting::maxFrequencyHz);
    lowPassSetting.frequency = Calculator::shiftBySemitones (f, -w);

    raise (notchSetting);
    raise (highPassSetting);
    raise (lowPassSetting);
}

void EqFilterAdvanced::updateNotchSettings()
{
    configureNotch();
    lowPassFilter.updateSettings (0.0f, lowPassSetting.frequency, -1.0f);
    highPassFilter.updateSettings (0.0f, highPassSetting.frequency, -1.0f);
    notchFilter.updateSettings (0.0f, notchSetting.frequency, -1.0f);
}

void EqFilterAdvanced::syncFlatTopDynamics()
{
    auto& c = flatTopCalculator;
    // takeDynamicChange consumes the band's dynamic-change flag. Without a change, the early
    // return compares the band's enable state and scaled range with what the lower shelf last
    // received.
    const bool dirty = setting.takeDynamicChange();

    const float range = std::clamp (setting.dynamicRange.load(), -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
    const float shelfRange = setting.gainScale * range;
    if (! dirty && setting.dynamicEnabled == c.lowerShelf.dynamicEnabled && shelfRange == c.lowerShelf.dynamicRange)
        return;

    // All four derived records take the unscaled range, are marked dynamic-dirty and lose their
    // last shown dynamic gain; the shelves' range is then replaced by the scaled one below.
    for (auto* r : { &c.firstBell, &c.secondBell, &c.upperShelf, &c.lowerShelf })
    {
        r->dynamicEnabled = setting.dynamicEnabled;
        r->dynamicRange = range;
        r->dynamicDirty = true;
        r->currentDynamicGainDb = 0.0f;
        raise (*r);
    }

    // The shelves' records carry the band's gain already scaled (and a gain scale of 1), while the
    // gain buffer carries the scaled range: their tables must reach as far (up to 72 dB from a scaled
    // gain beyond the bound; the filters bound the sum).
    c.upperShelf.dynamicRange = shelfRange;
    c.lowerShelf.dynamicRange = shelfRange;
}

void EqFilterAdvanced::clearFlatTopDynamicGains() noexcept
{
    auto& c = flatTopCalculator;
    // Zeroes the shown dynamic gain of all four derived records; processBlock and
    // addSteadySections call this on every flat-top pass.
    for (auto* r : { &c.firstBell, &c.secondBell, &c.upperShelf, &c.lowerShelf })
        r->currentDynamicGainDb = 0.0f;
}

void EqFilterAdvanced::enterConstruction (Construction next)
{
    // When the construction is unchanged nothing restarts, so calling this every block costs only
    // the comparison.
    if (next == active)
        return;

    // The filters of the construction left behind hold a stale state and design: they start clear,
    // and the new construction designs itself from the band now.
    active = next;
    restart();
    raise (setting);
}

//==============================================================================
void EqFilterAdvanced::processBuffer (float* left, float* right, int n)
{
    // A null right channel selects the mono instantiation, in which the stereo-only fused cascade
    // path is compiled out.
    if (right != nullptr)
        processBlock<true> (left, right, n);
    else
        processBlock<false> (left, nullptr, n);
}

void EqFilterAdvanced::processBuffer (float* samples, int n)
{
    processBlock<false> (samples, nullptr, n);
}

void EqFilterAdvanced::fadeBandPass (float* left, float* right, int n)
{
    // Between two designs the corners' interpolated coefficients don't meet at the centre as either
    // design does, and a narrow band-pass holds much energy that a wider one releases at once: a
    // glide of the coefficients bursts (7 dB on a Q jump from 10 to 1). Instead the old design runs
    // on while a fresh pair runs the new one from clear states, and the output crossfades between
    // them across the block; at its end the fresh pair's sections take over.
    const float previousGain = bandPassGain;
    // Copies of the running corner records, taken before configureBandPass overwrites them with
    // the new design.
    const EqSetting runningHighPass (highPassSetting), runningLowPass (lowPassSetting);
    configureBandPass();
    fadeHighPassSetting = highPassSetting;
    fadeLowPassSetting = lowPassSetting;
    // The fresh pair starts from clear states, so the new design carries none of the old filter
    // memory.
    fadeHighPassFilter.restart();
    fadeLowPassFilter.restart();

    // The running pair keeps its design (and section count) for this block.
    highPassSetting = runningHighPass;
    lowPassSetting = runningLowPass;
    // The restored records hold the design that is already running, so they must not be left
    // flagged as changed.
    highPassSetting.changed = false;
    lowPassSetting.changed = false;

    const int last = n - 1;
    // t rises linearly from 0 at the first sample to exactly 1 at the last. For example, n = 5
    // gives steps of 0.25, and n = 1 gives t = 1 at once through the equality test below.
    const float step = last > 0 ? 1.0f / (float) last : 0.0f;
    float newLeft[bandPassFadeChunk], newRight[bandPassFadeChunk];
    for (int start = 0; start < n; start += bandPassFadeChunk)
    {
        const int m = std::min (bandPassFadeChunk, n - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        for (int i = 0; i < m; ++i)
        {
            // Each path gets its own level correction: the new path uses the new bandPassGain, and
            // the running path uses the gain it had before configureBandPass.
            newLeft[i] = l[i] * bandPassGain;
            l[i] *= previousGain;
        }
        if (r != nullptr)
            for (int i = 0; i < m; ++i)
            {
                newRight[i] = r[i] * bandPassGain;
                r[i] *= previousGain;
            }

        // The running pair filters the block in place while the fresh pair filters the scratch
        // copies. Both work chunk by chunk, so the stack scratch stays at 64 samples.
        lowPassFilter.processBufferSub (l, r, m, 1.0f);
        highPassFilter.processBufferSub (l, r, m, 1.0f);
        fadeLowPassFilter.processBufferSub (newLeft, r != nullptr ? newRight : nullptr, m, 1.0f);
        fadeHighPassFilter.processBufferSub (newLeft, r != nullptr ? newRight : nullptr, m, 1.0f);

        for (int i = 0; i < m; ++i)
        {
            const float t = start + i == last ? 1.0f : (float) (start + i) * step;
            l[i] += t * (newLeft[i] - l[i]);
            if (r != nullptr)
                r[i] += t * (newRight[i] - r[i]);
        }
    }

    // After the last chunk the output is entirely the new design, so the fresh pair's sections and
    // records replace the running ones.
    lowPassFilter.takeOver (fadeLowPassFilter);
    highPassFilter.takeOver (fadeHighPassFilter);
    highPassSetting = fadeHighPassSetting;
    lowPassSetting = fadeLowPassSetting;
}

template <bool stereo>
void EqFilterAdvanced::processBlock (float* left, float* right, int n)
{
    // Disabled or off bands and empty blocks leave the audio unchanged and do not switch
    // construction.
    if (! setting.enabled || ! setting.on || n <= 0)
        return;

    enterConstruction (constructionFor (setting));
    auto& c = flatTopCalculator;

    switch (active)
    {
        case Construction::slopedBandPass:
        {
            // The change flag is taken once here; a changed band is then either crossfaded or
            // redesigned in place.
            const bool changed = setting.changed.exchange (false);
            // If the low-pass would glide its coefficients on a change, the crossfade in
            // fadeBandPass is used instead of the glide.
            if (changed && lowPassFilter.glidesOnChange())
            {
                fadeBandPass (left, right, n);
                break;
            }

            if (changed)
                configureBandPass();

            for (int i = 0; i < n; ++i)
                left[i] *= bandPassGain;
            if constexpr (stereo)
                for (int i = 0; i < n; ++i)
                    right[i] *= bandPassGain;

            // Unchanged, the two cascades run as one (the level detectors' band-pass, every block).
            if (stereo && lowPassFilter.hasFixedCoefficients() && highPassFilter.hasFixedCoefficients()
                && lowPassFilter.stateLeak == highPassFilter.stateLeak)
            {
                // The fixed sections of both cascades go into one list, up to maxSections each,
                // and run in a single pass over both channels.
                StereoSectionChain::Section* both[2 * Filter::maxSections];
                int count = lowPassFilter.takeFixedSections (both);
                count += highPassFilter.takeFixedSections (both + count);
                StereoSectionChain::run (both, count, lowPassFilter.stateLeak, left, right, n);
                break;
            }

            lowPassFilter.processBufferSub (left, right, n, 1.0f);
            highPassFilter.processBufferSub (left, right, n, 1.0f);
            break;
        }

        case Construction::flatTopBell:
        {
            syncFlatTopDynamics();
            const float g = setting.gainScale * setting.gain;
            const bool changed = setting.changed.exchange (false);
            clearFlatTopDynamicGains();

            // A redesign also follows when the upper shelf filter reports updated settings, not
            // only when the band itself changed.
            const bool recompute = changed || c.upperShelfFilter.settingsUpdated;
            // Whether the bells run is decided once for this block and stored in
            // correctionBellsRan, so processFrozen repeats the same filters.
            const bool withBells = flatTopRunsCorrectionBells();
            if (recompute)
            {
                Calculator::updateShelfFilterForBellOctaveSettings (g, setting, c.upperShelf, c.lowerShelf);
                if (withBells)
                    c.updateBell (g, setting, c.lowerShelf, c.firstBell, c.secondBell);

                // The plateau's dynamic offsets add to the scaled gain itself, which may pass the band
                // bound at a gain scale above 1: the shelf filters bound the sum, and their static
                // design the gain alone, as before.
                c.lowerShelf.gain = g;
                c.upperShelf.gain = -g;
            }

            // The upper shelf cuts by the gain the lower one adds, so its dynamic offset is mirrored.
            c.upperShelfFilter.processBufferSub (left, right, n, -1.0f);
            c.lowerShelfFilter.processBufferSub (left, right, n, 1.0f);

            correctionBellsRan = withBells;
            if (! withBells)
                break;

            c.firstBellFilter.processBufferSub (left, right, n, 1.0f);
            c.secondBellFilter.processBufferSub (left, right, n, 1.0f);
            break;
        }

        case Construction::slopedNotch:
        {
            if (setting.changed.exchange (false))
                configureNotch();

            runNotch (left, stereo ? right : nullptr, n, false);
            break;
        }

        case Construction::plain:
            mainFilter.processBufferSub (left, right, n, 1.0f);
            break;
    }
}

void EqFilterAdvanced::runNotch (float* left, float* right, int n, bool frozen) noexcept
{
    // When frozen is set, each filter runs processFrozen; otherwise it runs the normal block path
    // with a factor of 1.
    const auto run = [frozen] (Filter& f, float* l, float* r, int m) {
        if (frozen)
            f.processFrozen (l, r, m);
        else
            f.processBufferSub (l, r, m, 1.0f);
    };

    // The low-pass runs in place and the high-pass on a copy; their sum enters the notch.
    float copyLeft[notchChunk], copyRight[notchChunk];
    for (int start = 0; start < n; start += notchChunk)
    {
        const int m = std::min (notchChunk, n - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        // The copy is taken before the low-pass runs in place, so the high-pass branch sees the
        // unfiltered input.
        std::copy (l, l + m, copyLeft);
        if (r != nullptr)
            std::copy (r, r + m, copyRight);

        run (lowPassFilter, l, r, m);
        run (highPassFilter, copyLeft, r != nullptr ? copyRight : nullptr, m);

        for (int i = 0; i < m; ++i)
            l[i] += copyLeft[i];
        if (r != nullptr)
            for (int i = 0; i < m; ++i)
                r[i] += copyRight[i];

        // The notch runs on each chunk's sum only after both branches of that chunk have run.
        run (notchFilter, l, r, m);
    }
}

void EqFilterAdvanced::processFrozen (float* left, float* right, int n) noexcept
{
    auto& c = flatTopCalculator;

    // Repeats the construction entered by the last block without switching it or taking change
    // flags; the bells run only if the last flat-top pass ran them.
    switch (active)
    {
        case Construction::slopedBandPass:
            // The level correction is applied before the corners, as in processBlock.
            for (int i = 0; i < n; ++i)
                left[i] *= bandPassGain;
            if (right != nullptr)
                for (int i = 0; i < n; ++i)
                    right[i] *= bandPassGain;
            lowPassFilter.processFrozen (left, right, n);
            highPassFilter.processFrozen (left, right, n);
            break;

        case Construction::flatTopBell:
            c.upperShelfFilter.processFrozen (left, right, n);
            c.lowerShelfFilter.processFrozen (left, right, n);
            if (correctionBellsRan)
            {
                c.firstBellFilter.processFrozen (left, right, n);
                c.secondBellFilter.processFrozen (left, right, n);
            }
            break;

        case Construction::slopedNotch:
            runNotch (left, right, n, true);
            break;

        case Construction::plain:
            mainFilter.processFrozen (left, right, n);
            break;
    }
}

template <typename Self, typename FilterPointer>
int EqFilterAdvanced::steadyFilters (Self& self, FilterPointer* used) noexcept
{
    // Returns how many filters were written to used, or -1 when any needed filter is not steady;
    // the sloped constructions never report steady filters. Self is a template parameter so that
    // const and non-const callers share this logic.
    switch (self.active)
    {
        case Construction::plain:
            used[0] = &self.mainFilter;
            return self.mainFilter.isSteady() ? 1 : -1;

        case Construction::flatTopBell:
        {
            // A change or a per-sample glide redesigns the plateau first.
            auto& c = self.flatTopCalculator;
            if (self.setting.changed.load() || c.upperShelfFilter.settingsUpdated)
                return -1;
            FilterPointer all[] = { &c.upperShelfFilter, &c.lowerShelfFilter, &c.firstBellFilter, &c.secondBellFilter };
            // The plateau needs two filters without the correction bells and four with them, so
            // used must hold at least four entries.
            const int numFilters = self.flatTopRunsCorrectionBells() ? 4 : 2;
            for (int i = 0; i < numFilters; ++i)
            {
                if (! all[i]->isSteady())
                    return -1;
                used[i] = all[i];
            }
            return numFilters;
        }

        case Construction::slopedBandPass:
        case Construction::slopedNotch:
            break;
    }
    return -1;
}

bool EqFilterAdvanced::addSteadySections (StereoSectionChain& chain) noexcept
{
    if (! setting.enabled || ! setting.on)
        return false;

    // Everything up to the filters' own blocks is what processBlock does first; it is idempotent, so
    // the usual block may still follow when the band turns out not to be steady.
    enterConstruction (constructionFor (setting));
    // The dynamics are synced first, as in processBlock, so the steadiness test sees the current
    // ranges.
    if (active == Construction::flatTopBell)
        syncFlatTopDynamics();

    Filter* filters[4];
    const int numFilters = steadyFilters (*this, filters);
    if (numFilters < 0)
        return false;
    int numSections = 0;
    for (int i = 0; i < numFilters; ++i)
        numSections += filters[i]->getNumSections();
    // When the chain lacks room nothing has been added yet, and the band can still run through the
    // usual block.
    if (! chain.hasRoomFor (numSections))
        return false;

    if (active == Construction::flatTopBell)
    {
        clearFlatTopDynamicGains();
        // Records whether the bells were added, so processFrozen matches what the chain runs.
        correctionBellsRan = numFilters == 4;
    }
    for (int i = 0; i < numFilters; ++i)
        filters[i]->addSteadySections (chain);
    return true;
}

int EqFilterAdvanced::findSteadySections (const StereoSectionChain::Section** out) const noexcept
{
    // Unlike addSteadySections, this changes no state. A band with dynamics on, or whose
    // construction differs from the one entered, gives -1.
    if (! setting.enabled || ! setting.on || setting.dynamicEnabled || constructionFor (setting) != active)
        return -1;

    const Filter* used[4];
    const int numFilters = steadyFilters (*this, used);
    int numSections = numFilters < 0 ? -1 : 0;
    for (int i = 0; i < numFilters; ++i)
        numSections += out != nullptr ? used[i]->getSections (out + numSections) : used[i]->getNumSections();
    return numSections;
}

//==============================================================================
void EqFilterAdvanced::process (float& left, float& right)
{
    if (! setting.enabled || ! setting.on)
        return;

    enterConstruction (constructionFor (setting));
    auto& c = flatTopCalculator;

    switch (active)
    {
        case Construction::slopedBandPass:
        {
            if (setting.changed.exchange (false))
                configureBandPass();
            // The per-sample path copies the band's current dynamic gain into both corner records
            // before filtering.
            lowPassSetting.currentDynamicGainDb = setting.currentDynamicGainDb;
            highPassSetting.currentDynamicGainDb = setting.currentDynamicGainDb;
            lowPassFilter.process (left, right);
            highPassFilter.process (left, right);
            // Here the level correction follows the corners, while the block paths apply it first;
            // for linear filters the order does not change the result.
            left *= bandPassGain;
            right *= bandPassGain;
            break;
        }

        case Construction::slopedNotch:
        {
            if (setting.changed.exchange (false))
                configureNotch();
            // The high-pass branch works on copies so the low-pass can run in place, as in
            // runNotch.
            float highLeft = left, highRight = right;
            lowPassFilter.process (left, right);
            highPassFilter.process (highLeft, highRight);
            left += highLeft;
            right += highRight;
            notchFilter.process (left, right);
            break;
        }

        case Construction::flatTopBell:
        {
            // Per sample, the gain glides through gainSmoother, and the current dynamic gain is
            // added to the smoothed gain before the shelves are designed.
            const bool moved = c.gainSmoother.glideTowards (setting.gainScale * setting.gain);
            const float total = c.gainSmoother.current + setting.currentDynamicGainDb;
            const bool changed = setting.changed.exchange (false);
            // With dynamics on, the shelves are redesigned on every sample, since the dynamic gain
            // may change from one sample to the next.
            const bool recompute = moved || changed || setting.dynamicEnabled || c.upperShelfFilter.settingsUpdated;
            if (recompute)
                Calculator::updateShelfFilterForBellOctaveSettings (total, setting, c.upperShelf, c.lowerShelf);
            clearFlatTopDynamicGains();

            c.upperShelfFilter.process (left, right);
            c.lowerShelfFilter.process (left, right);
            if (recompute)
                c.updateBell (total, setting, c.lowerShelf, c.firstBell, c.secondBell);
            c.firstBellFilter.process (left, right);
            c.secondBellFilter.process (left, right);
            break;
        }

        case Construction::plain:
            mainFilter.process (left, right);
            break;
    }
}

void EqFilterAdvanced::process (float& sample)
{
    float right = 0.0f;
    process (sample, right);
}

//==============================================================================
void EqFilterAdvanced::updateSettingsDirectViewEq (float gainDb)
{
    // Designs every filter of the construction at once from gainDb, without consulting change
    // flags; each flat-top filter gets its derived record's gain times that record's gain scale.
    auto& c = flatTopCalculator;

    switch (constructionFor (setting))
    {
        case Construction::slopedBandPass:
            updateBandBandpassSettings();
            break;

        case Construction::slopedNotch:
            updateNotchSettings();
            break;

        case Construction::flatTopBell:
            Calculator::updateShelfFilterForBellOctaveSettings (gainDb, setting, c.upperShelf, c.lowerShelf);
            c.upperShelfFilter.updateSettings (c.upperShelf.gain * c.upperShelf.gainScale, c.upperShelf.frequency, -1.0f);
            c.lowerShelfFilter.updateSettings (c.lowerShelf.gain * c.lowerShelf.gainScale, c.lowerShelf.frequency, -1.0f);
            c.updateBell (gainDb, setting, c.lowerShelf, c.firstBell, c.secondBell);
            c.firstBellFilter.updateSettings (c.firstBell.gain * c.firstBell.gainScale, c.firstBell.frequency, -1.0f);
            c.secondBellFilter.updateSettings (c.secondBell.gain * c.secondBell.gainScale, c.secondBell.frequency, -1.0f);
            break;

        case Construction::plain:
            mainFilter.updateSettings (gainDb, setting.frequency, -1.0f);
            break;
    }
}

float EqFilterAdvanced::getMagnitudeInDecibel (float hz) const
{
    const auto& c = flatTopCalculator;

    // The construction is derived from the record here rather than read from active, so the curve
    // follows a new type before any block has run.
    switch (constructionFor (setting))
    {
        case Construction::slopedBandPass:
            // The sloped band-pass response is the product of the two corners' complex responses,
            // scaled by bandPassGain.
            return displayDb (lowPassFilter.calcMagnitudeWithCurrentSettingsComplex (hz) * highPassFilter.calcMagnitudeWithCurrentSettingsComplex (hz)
                              * (double) bandPassGain);

        case Construction::slopedNotch:
        {
            // The two notch branches are summed as complex values before the magnitude is taken,
            // so their phases matter. The floor of 1e-6 limits the branch sum to about -120 dB,
            // and the notch's own dB is then added.
            const double sum = std::abs (lowPassFilter.calcMagnitudeWithCurrentSettingsComplex (hz) + highPassFilter.calcMagnitudeWithCurrentSettingsComplex (hz));
            return 6.0f * std::log2 ((float) std::max (sum, 0.000001)) + notchFilter.getMagnitudeInDecibel (hz);
        }

        case Construction::flatTopBell:
            // The flat-top response is the product of all four filters' complex responses.
            return displayDb (c.upperShelfFilter.calcMagnitudeWithCurrentSettingsComplex (hz) * c.lowerShelfFilter.calcMagnitudeWithCurrentSettingsComplex (hz)
                              * c.firstBellFilter.calcMagnitudeWithCurrentSettingsComplex (hz)
                              * c.secondBellFilter.calcMagnitudeWithCurrentSettingsComplex (hz));

        case Construction::plain:
            break;
    }
    // The plain construction and any unlisted one fall back to the main filter's response.
    return mainFilter.getMagnitudeInDecibel (hz);
}
