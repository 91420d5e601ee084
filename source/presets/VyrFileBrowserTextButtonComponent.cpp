/*
 * Draws the browser's flat text button and turns a click into a short toggle-on pulse. clicked
 * sets the toggle state and starts the timer, and timerCallback clears the state flashMs later.
 * Clicking never toggles the state by itself, so a listener that sees it on knows the press went
 * through clicked.
 */
#include "VyrFileBrowserTextButtonComponent.h"

#include "editor/VyrLookAndFeelBase.h"

VyrFileBrowserTextButtonComponent::VyrFileBrowserTextButtonComponent()
    : MomentaryButton ({}, false)
{
    // The flash alone sets the toggle state.
    setClickingTogglesState (false);
}

void VyrFileBrowserTextButtonComponent::setUp (const juce::String& text, float scale)
{
    buttonText = text;
    flashOnClick = true;
    setName (text);
    setComponentID (text);
    setScale (scale);
}

void VyrFileBrowserTextButtonComponent::setScale (float scale)
{
    buttonScale = scale;
    repaint();
}

void VyrFileBrowserTextButtonComponent::clicked()
{
    // Runs before listeners and onClick, so they see the toggle on.
    if (flashOnClick)
    {
        setToggleState (true, juce::dontSendNotification);
        startTimer (flashMs);
    }
}

void VyrFileBrowserTextButtonComponent::timerCallback()
{
    // One-shot: the timer stops, and dontSendNotification keeps listeners from hearing the reset.
    stopTimer();
    setToggleState (false, juce::dontSendNotification);
    repaint();
}

void VyrFileBrowserTextButtonComponent::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const juce::Colour light (0xffaaaaaa);
    const juce::Colour dark (0xff121212);

    g.setColour (shouldDrawButtonAsDown ? light : light.interpolatedWith (dark, 0.8f));
    // The fill starts at 1,1, leaving the top row and left column of pixels unfilled.
    g.fillRect (1, 1, getWidth() - 1, getHeight() - 1);

    // Disabled text is grey whatever the press state. Pressed turns light text on a dark fill into
    // dark text on a light fill.
    g.setColour (! isEnabled() ? juce::Colour (0xff777777) : (shouldDrawButtonAsDown ? dark : light));
    g.setFont (VyrLookAndFeelBase::getFont (19.0f * buttonScale, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    g.drawText (buttonText, 4, 0, getWidth() - 8, getHeight(), juce::Justification::centred, true);
}
