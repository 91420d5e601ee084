#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FilterTypeSlider;

/** The large filter-type box of the band controls row: the selected type's icon on the theme panel.
    A press shows or hides the linked type strip instead of opening a menu. The creator adds the
    items "1" to "8" (ids 1 to 8, so item index i is type i) and makes the text colour transparent.
    Message thread only.
*/
class TypeComboBox : public juce::ComboBox
{
public:
    /** picker: the strip this box shows and hides; it must outlive the box. */
    explicit TypeComboBox (FilterTypeSlider& picker);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** Keys are not the box's: they pass on to the host (the box takes no keyboard focus either). */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paint (juce::Graphics&) override;
    void valueChanged (juce::Value&) override;

private:
    FilterTypeSlider& picker;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeComboBox)
};
