#pragma once

#include "CustomComboBoxLookAndFeel.h"
#include "FilterTypeComboBoxItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FilterTypeSlider;

/** The filter-type box of the band settings panel: the selected type's icon alone. A press shows or
    hides the linked type strip, the mouse wheel steps through the types, and its pop-up menu holds
    the eight icons as custom items, which the box keeps owning. Message thread only.
*/
class CustomItemComboBox : public juce::ComboBox
{
public:
    /** picker: the strip this box shows and hides; it must outlive the box. scale: the panel's scale
        factor, which sizes the menu items (42 pixels square at 20). */
    CustomItemComboBox (const juce::String& componentName, FilterTypeSlider& picker, float scale);
    ~CustomItemComboBox() override;

    /** Copies the menu colours as this box resolves them onto the menu items. */
    void colorsUpdated();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    /** Keys are not the box's: they pass on to the host (the box takes no keyboard focus either). */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    /** Steps to the next or previous type once the wheel has moved far enough; see wheelAccumulator. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void valueChanged (juce::Value&) override;

    /** The menu items, types 0 to 7 in order. */
    [[nodiscard]] const juce::OwnedArray<FilterTypeComboBoxItem>& getItems() const noexcept { return items; }

private:
    juce::OwnedArray<FilterTypeComboBoxItem> items;
    CustomComboBoxLookAndFeel popupLookAndFeel;
    // Smooth (trackpad) wheel motion adds up here until it passes one whole step.
    float wheelAccumulator = 0.0f;
    FilterTypeSlider& picker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomItemComboBox)
};
