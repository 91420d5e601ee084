#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel of the filter-type combo box: its pop-up is a borderless translucent dark panel.
    Message thread only.
*/
class CustomComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Gives the theme colour ids their default scheme values. */
    CustomComboBoxLookAndFeel();

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomComboBoxLookAndFeel)
};
