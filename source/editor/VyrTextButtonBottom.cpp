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

    ThemePanel::paint (g, w, h, background, text);
    ThemePanel::paintHoverOverlay (g, w, h, text, isHovered() && isEnabled());

    g.setColour (getToggleState() ? text : text.interpolatedWith (background, 0.5f));
    g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 2);
}
