#include "EqFilterSimple.h"

#include "EqCalculationUtility.h"
#include "EqSvfGainLUT.h"
#include "FusedSectionStep.h"
#include "PlainSectionStep.h"
#include "SimdTargets.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"
#include "core/EqSetting.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <emmintrin.h>
#include <iterator>
#include <type_traits>

namespace
{
/** Both channels of a section in one SSE2 register: the same operations as one channel at a time,
    so the results are bit-identical to the scalar kernel step. */
struct StereoChannels
{
    using Lanes = __m128d;

    float* left;
    float* right;

    [[nodiscard]] StereoChannels from (int i) const noexcept { return { left + i, right + i }; }
    [[nodiscard]] Lanes load (int i) const noexcept { return Lanes { (double) left[i], (double) right[i] }; }

    void store (int i, Lanes x) const noexcept
    {
        left[i] = (float) x[0];
        right[i] = (float) x[1];
    }

    template <typename Kernel>
    static void loadState (const Kernel& kernel, Lanes& s1, Lanes& s2) noexcept
    {
        s1 = _mm_load_pd (kernel.ic1eq);
        s2 = _mm_load_pd (kernel.ic2eq);
    }

    template <typename Kernel>
    static void storeState (Kernel& kernel, Lanes s1, Lanes s2) noexcept
    {
        _mm_store_pd (kernel.ic1eq, s1);
        _mm_store_pd (kernel.ic2eq, s2);
    }
};

/** Channel 0 only. */
struct MonoChannels
{
    using Lanes = double;

    float* samples;

    [[nodiscard]] MonoChannels from (int i) const noexcept { return { samples + i }; }
    [[nodiscard]] Lanes load (int i) const noexcept { return (double) samples[i]; }
    void store (int i, Lanes x) const noexcept { samples[i] = (float) x; }

    template <typename Kernel>
    static void loadState (const Kernel& kernel, Lanes& s1, Lanes& s2) noexcept
    {
        s1 = kernel.ic1eq[0];
        s2 = kernel.ic2eq[0];
    }

    template <typename Kernel>
    static void storeState (Kernel& kernel, Lanes s1, Lanes s2) noexcept
    {
        kernel.ic1eq[0] = s1;
        kernel.ic2eq[0] = s2;
    }
};

constexpr double stateLeakFactor = StereoSectionChain::leakFactor;

/** The coefficients a section runs on while its design holds. */
template <typename Kernel>
StereoSectionChain::SampleCoefficients coefficientsInUse (const Kernel& s) noexcept
{
    return { s.a1, s.a2, s.a3, s.m0, s.m1, s.m2 };
}

int slopeRow (int dbOctave) noexcept
{
    return dbOctave >= 1 && dbOctave <= 5 ? dbOctave : 0;
}
} // namespace

//==============================================================================
template <typename Kernel>
EqFilterSimple<Kernel>::EqFilterSimple (EqSetting& s)
    : setting (s)
{
}

template <typename Kernel>
void EqFilterSimple<Kernel>::setGainTable (int section, std::unique_ptr<IEqSvfGainLUT> table)
{
    assert (section >= 0 && section < maxSections);
    gainTables[(size_t) section] = std::move (table);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::setSampleRate (float fs)
{
    assert (fs > 0.0f);
    sampleRate = fs;

    for (auto* smoother : { &frequencySmoother, &gainSmoother, &qSmoother })
        smoother->setSampleRate (fs);

    for (auto& section : sections)
    {
        section.sampleRate = fs;
        section.invSampleRate = 1.0f / fs;
        section.update (section.frequency, section.q, section.type);
    }

    fadeStep = (1.0f / fs) * 100.0f;
    glideSamples = std::max (1, (int) std::ceil (glideSeconds * fs));
    glidePosition = glideLength = 0;
    samplesAtRest = glideSamples;
    staticGlidePosition = staticGlideLength = 0;
    dynamicSounded = false;
    blockDesigned = false;
    setting.changed.exchange (true);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::setGainBuffer (float* buffer)
{
    gainBuffer = buffer;

    // Only the dynamic block path reads the tables, and only with a gain buffer.
    if (buffer == nullptr)
        return;

    EqSvfGainLUT<Kernel>* first = nullptr;
    for (int j = 0; j < maxSections; ++j)
    {
        if (gainTables[(size_t) j] != nullptr)
            continue;
        auto table = std::make_unique<EqSvfGainLUT<Kernel>> (gainTableRows (j));
        if (first != nullptr)
            table->designTogetherWith (*first);
        else
            first = table.get();
        gainTables[(size_t) j] = std::move (table);
    }
}

template <typename Kernel>
int EqFilterSimple<Kernel>::gainTableRows (int section) const noexcept
{
    // The fewest sections a cascade with this one has; each carries at most maximalGainDb / n dB of
    // either sign (0.5 dB a row, one row more for the rounding of the bounds).
    int fewest = maxSections;
    for (int slope = 0; slope <= 5; ++slope)
        if (stagesForDbOctave (slope) > section)
        {
            fewest = stagesForDbOctave (slope);
            break;
        }
    const double span = 2.0 * (double) maximalGainDb / (double) fewest;
    return std::min ((int) std::ceil (2.0 * span) + 2, EqSvfGainLUT<Kernel>::maxRows);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::reset()
{
    frequencySmoother.snapTo (setting.frequency);
    gainSmoother.snapTo (setting.gain * setting.gainScale);
    qSmoother.snapTo (setting.q);
    clearSectionStates();
    // The design stays: what sounds now is what the next change glides from.
}

template <typename Kernel>
void EqFilterSimple<Kernel>::restart()
{
    reset();
    glidePosition = glideLength = 0;
    samplesAtRest = glideSamples;
    staticGlidePosition = staticGlideLength = 0;
    dynamicSounded = false;
    blockDesigned = false;
}

template <typename Kernel>
void EqFilterSimple<Kernel>::takeOver (const EqFilterSimple& other) noexcept
{
    sections = other.sections;
    std::copy (std::begin (other.qValues), std::end (other.qValues), std::begin (qValues));
    soundingSections = other.soundingSections;
    blockDesigned = other.blockDesigned;
    std::copy (std::begin (other.glideFrom), std::end (other.glideFrom), std::begin (glideFrom));
    std::copy (std::begin (other.glideTo), std::end (other.glideTo), std::begin (glideTo));
    glideSections = other.glideSections;
    glideTargetSections = other.glideTargetSections;
    glideLength = other.glideLength;
    glidePosition = other.glidePosition;
    glideShaped = other.glideShaped;
    samplesAtRest = other.samplesAtRest;
    soundingQ = other.soundingQ;
    glideFromQ = other.glideFromQ;
    glideToQ = other.glideToQ;
    resonanceExponent = other.resonanceExponent;
}

template <typename Kernel>
void EqFilterSimple<Kernel>::clearSectionStates() noexcept
{
    for (int j = 0; j < maxSections; ++j)
        sections[(size_t) j].resetState();
}

//==============================================================================
template <typename Kernel>
void EqFilterSimple<Kernel>::calculateQValuesForSetting (const EqSetting& record, float* out, float q)
{
    float bandQ = q;
    const bool isShelf = record.type == EqSetting::LowShelf || record.type == EqSetting::HighShelf || record.type == EqSetting::Tilt;
    if (isShelf && q > 0.70710677f)
        bandQ = 0.0823223293f * q + 0.648896098f; // shelves get steep but never ring: about 3.94 at Q 40

    const int n = stagesForDbOctave (record.dbOctave);
    const int row = slopeRow (record.dbOctave);
    std::fill (out, out + maxSections, 0.0f);

    if (record.type == EqSetting::Bell || record.type == EqSetting::Notch)
    {
        std::fill (out, out + n, bandQ);
    }
    else if (record.useCrossoverQ)
    {
        std::copy (qValuesCrossoverFilter[row], qValuesCrossoverFilter[row] + n, out);
    }
    else if (n == 1)
    {
        out[0] = bandQ;
    }
    else
    {
        // Butterworth cascade; the band's Q only reshapes the most resonant (last) section, so the
        // corner keeps its Butterworth shape at Q 0.7071 and peaks or softens around it otherwise.
        std::copy (qValuesCascadeButterworth[row], qValuesCascadeButterworth[row] + n, out);
        const float d = out[n - 1];
        out[n - 1] = 1.41421354f * bandQ > 1.0f ? d * (1.0f + (bandQ - 0.707106769f) * (1.01799583f / d - 0.0254498962f))
                                                : d * (0.1f + 1.2727921f * bandQ);
    }
}

template <typename Kernel>
void EqFilterSimple<Kernel>::updateSettings (float gainDb, float frequency, float q)
{
    const int n = stagesForDbOctave (setting.dbOctave);
    if (! (q >= 0.025f))
        q = setting.q;

    calculateQValuesForSetting (setting, qValues, q);

    const float sectionGainDb = gainDb / (float) n;
    const float A = fastPow2 (0.0830466151f * sectionGainDb);
    const float rootA = fastPow2 (0.5f * fastLog2 (A));
    const FLT_TYPE shape = shapeForBandType (setting.type);

    // One kernel designs every section: the design keeps what its gain and frequency give while
    // they hold, and the sections share both.
    auto& designer = sections[maxSections];
    designer.amplitude = A;
    designer.amplitudeRoot = rootA;
    designer.gainDb = sectionGainDb;
    for (int j = 0; j < n; ++j)
    {
        designer.update (frequency, qValues[j], shape);
        adoptDesign (sections[(size_t) j], designer);
    }
}

template <typename Kernel>
void EqFilterSimple<Kernel>::adoptDesign (Kernel& section, const Kernel& designer) noexcept
{
    const Kernel sounding = section;
    section = designer;
    std::copy (std::begin (sounding.ic1eq), std::end (sounding.ic1eq), std::begin (section.ic1eq));
    std::copy (std::begin (sounding.ic2eq), std::end (sounding.ic2eq), std::begin (section.ic2eq));
}

template <typename Kernel>
void EqFilterSimple<Kernel>::updateSettingsDirectViewEq (float gainDb)
{
    updateSettings (gainDb, setting.frequency, setting.q);
}

//==============================================================================
template <typename Kernel>
void EqFilterSimple<Kernel>::smoothAndUpdateFilter()
{
    const bool changed = setting.changed.exchange (false);
    const float gainTarget = setting.gain * setting.gainScale;

    bool moved = false;
    float gainDb = gainTarget;
    if (! fixedGain)
    {
        moved = gainSmoother.glideTowards (gainTarget);
        gainDb = gainSmoother.current + setting.currentDynamicGainDb;
    }
    // The band-gain bound holds for fixed gains too: gainScale reaches 2.
    gainDb = std::clamp (gainDb, -maximalGainDb, maximalGainDb);

    const bool frequencyMoved = frequencySmoother.glideTowards (setting.frequency);
    const bool qMoved = qSmoother.glideTowards (setting.q);
    moved = moved || frequencyMoved || qMoved;

    if (moved)
    {
        settingsUpdated = true;
        updateSettings (gainDb, frequencySmoother.current, qSmoother.current);
    }
    else
    {
        settingsUpdated = setting.dynamicEnabled;
        if (changed || setting.dynamicEnabled)
            updateSettings (gainDb, frequencySmoother.current, qSmoother.current);
    }

    if (! initialised)
    {
        reset();
        initialised = true;
        return;
    }

    if (setting.dbOctave != lastDbOctave || setting.type != lastType || setting.mode != lastMode)
    {
        lastDbOctave = setting.dbOctave;
        lastType = setting.type;
        lastMode = setting.mode;
        gainSmoother.snapTo (0.0f); // the new shape glides up from 0 dB and fades in
        fadeGain = 0.0f;
        clearSectionStates();
    }
}

template <typename Kernel>
bool EqFilterSimple<Kernel>::soloBypasses() const noexcept
{
    return setting.solo && (setting.type == EqSetting::LowPass || setting.type == EqSetting::HighPass || setting.type == EqSetting::Notch);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::process (float& left, float& right)
{
    if (! setting.on || ! setting.enabled)
    {
        initialised = false;
        return;
    }

    smoothAndUpdateFilter();

    fadeGain = std::min (fadeGain + fadeStep, 1.0f);
    float x[2] = { left * fadeGain, right * fadeGain };
    // A block of one sample: the sections' arithmetic of the block path.
    runSections (getNumSections(), StereoChannels { &x[0], &x[1] }, 1, [this] (int j, int) { return coefficientsInUse (sections[(size_t) j]); });

    if (soloBypasses())
        return;

    left = x[0];
    right = x[1];
}

template <typename Kernel>
void EqFilterSimple<Kernel>::process (float& sample)
{
    if (! setting.on || ! setting.enabled)
    {
        initialised = false;
        return;
    }

    smoothAndUpdateFilter();

    fadeGain = std::min (fadeGain + fadeStep, 1.0f);
    float x = sample * fadeGain;
    runSections (getNumSections(), MonoChannels { &x }, 1, [this] (int j, int) { return coefficientsInUse (sections[(size_t) j]); });

    if (soloBypasses())
        return;

    sample = x;
}

//==============================================================================
template <typename Kernel>
void EqFilterSimple<Kernel>::processBuffer (float* left, float* right, int n)
{
    processBufferSub (left, right, n, 1.0f);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::processBuffer (float* samples, int n)
{
    processBufferSub (samples, nullptr, n, 1.0f);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::processBufferSub (float* left, float* right, int n, float gainBufferScale)
{
    if (right != nullptr)
        processBlock (StereoChannels { left, right }, n, gainBufferScale);
    else
        processBlock (MonoChannels { left }, n, gainBufferScale);
}

namespace
{
using Ring = StereoSectionChain::CoefficientRing;

// A fill of the dynamic rings covers half a ring at most, and one table lookup block serves it.
static_assert (GainTableBlock::maxLength == StereoSectionChain::ringLength / 2);

/** EqFilterSimple::coefficientsFor on n table entries into the ring from index at, eight per step:
    the same operations in the same order. */
VYR_AVX512 void coefficientsForBlock (const GainTableBlock& e, Ring& ring, int at, int n) noexcept
{
    const __m512d one = _mm512_set1_pd (1.0);
    for (int i = 0; i < n; i += 8)
    {
        const __mmask8 valid = simd::firstLanes (n - i);
        const __m512d g = _mm512_maskz_loadu_pd (valid, e.g + i);
        const __m512d k = _mm512_maskz_loadu_pd (valid, e.k + i);
        const __m512d a1 = _mm512_div_pd (one, _mm512_add_pd (_mm512_mul_pd (_mm512_add_pd (g, k), g), one));
        const __m512d a2 = _mm512_mul_pd (a1, g);
        _mm512_mask_storeu_pd (ring.a1 + at + i, valid, a1);
        _mm512_mask_storeu_pd (ring.a2 + at + i, valid, a2);
        _mm512_mask_storeu_pd (ring.a3 + at + i, valid, _mm512_mul_pd (a2, g));
        _mm512_mask_storeu_pd (ring.m0 + at + i, valid, _mm512_maskz_loadu_pd (valid, e.m0 + i));
        _mm512_mask_storeu_pd (ring.m1 + at + i, valid, _mm512_maskz_loadu_pd (valid, e.m1 + i));
        _mm512_mask_storeu_pd (ring.m2 + at + i, valid, _mm512_maskz_loadu_pd (valid, e.m2 + i));
    }
}
} // namespace

template <typename Kernel>
void EqFilterSimple<Kernel>::fillDynamicCoefficients (void* context, int start, int count) noexcept
{
    auto& d = *static_cast<DynamicCoefficients*> (context);
    const float* offsets = d.offsets + d.spanStart + start;

    // A gliding static gain moves every offset by its distance from where it is going.
    float moved[GainTableBlock::maxLength];
    if (d.glideStart >= 0)
    {
        const int position = d.glideStart + d.spanStart + start;
        for (int i = 0; i < count; ++i)
            moved[i] = offsets[i] + (d.filter.staticGlideDbAt (position + i + 1, d.staticDb) - d.staticDb) / d.bufferFactor;
        offsets = moved;
    }

    // A piece starts on a half ring, so its samples are consecutive in the ring.
    assert (count <= GainTableBlock::maxLength && start % GainTableBlock::maxLength == 0);
    const int at = start % StereoSectionChain::ringLength;

    GainTableBlock entries;
    for (int j = 0; j < d.numSections; ++j)
    {
        if (d.rowOf[j] != j)
            continue;

        Ring& ring = d.rings[j];
        d.filter.gainTables[(size_t) j]->sampleBlock (d.sectionGainDb, offsets, d.bufferFactor, entries, count);
        if (simd::hasAvx512)
        {
            coefficientsForBlock (entries, ring, at, count);
        }
        else
        {
            for (int i = 0; i < count; ++i)
                ring.set (at + i, coefficientsFor ({ entries.g[i], entries.k[i], entries.m0[i], entries.m1[i], entries.m2[i] }));
        }
    }
}

template <typename Kernel>
void EqFilterSimple<Kernel>::storeTableDesigns (float sectionGainDb, float offsetDb, int numSections, const int* rowOf) noexcept
{
    for (int j = 0; j < numSections; ++j)
    {
        auto& section = sections[(size_t) j];
        if (rowOf[j] != j)
        {
            store (section, designOf (sections[(size_t) rowOf[j]]));
            continue;
        }
        const GainTableEntry e = gainTables[(size_t) j]->sample (sectionGainDb, offsetDb);
        store (section, { e.g, e.k, e.m0, e.m1, e.m2 });
    }
}

template <typename Kernel>
int EqFilterSimple<Kernel>::getNumSections() const noexcept
{
    return stagesForDbOctave (setting.dbOctave);
}

template <typename Kernel>
bool EqFilterSimple<Kernel>::hasFixedCoefficients() const noexcept
{
    // The conditions under which processBlock takes its last branch.
    return setting.enabled && setting.on && ! setting.changed.load() && ! isGliding() && ! (setting.dynamicEnabled && gainBuffer != nullptr);
}

template <typename Kernel>
void EqFilterSimple<Kernel>::processFrozen (float* left, float* right, int n) noexcept
{
    // A filter that never ran a block never sounded: there is nothing to fade out.
    if (! blockDesigned || n <= 0)
        return;

    // Mid-glide the sections hold the design reached, which is what sounded last.
    if (right != nullptr)
        runFixed (soundingSections, StereoChannels { left, right }, n);
    else
        runFixed (soundingSections, MonoChannels { left }, n);
}

template <typename Kernel>
int EqFilterSimple<Kernel>::takeFixedSections (StereoSectionChain::Section** out) noexcept
{
    assert (hasFixedCoefficients());
    setting.takeDynamicChange(); // as processBlock: the dynamics' details are taken as read
    samplesAtRest = glideSamples; // a whole block on one design: the band has come to rest
    const int numSections = getNumSections();
    for (int j = 0; j < numSections; ++j)
        out[j] = &sections[(size_t) j];
    return numSections;
}

template <typename Kernel>
int EqFilterSimple<Kernel>::getSections (const StereoSectionChain::Section** out) const noexcept
{
    const int numSections = getNumSections();
    for (int j = 0; j < numSections; ++j)
        out[j] = &sections[(size_t) j];
    return numSections;
}

template <typename Kernel>
void EqFilterSimple<Kernel>::addSteadySections (StereoSectionChain& chain) noexcept
{
    assert (isSteady() && chain.hasRoomFor (getNumSections()));
    StereoSectionChain::Section* taken[maxSections];
    const int numSections = takeFixedSections (taken);
    for (int j = 0; j < numSections; ++j)
        chain.add (*taken[j]);
}

template <typename Kernel>
typename EqFilterSimple<Kernel>::Coefficients EqFilterSimple<Kernel>::coefficientsFor (const Design& d) noexcept
{
    const double a1 = 1.0 / ((d.g + d.k) * d.g + 1.0);
    const double a2 = a1 * d.g;
    return { a1, a2, a2 * d.g, d.m0, d.m1, d.m2 };
}

template <typename Kernel>
typename EqFilterSimple<Kernel>::Design EqFilterSimple<Kernel>::designOf (const Kernel& kernel) noexcept
{
    return { (double) kernel.g, (double) kernel.k, kernel.m0, kernel.m1, kernel.m2 };
}

template <typename Kernel>
typename EqFilterSimple<Kernel>::Design EqFilterSimple<Kernel>::passThrough (const Design& d) noexcept
{
    return { d.g, d.k, 1.0, 0.0, 0.0 };
}

template <typename Kernel>
void EqFilterSimple<Kernel>::store (Kernel& kernel, const Design& d) noexcept
{
    const Coefficients c = coefficientsFor (d);
    kernel.g = (float) d.g;
    kernel.k = (float) d.k;
    kernel.a1 = c.a1;
    kernel.a2 = c.a2;
    kernel.a3 = c.a3;
    kernel.m0 = c.m0;
    kernel.m1 = c.m1;
    kernel.m2 = c.m2;
}

template <typename Kernel>
template <typename Channels>
void EqFilterSimple<Kernel>::processBlock (Channels channels, int n, float gainBufferScale) noexcept
{
    if (! setting.enabled || ! setting.on || n <= 0)
        return;

    const bool changed = setting.changed.exchange (false);
    const bool dynamicDirty = setting.takeDynamicChange();

    const EqSetting snapshot (setting); // one consistent setting for the whole block
    const int numSections = stagesForDbOctave (snapshot.dbOctave);
    calculateQValuesForSetting (snapshot, qValues, snapshot.q);

    // Every band gain, static or dynamic, stays within +-36 dB whatever the gain scale (0..2):
    // each of the sections carries at most 36 / numSections dB. The bound applies to the sum of the
    // scaled gain and the dynamic offset: the static design takes the bounded scaled gain, a table
    // lookup adds the offset to the scaled gain itself and the table's ends bound the sum.
    const float perSection = 1.0f / (float) numSections;
    const float sectionLimit = maximalGainDb * perSection;
    const float scaledSectionGainDb = snapshot.gain * perSection * snapshot.gainScale;
    const float sectionGainDb = std::clamp (scaledSectionGainDb, -sectionLimit, sectionLimit);
    const float A = fastPow2 (0.0830466151f * sectionGainDb);
    const float rootA = fastPow2 (0.5f * fastLog2 (A));
    const float bufferFactor = perSection * gainBufferScale;
    const FLT_TYPE shape = shapeForBandType (snapshot.type);

    // Sections that join the cascade start clear; after a change they fade in from a pass-through of
    // their own frequency, and sections that leave it fade out to one, so a change of slope glides too.
    const bool glide = changed && blockDesigned;
    const int previousSections = blockDesigned ? soundingSections : numSections;
    for (int j = previousSections; j < numSections; ++j)
        sections[(size_t) j].resetState();

    // With the dynamics on, every sample's coefficients come from the gain tables (created with the
    // gain buffer): a ramp's target design would go unused.
    bool dynamic = snapshot.dynamicEnabled && gainBuffer != nullptr;
    for (int j = 0; dynamic && j < numSections; ++j)
        dynamic = gainTables[(size_t) j] != nullptr;

    Design start[maxSections], target[maxSections];
    for (int j = 0; j < numSections; ++j)
    {
        auto& section = sections[(size_t) j];
        start[j] = designOf (section);
        target[j] = start[j];

        if (changed && dynamic)
        {
            gainTables[(size_t) j]->clear();
        }
        else if (changed)
        {
            auto& designer = sections[maxSections];
            designer.amplitude = A;
            designer.amplitudeRoot = rootA;
            designer.gainDb = sectionGainDb;
            designer.update (snapshot.frequency, qValues[j], shape);
            target[j] = designOf (designer);
            if (! glide)
                start[j] = target[j]; // nothing sounded yet: no ramp from the construction-time design
            else if (j >= previousSections)
                start[j] = passThrough (target[j]);
            if (gainTables[(size_t) j] != nullptr)
                gainTables[(size_t) j]->clear();
        }
    }

    const int rampedSections = glide ? std::max (numSections, previousSections) : numSections;
    for (int j = numSections; j < rampedSections; ++j)
    {
        start[j] = designOf (sections[(size_t) j]);
        target[j] = passThrough (start[j]);
    }
    soundingSections = numSections;

    if (changed && ! dynamic)
    {
        // A first design lands at once: its ramp over this block runs on it alone. A glide takes
        // glideSeconds whatever the block: a longer block runs the rest on the new design. A glide
        // from rest leaves it along an S curve; one that takes over from a glide under way, or
        // from one that has only just ended (automation, block after block, whose blocks may be
        // as long as a glide), goes straight, so that the band moves on at about the pace it had
        // instead of stopping at every block.
        glideShaped = glide && ! isGliding() && samplesAtRest >= glideSamples;
        std::copy (start, start + rampedSections, glideFrom);
        std::copy (target, target + rampedSections, glideTo);

        // A bell's states ring at its centre in proportion to its Q: a glide to another Q scales
        // them with it as it goes, rather than releasing the excess of a narrower resonance into
        // a wider one (a +12 dB bell rose by 7 dB at its centre on a glide from Q 4 to 0.7) or
        // building up a narrower one only as fast as it rings, which leaves a dip at its centre. Its
        // damping moves with the gain as well, which glides as it always did: only the share of the
        // damping's change that the Q makes scales the states.
        glideFromQ = glide && soundingQ > 0.0f ? soundingQ : qValues[0];
        glideToQ = qValues[0];
        resonanceExponent = 0.0;
        if (glide && rampedSections == 1 && shape == Bell && glideToQ != glideFromQ && target[0].k != start[0].k)
            resonanceExponent = std::clamp (std::log ((double) glideFromQ / (double) glideToQ) / std::log (target[0].k / start[0].k), 0.0, 1.0);
        glideSections = rampedSections;
        glideTargetSections = numSections;
        glideLength = glide ? glideSamples : n;
        glidePosition = 0;
    }
    else if (dynamic)
    {
        glidePosition = glideLength = 0; // the gain tables design every sample from here on
    }

    // A dynamic band's static gain glides under its dynamic offsets, from where it sounds, in the
    // terms of the tables' rows (known once they are built).
    const bool glideMayStart = changed && dynamic && dynamicSounded;
    if (changed)
    {
        staticGlideShaped = ! isStaticGliding(); // as the designs' glide
        staticGlidePosition = staticGlideLength = 0;
        staticGlideFromDb = soundingStaticDb;
    }
    const bool dynamicBefore = dynamicSounded;
    dynamicSounded = dynamic;

    if (isGliding())
        soundingSections = glideSections;

    for (int j = 0; dynamic && j < numSections; ++j)
    {
        auto* table = gainTables[(size_t) j].get();
        if (dynamicDirty || ! table->hasData())
        {
            const float span = snapshot.dynamicRange * bufferFactor * snapshot.gainScale;
            const float reach = std::clamp (span + scaledSectionGainDb, -sectionLimit, sectionLimit);
            float lo = std::min (sectionGainDb, reach), hi = std::max (sectionGainDb, reach);
            if (isStaticGliding() || glideMayStart)
            {
                // The glide's start and its dynamic reach are looked up too.
                const float from = std::clamp (staticGlideFromDb, -sectionLimit, sectionLimit);
                const float fromReach = std::clamp (staticGlideFromDb + span, -sectionLimit, sectionLimit);
                lo = std::min ({ lo, from, fromReach });
                hi = std::max ({ hi, from, fromReach });
            }
            if (dynamicBefore && tableRangeDb != snapshot.dynamicRange)
            {
                // The detector glides to a new range: until it arrives, the offsets reach as far as
                // the old one let them.
                const float oldReach = std::clamp (tableRangeDb * bufferFactor * snapshot.gainScale + scaledSectionGainDb, -sectionLimit, sectionLimit);
                lo = std::min (lo, oldReach);
                hi = std::max (hi, oldReach);
            }
            table->setSampleRate (sampleRate);
            table->buildTable (snapshot.frequency, qValues[j], shape, lo, hi);
        }
    }

    const float staticDb = dynamic ? gainTables[0]->staticSectionGainDb (scaledSectionGainDb) : scaledSectionGainDb;
    if (glideMayStart && staticGlideFromDb != staticDb)
        staticGlideLength = glideSamples;
    if (! dynamic || ! isStaticGliding())
        soundingStaticDb = staticDb;

    if (dynamic)
    {
        tableRangeDb = snapshot.dynamicRange;

        // Coefficients per sample, looked up a piece at a time ahead of the sections; sections whose
        // tables read the same rows get the same coefficients, so they share one lookup.
        int rowOf[maxSections];
        for (int j = 0; j < numSections; ++j)
        {
            rowOf[j] = j;
            for (int k = 0; k < j; ++k)
                if (&gainTables[(size_t) k]->rowSource() == &gainTables[(size_t) j]->rowSource())
                {
                    rowOf[j] = rowOf[k];
                    break;
                }
        }

        // 24 kB on the stack whatever the block length: the rings are refilled half by half.
        StereoSectionChain::CoefficientRing perSample[maxSections];
        DynamicCoefficients pieces { *this, scaledSectionGainDb, bufferFactor, numSections, 0, rowOf, perSample, gainBuffer };

        // While the static gain glides, every sample's coefficients move: the glide's samples run as
        // one span (a kernel started once, not once a piece), their offsets carrying the static
        // gain's distance from where it is going.
        int start = 0;
        if (isStaticGliding())
        {
            start = std::min (n, staticGlideLength - staticGlidePosition);
            pieces.glideStart = staticGlidePosition;
            pieces.staticDb = staticDb;
            runVaryingSpan (pieces, channels, start);
            staticGlidePosition += start;
            soundingStaticDb = staticGlideDbAt (staticGlidePosition, staticDb);
            pieces.glideStart = -1;
        }

        if (start < n)
        {
            pieces.offsets = gainBuffer + start;
            runDynamic (pieces, channels.from (start), n - start);
        }
        else
        {
            // The sections keep the last sample's design, as runDynamic leaves them.
            const float lastOffset = gainBuffer[n - 1] + (soundingStaticDb - staticDb) / bufferFactor;
            storeTableDesigns (scaledSectionGainDb, lastOffset * bufferFactor, numSections, rowOf);
        }
        blockDesigned = true;
    }
    else if (isGliding())
    {
        const int ramped = runGlide (channels, n);
        if (ramped < n)
            runFixed (soundingSections, channels.from (ramped), n - ramped);
        samplesAtRest = n - ramped;
        blockDesigned = true;
    }
    else
    {
        runFixed (numSections, channels, n);
        samplesAtRest = std::min (samplesAtRest, glideSamples) + n;
    }
}

template <typename Kernel>
float EqFilterSimple<Kernel>::staticGlideDbAt (int position, float staticDb) const noexcept
{
    const double p = (double) position / (double) staticGlideLength;
    const double t = staticGlideShaped ? p * p * (3.0 - 2.0 * p) : p;
    return (float) (staticGlideFromDb + t * (staticDb - staticGlideFromDb));
}

template <typename Kernel>
template <typename Channels>
int EqFilterSimple<Kernel>::runGlide (Channels channels, int n) noexcept
{
    const int count = std::min (n, glideLength - glidePosition);
    const int offset = glidePosition;
    const int last = glideLength - 1;
    const double step = last > 0 ? 1.0 / (double) last : 0.0;
    const bool shaped = glideShaped;
    const auto designAt = [&] (int j, int i) {
        // The glide's last sample (and a glide of one) uses exactly the new design. A glide between
        // two designs follows an S curve that leaves and reaches them flat: a linear one bends the
        // response's course sharply at both ends, which splatters.
        const double p = i == last ? 1.0 : (double) i * step;
        const double t = shaped ? p * p * (3.0 - 2.0 * p) : p;
        const double u = 1.0 - t;
        const Design& s = glideFrom[j];
        const Design& e = glideTo[j];
        return Design { u * s.g + t * e.g, u * s.k + t * e.k, u * s.m0 + t * e.m0, u * s.m1 + t * e.m1, u * s.m2 + t * e.m2 };
    };
    if (resonanceExponent > 0.0)
    {
        auto sectionDesignAt = [&] (int i) { return designAt (0, offset + i); };
        runCarryingResonance (channels, count, sectionDesignAt, offset > 0 ? designAt (0, offset - 1).k : glideFrom[0].k);
    }
    else
    {
        runSections (glideSections, channels, count, [&] (int j, int i) { return coefficientsFor (designAt (j, offset + i)); });
    }
    glidePosition += count;

    if (! isGliding())
    {
        for (int j = 0; j < glideSections; ++j)
            store (sections[(size_t) j], glideTo[j]);
        soundingSections = glideTargetSections;
        soundingQ = glideToQ;
    }
    else
    {
        // Mid-glide the sections hold the design reached: a further change glides on from it.
        for (int j = 0; j < glideSections; ++j)
            store (sections[(size_t) j], designAt (j, glidePosition - 1));
        const double p = (double) glidePosition / (double) glideLength;
        soundingQ = (float) (glideFromQ * std::pow ((double) glideToQ / (double) glideFromQ, shaped ? p * p * (3.0 - 2.0 * p) : p));
    }
    return count;
}

template <typename Kernel>
template <typename Channels>
void EqFilterSimple<Kernel>::runDynamic (DynamicCoefficients& pieces, Channels channels, int n) noexcept
{
    const float* offsets = pieces.offsets;

    // A dynamic gain often holds still for a while (below the threshold, or at the end of its
    // range): pieces whose gain holds one value run on that value's design like a steady filter,
    // which costs a fraction of coefficients that vary per sample.
    constexpr int piece = StereoSectionChain::ringLength / 2;
    const auto holdsOneGain = [offsets, n, piece] (int start) {
        const float* o = offsets + start;
        return std::all_of (o + 1, o + std::min (piece, n - start), [first = o[0]] (float x) { return x == first; });
    };

    bool endsHeld = false;
    for (int start = 0; start < n;)
    {
        const bool held = holdsOneGain (start);
        int end = std::min (start + piece, n);
        while (end < n && holdsOneGain (end) == held && (! held || offsets[end] == offsets[start]))
            end = std::min (end + piece, n);

        if (held)
        {
            storeTableDesigns (pieces.sectionGainDb, offsets[start] * pieces.bufferFactor, pieces.numSections, pieces.rowOf);
            runFixed (pieces.numSections, channels.from (start), end - start);
        }
        else
        {
            pieces.spanStart = start;
            runVaryingSpan (pieces, channels.from (start), end - start);
        }
        start = end;
        endsHeld = held;
    }

    // The sections keep the last sample's design (a held end runs on it already), so that the
    // design sounding last is the one a later change glides from.
    if (! endsHeld)
        storeTableDesigns (pieces.sectionGainDb, offsets[n - 1] * pieces.bufferFactor, pieces.numSections, pieces.rowOf);
}

template <typename Kernel>
template <typename Channels>
void EqFilterSimple<Kernel>::runFixed (int numSections, Channels channels, int n) noexcept
{
    if constexpr (std::is_same_v<Channels, StereoChannels>)
    {
        // The section chain's kernels do the same arithmetic, several sections at once.
        StereoSectionChain::Section* kernels[maxSections];
        for (int j = 0; j < numSections; ++j)
            kernels[j] = &sections[(size_t) j];
        StereoSectionChain::run (kernels, numSections, stateLeak, channels.left, channels.right, n);
    }
    else
    {
        Coefficients fixed[maxSections];
        for (int j = 0; j < numSections; ++j)
            fixed[j] = coefficientsInUse (sections[(size_t) j]);
        runSections (numSections, channels, n, [&fixed] (int j, int) { return fixed[j]; });
    }
}

template <typename Kernel>
template <typename Channels>
void EqFilterSimple<Kernel>::runVaryingSpan (DynamicCoefficients& pieces, Channels channels, int n) noexcept
{
    const int numSections = pieces.numSections;
    const int* rowOf = pieces.rowOf;

    // The paired runner has no state leak; only the level detectors leak, and they are never dynamic.
    if constexpr (std::is_same_v<Channels, StereoChannels>)
    {
        if (! stateLeak)
        {
            const StereoSectionChain::CoefficientRing* rows[maxSections];
            StereoSectionChain::Section* kernels[maxSections];
            for (int j = 0; j < numSections; ++j)
            {
                rows[j] = &pieces.rings[rowOf[j]];
                kernels[j] = &sections[(size_t) j];
            }
            StereoSectionChain::runVarying (kernels, rows, numSections, channels.left, channels.right, n, &fillDynamicCoefficients, &pieces);
            return;
        }
    }

    constexpr int piece = StereoSectionChain::ringLength / 2;
    for (int start = 0; start < n; start += piece)
    {
        const int m = std::min (piece, n - start);
        fillDynamicCoefficients (&pieces, start, m);
        runSections (numSections, channels.from (start), m, [&] (int j, int i) {
            return pieces.rings[rowOf[j]].at ((start + i) % StereoSectionChain::ringLength);
        });
    }
}

template <typename Kernel>
template <typename Channels, typename CoefficientsAt>
void EqFilterSimple<Kernel>::runSections (int numSections, Channels channels, int n, CoefficientsAt&& coefficientsAt) noexcept
{
    // A fixed count lets the compiler keep every section's state in registers across the block.
    switch (numSections)
    {
        case 2: run<Channels, 2> (channels, n, coefficientsAt); break;
        case 3: run<Channels, 3> (channels, n, coefficientsAt); break;
        case 4: run<Channels, 4> (channels, n, coefficientsAt); break;
        case 6: run<Channels, 6> (channels, n, coefficientsAt); break;
        case 8: run<Channels, 8> (channels, n, coefficientsAt); break;
        default: run<Channels, 1> (channels, n, coefficientsAt); break;
    }
}

template <typename Kernel>
template <typename Channels, typename DesignAt>
void EqFilterSimple<Kernel>::runCarryingResonance (Channels channels, int n, DesignAt& designAt, double dampingBefore) noexcept
{
    if (simd::hasFma)
        runCarryingResonanceFused (channels, n, designAt, dampingBefore);
    else
        runCarryingResonanceWith<PlainSectionStep> (channels, n, designAt, dampingBefore);
}

template <typename Kernel>
template <typename Channels, typename DesignAt>
VYR_FMA void EqFilterSimple<Kernel>::runCarryingResonanceFused (Channels channels, int n, DesignAt& designAt, double dampingBefore) noexcept
{
    runCarryingResonanceWith<FusedSectionStep> (channels, n, designAt, dampingBefore);
}

template <typename Kernel>
template <typename Step, typename Channels, typename DesignAt>
__attribute__ ((always_inline)) inline void EqFilterSimple<Kernel>::runCarryingResonanceWith (Channels channels, int n, DesignAt& designAt,
                                                                                                double dampingBefore) noexcept
{
    using Lanes = typename Channels::Lanes;
    Lanes s1, s2;
    Channels::loadState (sections[0], s1, s2);
    const double exponent = resonanceExponent;

    for (int i = 0; i < n; ++i)
    {
        // The damping moves by well under a percent a sample, where a power is its first-order
        // term: over a whole glide that strays from the exact power by far less than a percent.
        const Design d = designAt (i);
        const double scale = 1.0 + exponent * (dampingBefore / d.k - 1.0);
        s1 = s1 * scale;
        s2 = s2 * scale;
        const Coefficients c = coefficientsFor (d);
        channels.store (i, Step::step (channels.load (i), s1, s2, c.a1, c.a2, c.a3, c.m0, c.m1, c.m2));
        dampingBefore = d.k;
    }

    Channels::storeState (sections[0], s1, s2);
}

template <typename Kernel>
template <typename Channels, int numSections, typename CoefficientsAt>
void EqFilterSimple<Kernel>::run (Channels channels, int n, CoefficientsAt&& coefficientsAt) noexcept
{
    // The same arithmetic as the section chain's kernels, which run this filter's steady blocks.
    if (simd::hasFma)
        runFused<Channels, numSections> (channels, n, coefficientsAt);
    else
        runWith<PlainSectionStep, Channels, numSections> (channels, n, coefficientsAt);
}

template <typename Kernel>
template <typename Channels, int numSections, typename CoefficientsAt>
VYR_FMA void EqFilterSimple<Kernel>::runFused (Channels channels, int n, CoefficientsAt& coefficientsAt) noexcept
{
    runWith<FusedSectionStep, Channels, numSections> (channels, n, coefficientsAt);
}

template <typename Kernel>
template <typename Step, typename Channels, int numSections, typename CoefficientsAt>
__attribute__ ((always_inline)) inline void EqFilterSimple<Kernel>::runWith (Channels channels, int n, CoefficientsAt& coefficientsAt) noexcept
{
    using Lanes = typename Channels::Lanes;
    Lanes s1[numSections], s2[numSections];
    for (int j = 0; j < numSections; ++j)
        Channels::loadState (sections[(size_t) j], s1[j], s2[j]);

    // Sample-major order: the sections of one sample are independent of the previous sample's later
    // sections, so the recursions of the cascade overlap in the pipeline. The sections hand each other
    // doubles, as in the section chain; a sample is rounded to float where it leaves the filter.
    for (int i = 0; i < n; ++i)
    {
        Lanes x = channels.load (i);
        for (int j = 0; j < numSections; ++j)
        {
            const Coefficients c = coefficientsAt (j, i);
            x = Step::step (x, s1[j], s2[j], c.a1, c.a2, c.a3, c.m0, c.m1, c.m2);
        }
        channels.store (i, x);

        if (stateLeak)
            for (int j = 0; j < numSections; ++j)
            {
                s1[j] = s1[j] * stateLeakFactor;
                s2[j] = s2[j] * stateLeakFactor;
            }
    }

    for (int j = 0; j < numSections; ++j)
        Channels::storeState (sections[(size_t) j], s1[j], s2[j]);
}

//==============================================================================
template <typename Kernel>
std::complex<double> EqFilterSimple<Kernel>::calcMagnitudeWithCurrentSettingsComplex (float hz) const
{
    const double w = 2.0 * 3.141592653589793 * (double) hz * (double) sections[0].invSampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;

    std::complex<double> response (1.0, 0.0);
    const int n = stagesForDbOctave (setting.dbOctave);
    for (int j = 0; j < n; ++j)
    {
        const auto& s = sections[(size_t) j];
        const double g = s.a2 / s.a1;
        if (g == 0.0)
        {
            // A frozen section (0 Hz) passes m0 times its input: its states never move from zero.
            response *= s.m0;
            continue;
        }
        const double k = (1.0 / s.a1 - 1.0) / g - g;
        const double gg = g * g;
        const std::complex<double> onePlusZ = 1.0 + z1;
        const std::complex<double> numerator = s.m1 * g * (1.0 - z2) + s.m2 * gg * onePlusZ * onePlusZ;
        const std::complex<double> denominator = (1.0 + gg + g * k) + 2.0 * (gg - 1.0) * z1 + (1.0 + gg - g * k) * z2;
        response *= s.m0 + numerator / denominator;
    }
    return response;
}

template <typename Kernel>
float EqFilterSimple<Kernel>::getMagnitudeInDecibel (float hz) const
{
    // Floored so that the zero of a notch reads as a very low level rather than -infinity.
    const auto magnitude = (float) std::max (std::abs (calcMagnitudeWithCurrentSettingsComplex (hz)), 1.0e-30);
    return 6.0f * std::log2 (magnitude);
}

template class EqFilterSimple<StateVariableFilter>;
template class EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>>;
