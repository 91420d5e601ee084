#pragma once

#include "VyrButton.h"

#include <array>
#include <memory>

/** A button that shows an SVG icon recoloured three ways: the normal colour while off, the on colour
    while on, and a brighter on colour under the pointer while off. The icon's opaque black is what
    is recoloured; every icon of the plug-in is drawn in it. Message thread only.
*/
class VyrIconButtonComponent : public VyrButton
{
public:
    /** svgText: the icon's SVG document. momentary: on while pressed, reporting both the press and the release. */
    VyrIconButtonComponent (const juce::String& svgText, juce::Colour onColour, juce::Colour normalColour, bool momentary);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Disabled icons keep their look; the creators dim them with the alpha instead. */
    void enablementChanged() override {}
    void resized() override;
    /** Fills the background colour (brighter under the pointer) when it is not transparent. */
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void buttonStateChanged() override;

    /** Which of the three drawables is showing, for tests and for the creators' own checks. */
    enum class Face { normal, on, hover };
    [[nodiscard]] bool isFaceVisible (Face) const;

private:
    void setHover (bool shouldHover);
    void updateVisibility();

    // In the order normal, on, hover: the hover drawable lies on top of the normal one.
    std::array<std::unique_ptr<juce::Drawable>, 3> drawables;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrIconButtonComponent)
};
