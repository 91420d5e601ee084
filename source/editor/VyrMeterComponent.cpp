#include "VyrMeterComponent.h"

#include "VyrLookAndFeelBase.h"

#include <cmath>

namespace
{
constexpr float readoutMinimumBarHeight = 60.0f;
constexpr int readoutMinimumWidth = 31;
} // namespace

VyrMeterComponent::VyrMeterComponent()
{
    setOpaque (true);
}

VyrMeterComponent::~VyrMeterComponent() = default;

//==============================================================================
float VyrMeterComponent::barHeight (float value, float height) noexcept
{
    return height * (1.0f + 0.02f * juce::jmax (10.0f * std::log10 (value + 1.0e-12f), -50.0f));
}

juce::String VyrMeterComponent::loudnessText (float left, float right)
{
    // BS.1770 momentary loudness with both channel weights 1.
    const auto loudness = juce::jmax (20.0f * std::log10 (std::sqrt (left + 1.0e-12f + right)) - 0.691f, -50.0f);
    return "LUFS-M  " + juce::String (loudness, 1) + " dB";
}

//==============================================================================
void VyrMeterComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // Opaque whatever the theme's alpha: nothing behind the meter is painted.
    g.fillAll (backgroundColour.interpolatedWith (textColour, 0.1f).withAlpha (1.0f));

    const auto barColour = juce::Colour (0xff23825a).interpolatedWith (textColour, 0.2f);
    const auto bar = [&] (float value, float x, float barWidth) {
        const auto h = barHeight (value, height);
        g.fillRect (juce::Rectangle<float> (x, height - h, barWidth, h));
    };

    g.setColour (barColour);

    if (midSideMode)
    {
        const auto third = width * 0.33333334f;
        bar (midSideLevels[0], 0.0f, third);
        bar (midSideLevels[1], third, third);
        bar (midSideLevels[2], width * 0.6666667f, third);
    }
    else
    {
        const auto half = width / 2.0f;
        bar (outputPeakLeft, 0.0f, half);
        bar (outputPeakRight, half, half);
        g.setColour (barColour.brighter (0.1f));
        bar (loudnessLeft, 0.0f, half);
        bar (loudnessRight, half, half);
    }

    if (barHeight (loudnessLeft, height) > readoutMinimumBarHeight && barHeight (loudnessRight, height) > readoutMinimumBarHeight
        && getWidth() >= readoutMinimumWidth)
    {
        // The text runs upwards from 10 pixels above the bottom edge, centred across the meter.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation (10.0f, 0.0f).rotated (-1.57079f).translated (0.0f, height));
        // On a backing of the theme background, in the theme text colour: over the bars a dark text
        // vanished, and the theme pair reads at 4.5:1 or better in every scheme.
        const auto font = VyrLookAndFeelBase::getFont (width * 0.5f - 1.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName);
        const auto text = loudnessText (loudnessLeft, loudnessRight);
        const auto textLength = juce::jmin ((float) getHeight(), font.getStringWidthFloat (text) + 4.0f);
        g.setColour (backgroundColour.withAlpha (1.0f));
        g.fillRect (juce::Rectangle<float> (-2.0f, 0.0f, textLength, width).reduced (0.0f, 1.0f));
        g.setColour (textColour.withAlpha (1.0f));
        g.setFont (font);
        g.drawFittedText (text, 0, 0, getHeight(), getWidth(), juce::Justification::centredLeft, 1);
    }
}
