#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box drawn as the selected item's text and a small downward arrow on the theme panel
    (the band strip's channel mode). Keys do nothing; a click opens the menu. The creator makes the
    framework's own text and outline colours transparent. Message thread only.
*/
class VyrComboBoxComponent : public juce::ComboBox
{
public:
    VyrComboBoxComponent();

    /** The arrow's three corners in a w x h box: left, right and the tip below them. */
    [[nodiscard]] static std::array<juce::Point<float>, 3> arrowCorners (float w, float h) noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    /** Consumes no key: the selection changes only through the menu. */
    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrComboBoxComponent)
};
