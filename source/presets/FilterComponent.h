#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One filter chip of the preset browser: a soundbank or a tag that a click selects or deselects.
    A toggle sends an asynchronous change message; the browser then reads every chip's state. */
class FilterComponent : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    /** displayText: drawn on the chip; filterString: what the catalogue compares. */
    FilterComponent (const juce::String& filterString, const juce::String& displayText, float scale);

    /** Takes a zoom: font and size follow it; the position stays. */
    void setScaling (float scale);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::String filterString;
    const juce::String displayText;
    bool selected = false;
    juce::Font chipFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
