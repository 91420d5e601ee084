#include "VyrTextButtonBottom.h"

#include "ReadableText.h"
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
    // dimmed caption for off fell below 4.5:1 in the light schemes. Out of use, the button loses its
    // frame, a state of on shows only as a tint, and its caption is dimmed as far as it stays
    // readable (in the grey schemes hardly at all): the whole button drawn at a third of its
    // opacity fell to about 2:1 in every scheme.
    const auto on = getToggleState();
    const auto enabled = isEnabled();
    const auto panel = enabled ? (on ? text : background) : (on ? ReadableText::dimmed (background, text, 0.3f) : background);
    const auto caption = enabled ? (on ? background : text) : ReadableText::dimmed (text, panel, 0.7f);
    ThemePanel::paint (g, w, h, panel, enabled ? caption : panel);
    ThemePanel::paintHoverOverlay (g, w, h, caption, isHovered() && enabled);

    g.setColour (caption);
    g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 2);
}
