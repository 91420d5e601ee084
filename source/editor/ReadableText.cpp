#include "ReadableText.h"

#include <cmath>

namespace
{
double luminance (juce::Colour c) noexcept
{
    const auto linear = [] (juce::uint8 value) {
        const auto s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** A little above the minimum: the painted text's antialiased core and the rounding of its colour
    to whole channel values must not take it below. */
constexpr double targetContrast = ReadableText::minimumContrast + 0.1;
} // namespace

double ReadableText::contrast (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour ReadableText::dimmed (juce::Colour colour, juce::Colour other, float amount) noexcept
{
    const auto moved = colour.interpolatedWith (other, amount);

    if (contrast (moved, other) >= targetContrast)
        return moved;

    if (contrast (colour, other) < targetContrast)
        return colour;

    // Contrast falls as the colour nears the other: bisect for the furthest step that keeps it.
    auto readable = 0.0f, unreadable = juce::jlimit (0.0f, 1.0f, amount);

    for (int step = 0; step < 16; ++step)
    {
        const auto middle = 0.5f * (readable + unreadable);
        (contrast (colour.interpolatedWith (other, middle), other) >= targetContrast ? readable : unreadable) = middle;
    }

    return colour.interpolatedWith (other, readable);
}
