#pragma once

#include "core/EqSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One filter-type icon as a pop-up menu item of the type box, and the one painter of the
    filter-type icons that every type control uses. The item under the pointer shows the plain menu
    colours, the others the highlighted ones. Message thread only.
*/
class FilterTypeComboBoxItem : public juce::PopupMenu::CustomComponent
{
public:
    /** type: an EqSetting::Type value; the ideal size is reported to the menu. */
    FilterTypeComboBoxItem (int type, int idealWidth, int idealHeight);

    /** Strokes the icon of type stretched over area in colour; types without an icon (AllPass,
        anything outside 0 to 7) draw nothing. */
    static void paintType (juce::Graphics&, EqSetting::Type type, juce::Rectangle<float> area, juce::Colour colour);

    /** The area inset by the same margin on every side of a w x h control, never negative. */
    [[nodiscard]] static juce::Rectangle<float> insetArea (float w, float h, float inset);

    /** The icon of type on its 10 x 10 grid, corners rounded; empty for types without an icon. */
    [[nodiscard]] static juce::Path iconPath (int type);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    const int type;
    bool hover = false;
    const int idealWidth;
    const int idealHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTypeComboBoxItem)
};
