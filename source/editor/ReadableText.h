#pragma once

#include <juce_graphics/juce_graphics.h>

/** Text colours that stay readable: a dimmed text (an inactive side, a control out of use) is
    moved towards its background only as far as keeps the 4.5:1 contrast a text needs, so that it
    still reads in every colour scheme while it looks set back beside the full text colour.
*/
struct ReadableText
{
    /** The least contrast ratio a text keeps against its background (WCAG's for normal text). */
    static constexpr double minimumContrast = 4.5;

    /** Contrast ratio of two opaque colours, 1 .. 21, from their relative sRGB luminances. */
    [[nodiscard]] static double contrast (juce::Colour a, juce::Colour b) noexcept;

    /** colour interpolated towards other by amount (0 .. 1), or by less where its contrast with
        other would fall below minimumContrast; colour itself where even that is below it. A text
        dimmed against its background, or a background tinted towards its text. Opaque colours. */
    [[nodiscard]] static juce::Colour dimmed (juce::Colour colour, juce::Colour other, float amount) noexcept;
};
