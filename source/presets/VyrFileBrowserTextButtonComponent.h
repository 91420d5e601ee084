#pragma once

#include "editor/MomentaryButton.h"

/** The preset browser's flat text button ("CLOSE", "RELOAD", "+" ...). A click of the left button
    holds its toggle state on for 200 ms, which is how the browser tells a click from other button
    messages. */
class VyrFileBrowserTextButtonComponent : public MomentaryButton<juce::Button>,
                                          private juce::Timer
{
public:
    VyrFileBrowserTextButtonComponent();

    /** Text, flash on click and zoom, as the browser sets them up. */
    void setUp (const juce::String& text, float scale);

    /** Takes the browser's zoom for the text height. */
    void setScale (float scale);

    static constexpr int flashMs = 200;

    bool flashOnClick = false;
    juce::String buttonText;
    float buttonScale = 1.0f;

protected:
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrFileBrowserTextButtonComponent)
};
