#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A value text that the user can open for typing (a slider's or knob's text box, the volume
    text). A click opens it but takes no keyboard focus of its own: only its open field gets keys,
    and keys pressed anywhere else go to the host. The field it opens is a ValueTextEditor, which
    selects the whole value. Message thread only.
*/
class ValueLabel : public juce::Label
{
public:
    ValueLabel();

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueLabel)
};
