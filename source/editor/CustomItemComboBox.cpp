#include "CustomItemComboBox.h"

#include "FilterTypeSlider.h"

CustomItemComboBox::CustomItemComboBox (const juce::String& componentName, FilterTypeSlider& linkedPicker, float scale)
    : juce::ComboBox (componentName),
      picker (linkedPicker)
{
    popupLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xaa000000));
    setLookAndFeel (&popupLookAndFeel);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    // The box acts on the mouse only: with the focus, arrow keys would change the band's type.
    setWantsKeyboardFocus (false);

    const auto size = (int) (scale * 2.1176471f);

    for (int type = 0; type < 8; ++type)
        items.add (new FilterTypeComboBoxItem (type, size, size));

    // The reference overload: the menu only shows the items, this box owns them.
    for (int j = 0; j < items.size(); ++j)
        getRootMenu()->addCustomItem (j + 1, *items[j], size, size, true, nullptr, " ");
}

CustomItemComboBox::~CustomItemComboBox()
{
    // The menu drops its references to the items before they go.
    clear (juce::dontSendNotification);
    setLookAndFeel (nullptr);
}

void CustomItemComboBox::colorsUpdated()
{
    for (auto* item : items)
        for (const auto id : { juce::PopupMenu::backgroundColourId, juce::PopupMenu::highlightedBackgroundColourId,
                               juce::PopupMenu::textColourId, juce::PopupMenu::highlightedTextColourId })
            item->setColour (id, findColour (id));
}

//==============================================================================
void CustomItemComboBox::mouseDown (const juce::MouseEvent&)
{
    picker.setVisible (! picker.isVisible());
}

void CustomItemComboBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A wheel notch (X11 reports each as a small, non-smooth delta of about 0.2) is one whole step;
    // smooth motion adds up until it passes one.
    const auto notch = ! wheel.isSmooth && wheel.deltaY != 0.0f;
    wheelAccumulator += wheel.deltaY;

    const auto selected = getSelectedId();

    if (wheelAccumulator > 1.0f || (notch && wheel.deltaY > 0.0f))
    {
        wheelAccumulator = 0.0f;

        if (selected < items.size())
            setSelectedId (selected + 1, juce::sendNotificationAsync);
    }
    else if (wheelAccumulator < -1.0f || (notch && wheel.deltaY < 0.0f))
    {
        wheelAccumulator = 0.0f;

        if (selected >= 2)
            setSelectedId (selected - 1, juce::sendNotificationAsync);
    }
}

void CustomItemComboBox::valueChanged (juce::Value& value)
{
    juce::ComboBox::valueChanged (value);
    repaint();
}

void CustomItemComboBox::paint (juce::Graphics& g)
{
    FilterTypeComboBoxItem::paintType (g, static_cast<EqSetting::Type> (getSelectedItemIndex()),
                                       FilterTypeComboBoxItem::insetArea ((float) getWidth(), (float) getHeight(), 3.0f),
                                       findColour (juce::ComboBox::textColourId));
}
