#include "SectionReference.h"
#include "engine/dsp/StereoSectionChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Section = StereoSectionChain::Section;

/** Sections of mixed shapes (or bells only), corners and gains, with states from a burst of noise. */
std::vector<Section> makeSections (int count, std::minstd_rand& random, bool bellsOnly = false)
{
    const FLT_TYPE shapes[] = { Bell, LowShelf, HighPass, HighShelf, LowPass, Notch, BandPass, AllPass };
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<Section> sections ((size_t) count);
    for (int j = 0; j < count; ++j)
    {
        auto& s = sections[(size_t) j];
        s.sampleRate = 48000.0f;
        s.invSampleRate = 1.0f / 48000.0f;
        s.gainDb = 24.0f * unit (random) - 12.0f;
        s.amplitude = std::pow (10.0f, s.gainDb / 40.0f);
        s.amplitudeRoot = std::sqrt (s.amplitude);
        s.update (30.0f * std::pow (600.0f, unit (random)), 0.3f + 5.0f * unit (random), bellsOnly ? Bell : shapes[j % 8]);
        for (int c = 0; c < 2; ++c)
        {
            s.ic1eq[c] = unit (random) - 0.5;
            s.ic2eq[c] = unit (random) - 0.5;
        }
    }
    return sections;
}

void expectSameStates (const std::vector<Section>& a, const std::vector<Section>& b)
{
    for (size_t j = 0; j < a.size(); ++j)
    {
        EXPECT_EQ (0, std::memcmp (a[j].ic1eq, b[j].ic1eq, sizeof (a[j].ic1eq))) << "section " << j;
        EXPECT_EQ (0, std::memcmp (a[j].ic2eq, b[j].ic2eq, sizeof (a[j].ic2eq))) << "section " << j;
    }
}

struct Case
{
    int sections;
    int samples;
    bool bellsOnly = false; ///< the bells' own kernels
};

// Section counts around the pass size and the pairing (odd, even, one, more than one pass); block
// lengths shorter than the skew, around it, long, and longer than the chain's double scratch (several
// chunks, the last one short); chains of bells alone, whose passes of four to sixteen sections have
// kernels of their own with a longer skew.
constexpr Case cases[] = { { 1, 64 }, { 2, 1 }, { 3, 2 }, { 5, 7 }, { 7, 37 }, { 8, 8 }, { 9, 100 }, { 16, 512 }, { 16, 30 }, { 15, 23 }, { 8, 200 }, { 4, 77 }, { 19, 3 }, { 33, 129 },
                           { 5, 600 }, { 8, 1100 }, { 33, 1300 },
                           { 4, 5, true }, { 8, 13, true }, { 8, 15, true }, { 12, 64, true }, { 16, 512, true }, { 7, 9, true }, { 16, 1030, true } };
} // namespace

TEST (StereoSectionChainTest, CascadeIsBitIdenticalToTheSectionsOneByOne)
{
    for (const bool leak : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.sections << " sections, " << c.samples << " samples, leak " << leak << ", bells only " << c.bellsOnly);
            std::minstd_rand random ((unsigned) (c.sections * 1000 + c.samples));
            auto expected = makeSections (c.sections, random, c.bellsOnly);
            auto actual = expected;

            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> left ((size_t) c.samples), right ((size_t) c.samples);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = noise (random);
                right[i] = i % 5 == 0 ? -0.0f : noise (random);
            }
            auto expectedLeft = left, expectedRight = right;
            runOneByOne (expected, leak, expectedLeft, expectedRight);

            if (leak)
            {
                std::vector<Section*> pointers;
                for (auto& s : actual)
                    pointers.push_back (&s);
                StereoSectionChain::run (pointers.data(), c.sections, true, left.data(), right.data(), c.samples);
            }
            else
            {
                StereoSectionChain chain;
                for (auto& s : actual)
                    chain.add (s);
                chain.process (left.data(), right.data(), c.samples);
                EXPECT_TRUE (chain.isEmpty());
            }

            EXPECT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)));
            EXPECT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)));
            expectSameStates (actual, expected);
        }
}

namespace
{
/** Coefficient rings for runVarying: every sample's coefficients from a per-sample design. */
struct VaryingRows
{
    std::vector<std::vector<Section>> designs; ///< [section][sample]
    std::vector<StereoSectionChain::CoefficientRing> rings;
    int fills = 0;

    static void fill (void* context, int start, int count)
    {
        auto& self = *static_cast<VaryingRows*> (context);
        ++self.fills;
        for (size_t j = 0; j < self.rings.size(); ++j)
            for (int i = start; i < start + count; ++i)
            {
                const auto& d = self.designs[j][(size_t) i];
                self.rings[j].set (i % StereoSectionChain::ringLength, { d.a1, d.a2, d.a3, d.m0, d.m1, d.m2 });
            }
    }
};
} // namespace

// With shared rows every section reads one ring, as the sections of a bell cascade share one gain
// table; the kernels of four and eight sections read such a ring for a whole quad at once.
constexpr Case sharedRowCases[] = { { 8, 64 }, { 8, 13 }, { 8, 15 }, { 8, 1 }, { 8, 200 }, { 8, 1100 }, { 4, 3 }, { 4, 64 }, { 4, 77 }, { 5, 37 } };

TEST (StereoSectionChainTest, VaryingCoefficientsAreBitIdenticalToTheSectionsOneByOne)
{
    std::vector<std::pair<Case, bool>> runs;
    for (const auto& c : cases)
        if (c.sections <= 8)
            runs.push_back ({ c, false });
    runs.push_back ({ { 8, 64 }, false });
    for (const auto& c : sharedRowCases)
        runs.push_back ({ c, true });

    for (const auto& [c, sharedRows] : runs)
    {
        SCOPED_TRACE (testing::Message() << c.sections << " sections, " << c.samples << " samples, shared rows " << sharedRows);
        std::minstd_rand random ((unsigned) (c.sections * 77 + c.samples));
        auto expected = makeSections (c.sections, random);
        auto actual = expected;

        VaryingRows rows;
        const int numRings = sharedRows ? 1 : c.sections;
        rows.rings.resize ((size_t) numRings);
        for (int j = 0; j < numRings; ++j)
            rows.designs.push_back (makeSections (c.samples, random)); // a new design every sample

        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left ((size_t) c.samples), right ((size_t) c.samples);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (random);
            right[i] = noise (random);
        }

        // Section after section over doubles, rounded to float at the end.
        std::vector<double> x[2] = { { left.begin(), left.end() }, { right.begin(), right.end() } };
        for (int j = 0; j < c.sections; ++j)
            for (int i = 0; i < c.samples; ++i)
            {
                auto& s = expected[(size_t) j];
                const auto& d = rows.designs[sharedRows ? 0 : (size_t) j][(size_t) i];
                for (int ch = 0; ch < 2; ++ch)
                    x[ch][(size_t) i] = referenceStep (x[ch][(size_t) i], s.ic1eq[ch], s.ic2eq[ch], d.a1, d.a2, d.a3, d.m0, d.m1, d.m2);
            }
        const std::vector<float> expectedLeft (x[0].begin(), x[0].end()), expectedRight (x[1].begin(), x[1].end());

        std::vector<Section*> pointers;
        std::vector<const StereoSectionChain::CoefficientRing*> ringPointers;
        for (int j = 0; j < c.sections; ++j)
        {
            pointers.push_back (&actual[(size_t) j]);
            ringPointers.push_back (&rows.rings[sharedRows ? 0 : (size_t) j]);
        }
        StereoSectionChain::runVarying (pointers.data(), ringPointers.data(), c.sections, left.data(), right.data(), c.samples,
                                        &VaryingRows::fill, &rows);

        EXPECT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)));
        EXPECT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)));
        expectSameStates (actual, expected);
    }
}
