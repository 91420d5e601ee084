/*
 * Draws a non-editable combo box itself on the theme panel: the panel background, the selected
 * text 12 px from the left, and a filled down-pointing triangle near the right edge. The colours
 * come from ThemePanel::coloursOf.
 */
#include "VyrComboBoxComponent.h"

#include "ThemePanel.h"
#include "VyrLookAndFeelBase.h"

VyrComboBoxComponent::VyrComboBoxComponent()
{
    setEditableText (false);
}

std::array<juce::Point<float>, 3> VyrComboBoxComponent::arrowCorners (float w, float h) noexcept
{
    // The arrow sits in a square of side 2h/3 that ends 4 px before the right edge. Example: w
    // 200, h 30 gives left 176 and corners (181, 10), (191, 10) and tip (186, 20).
    const auto left = w - 2.0f / 3.0f * h - 4.0f;
    return { { { left + h / 6.0f, h / 3.0f }, { left + h / 2.0f, h / 3.0f }, { left + h / 3.0f, 2.0f * h / 3.0f } } };
}

bool VyrComboBoxComponent::keyPressed (const juce::KeyPress&)
{
    return false;
}

void VyrComboBoxComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto [background, text] = ThemePanel::coloursOf (*this);

    ThemePanel::paint (g, w, h, background, text);

    g.setColour (text);
    g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    // Allows two lines; a scale factor of 0 lets the text shrink as far as needed to fit.
    g.drawFittedText (getText(), 12, 0, getWidth(), getHeight(), juce::Justification::centredLeft, 2, 0.0f);

    const auto corners = arrowCorners (w, h);
    juce::Path arrow;
    arrow.addTriangle (corners[0], corners[1], corners[2]);
    g.fillPath (arrow);
}
