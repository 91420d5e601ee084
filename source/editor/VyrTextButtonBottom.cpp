#include "VyrTextButtonBottom.h"

#include "ThemePanel.h"
#include "VyrLookAndFeelBase.h"

VyrTextButtonBottom::VyrTextButtonBottom (const juce::String& text)
    : HoverToggleButton (text, false)
{
}

//==============================================================================
void VyrTextButtonBottom::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto [background, text] = ThemePanel::coloursOf (*this);

    // On, the panel shows inverted: the caption keeps the scheme's full contrast either way, where a
    // dimmed caption for off fell below 4.5:1 in the light schemes.
    const auto on = getToggleState();
    ThemePanel::paint (g, w, h, on ? text : background, on ? background : text);
    ThemePanel::paintHoverOverlay (g, w, h, on ? background : text, isHovered() && isEnabled());

    g.setColour (on ? background : text);
    g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 2);
}
