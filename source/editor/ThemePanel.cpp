/*
 * Draws the shared theme panel and hover overlay in the theme background and text colours, which a
 * component resolves through the look and feel's colour ids.
 */
#include "ThemePanel.h"

#include "IVyrLookAndFeel.h"

ThemePanel::Colours ThemePanel::coloursOf (const juce::Component& component)
{
    return { component.findColour (IVyrLookAndFeel::themeBackgroundColourId), component.findColour (IVyrLookAndFeel::themeTextColourId) };
}

void ThemePanel::paint (juce::Graphics& g, float w, float h, juce::Colour background, juce::Colour text)
{
    // The panel is inset by one pixel so its half-pixel outline stays inside the area; jmax keeps
    // the sizes at zero for areas under 2 pixels.
    const juce::Rectangle<float> panel { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) };
    g.setColour (background);
    g.fillRoundedRectangle (panel, cornerSize);
    g.setColour (text.interpolatedWith (background, 0.5f));
    g.drawRoundedRectangle (panel, cornerSize, 0.5f);
}

juce::Colour ThemePanel::hoverOverlay (juce::Colour text, bool shown)
{
    return shown ? text.brighter (0.1f).withAlpha ((juce::uint8) 0x33) : juce::Colours::transparentBlack;
}

void ThemePanel::paintHoverOverlay (juce::Graphics& g, float w, float h, juce::Colour text, bool shown)
{
    g.setColour (hoverOverlay (text, shown));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
}
