#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main panel's narrow output meter: left and right peaks with their loudness over them, or the
    three mid/side peaks, and the momentary loudness written along its length. It computes nothing
    over time: the panel's tick copies the engine's meter values in and repaints. Opaque.
    Message thread only.
*/
class VyrMeterComponent : public juce::Component
{
public:
    VyrMeterComponent();
    ~VyrMeterComponent() override;

    void paint (juce::Graphics&) override;

    //==============================================================================
    /** Height of the bar of a value on a meter height high: 1 fills it, 1e-5 or less is empty. The
        scale is 10·log10 of the value, so decibels for mean squares and half of them for peaks. */
    [[nodiscard]] static float barHeight (float value, float height) noexcept;
    /** The read-out, e.g. "LUFS-M  -3.7 dB", of the left and right loudness mean squares. */
    [[nodiscard]] static juce::String loudnessText (float left, float right);

    //==============================================================================
    float outputPeakLeft = 0.0f;
    float outputPeakRight = 0.0f;
    float loudnessLeft = 0.0f;
    float loudnessRight = 0.0f;
    /** Peaks of the three mid/side meter signals, drawn left, middle, right. */
    float midSideLevels[3] {};
    /** Three mid/side bars instead of the stereo bars. */
    bool midSideMode = false;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour textColour { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrMeterComponent)
};
