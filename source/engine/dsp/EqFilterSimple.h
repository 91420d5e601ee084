#pragma once

#include "EqFilterBase.h"
#include "IEqSvfGainLUT.h"
#include "ParameterSmoother.h"
#include "StateVariableFilter.h"
#include "StateVariableFilterMultiChannelQuarl.h"
#include "StereoSectionChain.h"

#include <array>
#include <complex>
#include <memory>

class EqSetting;

/** One band record turned into a cascade of up to eight state-variable sections.

    The section count follows the record's slope index, the section Qs a Butterworth (or crossover)
    table, and a gain is split evenly over the sections. Two paths:
    - block path (processBuffer / processBufferSub): coefficients are redesigned once after a change
      and ramped over glideSeconds at any block size, across as many blocks as that takes (from
      rest along an S curve, straight on from a glide under way or just ended; a single bell
      section's states follow its Q); with the band's dynamics on, every sample takes its
      coefficients from the per-section gain tables.
    - per-sample path (process): frequency, gain and Q glide through ParameterSmoothers, with a 10 ms
      fade-in after a restart or a change of slope, type or channel mode.

    Audio thread only, apart from the constructor, setSampleRate and setGainBuffer (which allocates
    the gain tables).
    The record is written by other threads; changes are picked up through EqSetting::changed.
*/
template <typename Kernel>
class EqFilterSimple : public EqFilterBase
{
public:
    static constexpr int maxSections = 8;

    /** Time of the block path's glide after a change, whatever the host's block size. */
    static constexpr float glideSeconds = 512.0f / 48000.0f;

    /** Butterworth section Qs per slope index (orders 2, 4, 6, 8, 12, 16); unused columns are 0. */
    static constexpr float qValuesCascadeButterworth[6][maxSections] = {
        { 0.70710677f },
        { 0.54119611f, 1.306563f },
        { 0.51763809f, 0.70710677f, 1.9318517f },
        { 0.50979561f, 0.60134488f, 0.89997619f, 2.5629153f },
        { 0.50431448f, 0.54119611f, 0.63023621f, 0.82133985f, 1.306563f, 3.8306489f },
        { 0.50241929f, 0.52249861f, 0.566944f, 0.6468218f, 0.7881546f, 1.0606776f, 1.7224472f, 5.1011486f }
    };

    /** Section Qs of squared-Butterworth crossovers per slope index. */
    static constexpr float qValuesCrossoverFilter[6][maxSections] = {
        { 0.7071f },
        { 0.7071f, 0.7071f },
        { 0.518f, 0.707f, 1.932f },
        { 0.541f, 0.541f, 1.307f, 1.307f },
        { 0.518f, 0.707f, 1.932f, 0.518f, 0.707f, 1.932f },
        { 0.51f, 0.51f, 0.601f, 0.601f, 0.898f, 0.898f, 2.563f, 2.563f }
    };

    /** setting must outlive the filter. */
    explicit EqFilterSimple (EqSetting& setting);

    //==============================================================================
    void process (float& left, float& right) override;
    void process (float& sample) override;
    void processBuffer (float* left, float* right, int n) override;
    void processBuffer (float* samples, int n) override;
    /** A filter with a gain buffer may turn dynamic at any block, so it gets its gain tables here
        (those not installed with setGainTable); one without never reads them. Prepare time. */
    void setGainBuffer (float* buffer) override;
    /** Clears the section states and snaps the glides to the record; the coefficients stay, so the
        next change glides from what sounded last. */
    void reset() override;
    void setSampleRate (float fs) override;
    [[nodiscard]] float getMagnitudeInDecibel (float hz) const override;
    void updateSettingsDirectViewEq (float gainDb) override;

    //==============================================================================
    /** Block path; right == nullptr processes channel 0 only. gainBufferScale multiplies the dynamic
        offsets (1, or -1 for a mirrored shelf). */
    void processBufferSub (float* left, float* right, int n, float gainBufferScale);

    /** The block path as the filter sounded last, whatever its record says now: no change is taken
        up and no dynamic offset read. For a band that fades out after it was switched off; right ==
        nullptr processes channel 0 only. */
    void processFrozen (float* left, float* right, int n) noexcept;

    /** Whether the next block would run on the coefficients in use: no change to pick up, no glide
        under way, no dynamics. Such a stereo block may run in StereoSectionChain instead. */
    [[nodiscard]] bool hasFixedCoefficients() const noexcept;

    /** hasFixedCoefficients and no state leak: the block may join a StereoSectionChain. */
    [[nodiscard]] bool isSteady() const noexcept { return hasFixedCoefficients() && ! stateLeak; }

    /** For a filter with fixed coefficients: does the block's bookkeeping of processBufferSub and
        writes its sections, in order, to out (room for maxSections) instead of running them; returns
        their number. */
    int takeFixedSections (StereoSectionChain::Section** out) noexcept;

    /** The sections a block on fixed coefficients runs, in order, into out (room for maxSections);
        returns their number. Takes nothing: for copies that run the same design elsewhere. */
    int getSections (const StereoSectionChain::Section** out) const noexcept;

    /** For a steady filter (isSteady()): takeFixedSections into chain, which must have room. */
    void addSteadySections (StereoSectionChain& chain) noexcept;

    /** reset, and the next change lands at once instead of gliding: for a filter that starts
        sounding anew (a construction or an audition that begins). */
    void restart();

    /** Takes other's sections (coefficients and states) as its own: other ran this filter's design
        on the same signal and continues in its place. */
    void takeOver (const EqFilterSimple& other) noexcept;

    /** The next change of the block path glides from the coefficients in use (rather than landing
        at once, as after setSampleRate or restart). */
    [[nodiscard]] bool glidesOnChange() const noexcept { return blockDesigned; }

    /** Number of sections the record's slope gives. */
    [[nodiscard]] int getNumSections() const noexcept;

    /** Designs the active sections at once for a band gain in dB, a frequency in Hz and a Q (a Q below
        0.025 or NaN takes the record's). */
    void updateSettings (float gainDb, float frequency, float q);

    /** The Q of each section for record and a band Q; writes maxSections values (0 beyond the
        record's section count). */
    static void calculateQValuesForSetting (const EqSetting& record, float* out, float q);

    /** Complex response of the active sections at hz, from the coefficients in use. */
    [[nodiscard]] std::complex<double> calcMagnitudeWithCurrentSettingsComplex (float hz) const;

    /** One glide step of the per-sample path. */
    void smoothAndUpdateFilter();

    /** Installs the gain table of one section (0 .. 7), replacing the default one; construction time. */
    void setGainTable (int section, std::unique_ptr<IEqSvfGainLUT> table);

    //==============================================================================
    /** The last per-sample step moved a glide, or the band's dynamics are on. */
    bool settingsUpdated = false;
    /** Multiply every section state by 0.999 after each sample (the detectors' slow leak to zero). */
    bool stateLeak = false;
    /** The per-sample path applies gain x gainScale directly: no glide, no dynamic offset. */
    bool fixedGain = false;
    /** Bound of the cascade's total gain in dB. A band keeps the band-gain bound of 36 dB; the
        correction bells of a flat-top bell need more (they carry up to 2.2 x twice the band gain). */
    float maximalGainDb = 36.0f;

private:
    using Coefficients = StereoSectionChain::SampleCoefficients;

    struct Design
    {
        double g, k, m0, m1, m2;
    };

    /** What the dynamic block path's coefficient fill needs: the block's settings, which sections
        read which ring (sections sharing rows share one), and the rings. */
    struct DynamicCoefficients
    {
        EqFilterSimple& filter;
        float sectionGainDb, bufferFactor;
        int numSections;
        int spanStart; ///< the gain buffer's index of the varying run's first sample
        const int* rowOf;
        StereoSectionChain::CoefficientRing* rings;
        const float* offsets; ///< the run's dynamic offsets in dB, from its first sample
        /** The static glide's position before the run's first sample, whose offsets then carry the
            static gain's distance from staticDb; < 0 while it holds. */
        int glideStart = -1;
        float staticDb = 0.0f;
    };

    /** StereoSectionChain::FillRows for the dynamic block path: one gain-table lookup per sample and
        distinct table. */
    static void fillDynamicCoefficients (void* context, int start, int count) noexcept;

    /** Gives the sections the gain tables' designs at one dynamic offset; a section j whose table
        reads the rows of section rowOf[j] < j takes that section's design. */
    void storeTableDesigns (float sectionGainDb, float offsetDb, int numSections, const int* rowOf) noexcept;

    /** Rows section j's gain table needs: the section exists only in cascades of so many sections
        that its share of the gain bound spans few rows. */
    [[nodiscard]] int gainTableRows (int section) const noexcept;

    /** section takes designer's design (and what it was designed for); its state stays. */
    static void adoptDesign (Kernel& section, const Kernel& designer) noexcept;

    static Coefficients coefficientsFor (const Design& d) noexcept;
    static Design designOf (const Kernel& kernel) noexcept;
    /** d's frequency and damping with an output of the input alone. */
    static Design passThrough (const Design& d) noexcept;
    static void store (Kernel& kernel, const Design& d) noexcept;

    template <typename Channels, int numSections, typename CoefficientsAt>
    void run (Channels channels, int n, CoefficientsAt&& coefficientsAt) noexcept;

    /** run's loop on Step's kernel step. */
    template <typename Step, typename Channels, int numSections, typename CoefficientsAt>
    void runWith (Channels channels, int n, CoefficientsAt& coefficientsAt) noexcept;

    /** run on a processor with FMA: the multiply-adds fused as in StereoSectionChain's kernels. */
    template <typename Channels, int numSections, typename CoefficientsAt>
    void runFused (Channels channels, int n, CoefficientsAt& coefficientsAt) noexcept;

    template <typename Channels, typename CoefficientsAt>
    void runSections (int numSections, Channels channels, int n, CoefficientsAt&& coefficientsAt) noexcept;

    /** Section 0 alone on n samples of designAt (i)'s designs, its states scaled before each sample
        by the share resonanceExponent of its damping's fall from dampingBefore (the design before
        the first sample's k) on. */
    template <typename Channels, typename DesignAt>
    void runCarryingResonance (Channels channels, int n, DesignAt& designAt, double dampingBefore) noexcept;

    template <typename Step, typename Channels, typename DesignAt>
    void runCarryingResonanceWith (Channels channels, int n, DesignAt& designAt, double dampingBefore) noexcept;

    template <typename Channels, typename DesignAt>
    void runCarryingResonanceFused (Channels channels, int n, DesignAt& designAt, double dampingBefore) noexcept;

    template <typename Channels>
    void processBlock (Channels channels, int n, float gainBufferScale) noexcept;

    /** n samples of a dynamic block on pieces.offsets, which the run takes as its gains. */
    template <typename Channels>
    void runDynamic (DynamicCoefficients& pieces, Channels channels, int n) noexcept;

    /** n samples on the sections' own coefficients. */
    template <typename Channels>
    void runFixed (int numSections, Channels channels, int n) noexcept;

    /** n samples of a dynamic block from pieces.spanStart on, coefficients per sample from the gain tables. */
    template <typename Channels>
    void runVaryingSpan (DynamicCoefficients& pieces, Channels channels, int n) noexcept;

    void clearSectionStates() noexcept;
    [[nodiscard]] bool soloBypasses() const noexcept;

    /** The static section gain in dB the static glide reaches at position (1 .. staticGlideLength) on
        its way to staticDb. */
    [[nodiscard]] float staticGlideDbAt (int position, float staticDb) const noexcept;

    /** A dynamic band's static gain is still gliding. */
    [[nodiscard]] bool isStaticGliding() const noexcept { return staticGlidePosition < staticGlideLength; }

    /** A change is still gliding: the next block continues its ramp. */
    [[nodiscard]] bool isGliding() const noexcept { return glidePosition < glideLength; }

    /** The block path's ramp: the first n samples of what is left of the glide, after which the
        sections hold the design reached; returns how many samples it ran. */
    template <typename Channels>
    int runGlide (Channels channels, int n) noexcept;

    //==============================================================================
    EqSetting& setting;
    ParameterSmoother frequencySmoother { 0.1f };
    ParameterSmoother gainSmoother { 0.001f };
    ParameterSmoother qSmoother { 0.001f };
    std::array<Kernel, maxSections + 1> sections {}; ///< 0..7 the cascade, 8 designs block-path targets
    bool initialised = false;
    bool blockDesigned = false; ///< the block path has designed since the last restart / rate change
    int soundingSections = 0;   ///< sections the block path ran last (valid once blockDesigned)
    // The glide of the block path: from one design to another over glideLength samples; sections
    // that leave the cascade glide to a pass-through and run until it ends.
    Design glideFrom[maxSections] {}, glideTo[maxSections] {};
    int glideSections = 0;       ///< sections the glide runs
    int glideTargetSections = 0; ///< sections sounding once it ends
    int glideLength = 0;
    int glidePosition = 0;       ///< samples of the glide run so far; glideLength when none is under way
    int glideSamples = 1;        ///< glideSeconds at the current rate
    bool glideShaped = false;    ///< the glide follows an S curve (it started from rest)
    /** Samples run on a fixed design since the last glide ended (at least glideSamples once it
        rests): a change within less than that continues the band's motion rather than starting
        from rest. */
    int samplesAtRest = 1;
    // A single bell section that widens carries its resonance over: its states are what it rings
    // with, which grow with its Q, so the glide scales them as the damping rises.
    float soundingQ = 0.0f;          ///< section 0's Q as it sounds (interpolated mid-glide)
    float glideFromQ = 0.0f, glideToQ = 0.0f;
    double resonanceExponent = 0.0;  ///< per sample the states scale by (k before / k after) to this power; 0: not at all
    // With the dynamics on, the static section gain glides instead, over glideSamples.
    bool dynamicSounded = false;  ///< the last block ran the dynamic path
    float soundingStaticDb = 0.0f; ///< the static section gain in dB sounding last
    float staticGlideFromDb = 0.0f;
    int staticGlideLength = 0;
    int staticGlidePosition = 0;
    bool staticGlideShaped = false;
    float tableRangeDb = 0.0f;     ///< the dynamic range the gain tables were last built for
    int lastDbOctave = 0, lastType = 0, lastMode = 0;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f;
    float qValues[maxSections] = {};
    float sampleRate = 44100.0f;
    float* gainBuffer = nullptr; ///< dB offsets per sample; not owned
    std::array<std::unique_ptr<IEqSvfGainLUT>, maxSections> gainTables;
};

extern template class EqFilterSimple<StateVariableFilter>;
extern template class EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>>;
