/*
 * Checks VyrMeterComponent in three ways. Two static helpers are tested directly: barHeight maps a
 * level to a bar height, and loudnessText formats a loudness readout. The painted snapshot is also
 * checked in stereo and mid/side modes. Painting is tested by setting the public level fields,
 * resizing and comparing pixels against the expected background colour.
 */
#include "editor/VyrMeterComponent.h"

#include <gtest/gtest.h>

#include <cmath>

// The cases follow height * (1 + 0.2 * log10(value)), floored at 0. For example, 0.1 gives 400 *
// 0.8 = 320, and 1e-5 gives 1 - 1 = 0. A value of 0 also gives 0 instead of following log10 to
// minus infinity.
TEST (VyrMeterComponentTest, BarHeightsOnTheSharedScale)
{
    const struct { float value; float height; float bar; } cases[] = {
        { 1.0f, 400.0f, 400.0f },
        { 0.1f, 400.0f, 320.0f },
        { 0.0031622777f, 400.0f, 200.0f }, // -25 on the scale: half
        { 0.25f, 400.0f, 400.0f * (1.0f + 0.2f * std::log10 (0.25f)) },
        { 1.0e-5f, 400.0f, 0.0f },
        { 0.0f, 400.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_NEAR (VyrMeterComponent::barHeight (c.value, c.height), c.bar, 0.01f);
    }
}

// Silence in both channels reads "LUFS-M  -50.0 dB". Note the two spaces after "LUFS-M" in each
// expected string.
TEST (VyrMeterComponentTest, LoudnessReadOut)
{
    const struct { float left, right; const char* text; } cases[] = {
        { 0.25f, 0.25f, "LUFS-M  -3.7 dB" },
        { 0.5f, 0.5f, "LUFS-M  -0.7 dB" },
        { 0.0f, 0.0f, "LUFS-M  -50.0 dB" },
        { 1.0e-3f, 0.0f, "LUFS-M  -30.7 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (VyrMeterComponent::loudnessText (c.left, c.right), c.text);
    }
}

namespace
{
// Resizes before taking the snapshot, so the bars are laid out for the new size.
juce::Image paintMeter (VyrMeterComponent& meter, int width, int height)
{
    meter.setSize (width, height);
    return meter.createComponentSnapshot (meter.getLocalBounds());
}

// The comparison is exact, so any blending at the sampled pixel counts as not background.
bool isBackground (const juce::Image& image, int x, int y, juce::Colour background)
{
    return image.getPixelAt (x, y).getARGB() == background.getARGB();
}
} // namespace

TEST (VyrMeterComponentTest, StereoBarsAndMidSideBars)
{
    VyrMeterComponent meter;
    meter.backgroundColour = juce::Colour (0x00222222); // alpha 0: still painted opaque
    meter.textColour = juce::Colour (0xffcccccc);
    // The painted background is the background colour blended 10% toward the text colour and
    // forced fully opaque.
    const auto background = meter.backgroundColour.interpolatedWith (meter.textColour, 0.1f).withAlpha (1.0f);

    // Left peak 1 fills its half; right peak 0.1 reaches 0.8 of the height.
    meter.outputPeakLeft = 1.0f;
    // A right peak of 0.1 gives a 320 px bar whose top is at y = 80 in the right half (x = 30). So
    // y = 78 stays background and y = 82 is bar.
    meter.outputPeakRight = 0.1f;
    auto image = paintMeter (meter, 40, 400);
    EXPECT_FALSE (isBackground (image, 10, 2, background));
    EXPECT_TRUE (isBackground (image, 30, 78, background));
    EXPECT_FALSE (isBackground (image, 30, 82, background));

    // Mid/side: three thirds, the middle one empty.
    meter.midSideMode = true;
    meter.midSideLevels[0] = 1.0f;
    meter.midSideLevels[1] = 0.0f;
    meter.midSideLevels[2] = 1.0f;
    // At 60 px wide, the thirds are 20 px each, and x = 10, 30 and 50 fall in the first, middle
    // and last third. The middle level is 0, so only its pixel stays background.
    image = paintMeter (meter, 60, 400);
    EXPECT_FALSE (isBackground (image, 10, 200, background));
    EXPECT_TRUE (isBackground (image, 30, 200, background));
    EXPECT_FALSE (isBackground (image, 50, 200, background));
    // The meter reports opaque even though the background colour's alpha is 0.
    EXPECT_TRUE (meter.isOpaque());
}
