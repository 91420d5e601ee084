#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A field the user types a value into. Whatever opens it (a click, a double click, the focus
    arriving) selects its whole text, and the clicks that opened it keep it selected, so that what
    the user types replaces the value rather than merging with it. Once open, a click places the
    caret as in any text field. Message thread only.
*/
class ValueTextEditor : public juce::TextEditor
{
public:
    explicit ValueTextEditor (const juce::String& componentName = {});

    //==============================================================================
    void focusGained (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    /** The clicks that opened the field are still going on: they keep the whole text selected. */
    bool openingClicks = false;
    /** The focus arrived with the press now under way. */
    bool focusedByPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTextEditor)
};
