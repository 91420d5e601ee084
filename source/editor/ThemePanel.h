#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rounded panel and hover overlay that the theme-coloured buttons and combo boxes share, drawn in
    the theme background and text colours. Message thread only.
*/
struct ThemePanel
{
    /** Corner size of the panel and of the hover overlay. */
    static constexpr float cornerSize = 4.0f;

    /** The theme background and text colours as a component resolves them. */
    struct Colours
    {
        juce::Colour background, text;
    };

    [[nodiscard]] static Colours coloursOf (const juce::Component&);

    /** A rounded panel one pixel inside a w x h area, filled in background and outlined halfway
        between text and background. */
    static void paint (juce::Graphics&, float w, float h, juce::Colour background, juce::Colour text);

    /** The faint overlay of a control under the pointer; fully transparent when not shown. */
    [[nodiscard]] static juce::Colour hoverOverlay (juce::Colour text, bool shown);

    /** Fills a w x h area with hoverOverlay. */
    static void paintHoverOverlay (juce::Graphics&, float w, float h, juce::Colour text, bool shown);
};
