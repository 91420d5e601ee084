/*
 * Draws the selected filter type as an icon on the shared theme panel, with a hover overlay while
 * the pointer is over it. A press toggles the linked type picker's visibility instead of opening a
 * popup. Value changes repaint the box so the icon follows the selection.
 */
#include "TypeComboBox.h"

#include "FilterTypeComboBoxItem.h"
#include "FilterTypeSlider.h"
#include "ThemePanel.h"

TypeComboBox::TypeComboBox (FilterTypeSlider& linkedPicker)
    : picker (linkedPicker)
{
    setEditableText (false);
    // The box acts on the mouse only: with the focus, arrow keys would change the band's type.
    setWantsKeyboardFocus (false);
}

//==============================================================================
void TypeComboBox::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void TypeComboBox::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void TypeComboBox::mouseDown (const juce::MouseEvent&)
{
    picker.setVisible (! picker.isVisible());
}

void TypeComboBox::valueChanged (juce::Value& value)
{
    juce::ComboBox::valueChanged (value);
    repaint();
}

void TypeComboBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto [background, text] = ThemePanel::coloursOf (*this);

    ThemePanel::paint (g, w, h, background, text);
    ThemePanel::paintHoverOverlay (g, w, h, text, hover);
    // The selected item index is cast straight to the filter type, so the items must stay in type
    // order.
    FilterTypeComboBoxItem::paintType (g, static_cast<EqSetting::Type> (getSelectedItemIndex()),
                                       FilterTypeComboBoxItem::insetArea (w, h, 30.0f), text);
}
