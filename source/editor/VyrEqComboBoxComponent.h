#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box that draws only its text and a small down arrow in its text colour, over whatever
    lies behind it, and ignores keys. Message thread only.
*/
class VyrEqComboBoxComponent : public juce::ComboBox
{
public:
    VyrEqComboBoxComponent();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    /** Lays out nothing: the framework's inner label never gets a size, the box draws its text itself. */
    void resized() override {}

    juce::Font textFont { 14.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrEqComboBoxComponent)
};
