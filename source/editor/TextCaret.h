#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text field's caret that blinks only while its field has the keyboard focus. The framework's
    own keeps a 380 ms timer running for every field, focused or not, so that each field of an idle
    editor would wake the host a few times a second. Message thread only.
*/
class TextCaret final : public juce::CaretComponent
{
public:
    /** keyFocusOwner: the field whose focus shows the caret; nullptr shows it always. */
    explicit TextCaret (juce::Component* keyFocusOwner);

    /** Moves the caret and shows it at once if the field has the focus, blinking from then on;
        the field calls it for every move and for each focus change. */
    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

private:
    [[nodiscard]] bool shouldBeShown() const;
    void blink();

    /** The framework's caret keeps its timer base to itself. */
    class Blinker final : public juce::Timer
    {
    public:
        explicit Blinker (TextCaret& c) : caret (c) {}
        void timerCallback() override { caret.blink(); }

    private:
        TextCaret& caret;
    };

    static constexpr int blinkMs = 380;

    juce::Component* const owner;
    Blinker blinker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextCaret)
};
