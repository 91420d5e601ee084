#pragma once

#include "PathShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The rotary dial of the band parameters: a caption under the dial, a track over 270 degrees, a value
    arc from the start of the travel or from the top, and a shaded body disc with a drop shadow. Its
    value text box sits above the dial. Colours come from the slider colour ids, which the main panel
    keeps equal to the theme. Message thread only.
*/
class VyrKnobComponent : public juce::Slider
{
public:
    /** caption: the text under the dial, e.g. "FREQ". */
    explicit VyrKnobComponent (const juce::String& caption);

    //==============================================================================
    /** The value arc starts at the top of the dial rather than at the start of the travel (gain, range). */
    bool arcFromCentre = false;

    //==============================================================================
    /** Wheel motion over a child (the text box) is dropped; up turns every knob up, Q's too. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Keys are not the knob's: they pass on to the host, also those its open text field leaves. */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paint (juce::Graphics&) override;
    /** Rebuilds the text box, which copies its colours from the slider only when it is made. */
    void colourChanged() override;
    /** A typed text that is no number gives the current value, so the knob keeps it and shows it again. */
    double getValueFromText (const juce::String&) override;

    /** The colours of one knob's parts, from its background, text-box text and value-arc fill colours. */
    struct Palette
    {
        juce::Colour track, arc, body, faceTop, faceBottom;

        static Palette of (juce::Colour background, juce::Colour text, juce::Colour fill);
    };

    /** Angle of the start and the end of the travel, in radians clockwise from the top. */
    static constexpr float travelEnd = 2.355f;

private:
    juce::String caption;
    PathShadow shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrKnobComponent)
};
