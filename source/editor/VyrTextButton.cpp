#include "VyrTextButton.h"

#include "IVyrLookAndFeel.h"
#include "ReadableText.h"
#include "VyrLookAndFeelBase.h"

VyrTextButton::VyrTextButton (const juce::String& text, bool isMomentary, bool isAbMode)
    : MomentaryButton (text, isMomentary),
      abMode (isAbMode)
{
    setTriggeredOnMouseDown (true);
    setSize (600, 400);
}

//==============================================================================
float VyrTextButton::textPointHeight (int height) noexcept
{
    return height > 20 ? 20.0f : 0.75f * (float) height;
}

void VyrTextButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto on = getToggleState();

    g.setColour (juce::Colour (0x66121212));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), 2.0f);

    const auto text = findColour (IVyrLookAndFeel::buttonTextColourId);
    auto face = findColour (IVyrLookAndFeel::buttonBackgroundColourId).interpolatedWith (text, 0.2f);

    // The A/B switch has no "off": both sides are states, so its face never lights up.
    if (on && ! abMode)
        face = face.brighter (0.4f);

    g.setColour (face);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 4), 2.0f);

    g.setFont (VyrLookAndFeelBase::getFont (textPointHeight (h), juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));

    if (! abMode)
    {
        g.setColour (on ? text : text.withAlpha ((juce::uint8) 0xcc));
        g.drawFittedText (getButtonText(), 0, 0, w, h, juce::Justification::centred, 2);
        return;
    }

    // The lit letter names the current side; the other is set back halfway towards the face, or
    // less where it would no longer read.
    const auto faded = ReadableText::dimmed (text, face, 0.5f);
    const auto letters = juce::Rectangle<int> (11, 0, juce::jmax (0, w - 22), h);
    g.setColour (on ? faded : text);
    g.drawFittedText ("A", letters, juce::Justification::centredLeft, 2);
    g.setColour (text);
    g.drawFittedText (" / ", 0, 0, w, h, juce::Justification::centred, 2);
    g.setColour (on ? text : faded);
    g.drawFittedText ("B", letters, juce::Justification::centredRight, 2);
}
