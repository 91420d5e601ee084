/*
 * Tests ImageSlider under the editor look-and-feel: how its bar is painted for values from -1 to
 * 1, that its value text box covers the whole slider and follows the value, and that right-click
 * text entry commits on Return, drops on Escape and stays off when disabled. ThemedSlider builds a
 * slider with fixed colours and reads single pixels from a snapshot; the text-entry tests call
 * mouseDown and keyPressed directly and then deliver posted messages.
 */
#include "WidgetTestSupport.h"
#include "EditorFixture.h"

#include "editor/ImageSlider.h"
#include "editor/VyrLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background { 0xff222222 };
const juce::Colour fill { 0xff3fa9f5 };

/** A slider under the editor look-and-feel, -1 .. 1, in the theme colours. */
struct ThemedSlider
{
    // The bool picks horizontal or vertical; the range -1 to 1 puts 0 in the middle of the track.
    explicit ThemedSlider (bool horizontal, int w = 200, int h = 30) : slider (horizontal)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setColour (juce::Slider::backgroundColourId, background);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        slider.setRange (-1.0, 1.0);
        slider.setValue (0.0, juce::dontSendNotification);
        slider.setBounds (0, 0, w, h);
    }

    // Detaches the look-and-feel before either member is destroyed.
    ~ThemedSlider() { slider.setLookAndFeel (nullptr); }

    juce::Colour pixel (int x, int y)
    {
        // The text box is hidden so the snapshot shows the bar rather than the value text.
        slider.getTextBox().setVisible (false);
        return slider.createComponentSnapshot (slider.getLocalBounds()).getPixelAt (x, y);
    }

    juce::MouseEvent rightClick()
    {
        return mouseEventAt (slider, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }

    VyrLookAndFeel lookAndFeel;
    ImageSlider slider;
};

// A light fill on a dark background: the bar a quarter of the way towards the fill.
const juce::Colour bar = background.interpolatedWith (fill, 0.25f);
} // namespace

TEST (ImageSlider, BarsGrowFromTheCentreOrTheBottom)
{
    const struct
    {
        const char* name;
        bool horizontal;
        double value;
        juce::Point<int> at;
        juce::Colour expected;
    } cases[] = {
        { "middle: no bar left", true, 0.0, { 90, 15 }, background },
        { "middle: no bar right", true, 0.0, { 110, 15 }, background },
        { "right half", true, 0.5, { 140, 15 }, bar },
        { "right half ends", true, 0.5, { 160, 15 }, background },
        { "left half", true, -0.5, { 60, 15 }, bar },
        { "left half ends", true, -0.5, { 40, 15 }, background },
        { "vertical at the bottom", false, -1.0, { 15, 195 }, background },
        { "vertical halfway, lower half", false, 0.0, { 15, 150 }, bar },
        { "vertical halfway, upper half", false, 0.0, { 15, 50 }, background },
    };

    // In a 200-wide horizontal slider the centre is x = 100: 0.5 fills 100 to 150, so 140 is bar
    // and 160 background, and -0.5 fills 50 to 100; vertical bars rise from the bottom, so at 0
    // only the lower half is filled.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Length and thickness swap with orientation, so each slider is 200 long and 30 thick.
        ThemedSlider themed (c.horizontal, c.horizontal ? 200 : 30, c.horizontal ? 30 : 200);
        themed.slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (themed.pixel (c.at.x, c.at.y), c.expected);
    }
}

TEST (ImageSlider, ValueTextCoversTheSliderAfterLayout)
{
    ThemedSlider themed (true);
    auto& textBox = themed.slider.getTextBox();

    // After layout the text box is a child of the slider and covers its full local bounds.
    EXPECT_EQ (textBox.getParentComponent(), &themed.slider);
    EXPECT_EQ (textBox.getBounds(), themed.slider.getLocalBounds());
    // Its text is the slider's own formatting of the value, and it follows later value changes.
    EXPECT_EQ (textBox.getText(), themed.slider.getTextFromValue (0.0));

    themed.slider.setValue (0.25);
    EXPECT_EQ (textBox.getText(), themed.slider.getTextFromValue (0.25));
}

TEST (ImageSlider, TypedValueIsCommittedByReturnAndDroppedByEscape)
{
    const struct { const char* name; juce::KeyPress key; double expected; } cases[] = {
        { "return", juce::KeyPress (juce::KeyPress::returnKey), 0.75 },
        { "escape", juce::KeyPress (juce::KeyPress::escapeKey), 0.123456 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThemedSlider themed (true);
        // 0.123456 differs from the typed 0.75, so Escape must leave it untouched.
        themed.slider.setValue (0.123456, juce::dontSendNotification);
        // A right click opens the value editor on the text box.
        themed.slider.mouseDown (themed.rightClick());
        auto* editor = themed.slider.getTextBox().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        int changes = 0;
        // Set after the editor opens, so only a committed entry is counted.
        themed.slider.onValueChange = [&] { ++changes; };
        // Typed without a change message: headless, the label has no keyboard focus and would
        // take a change for a loss of focus, which commits.
        editor->setText ("0.75", false);
        editor->keyPressed (c.key);

        // The editor reports Return and Escape through posted messages.
        editor_test::deliverPendingMessages();

        // Either key closes the editor; only Return changes the value, with one change callback,
        // while Escape leaves 0.123456 and triggers none.
        EXPECT_EQ (themed.slider.getTextBox().getCurrentTextEditor(), nullptr);
        EXPECT_NEAR (themed.slider.getValue(), c.expected, 1.0e-9);
        EXPECT_EQ (changes, c.expected == 0.75 ? 1 : 0);
    }
}

TEST (ImageSlider, RightClickWithoutTextEntryOnlyStartsAGesture)
{
    VyrLookAndFeel lookAndFeel;
    ImageSlider slider (false);
    slider.setLookAndFeel (&lookAndFeel);
    // With text entry off, a right click must open no editor and leave the text box detached from
    // the slider.
    slider.textEntryEnabled = false;
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, 30, 200);

    slider.mouseDown (mouseEventAt (slider, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    EXPECT_EQ (slider.getTextBox().getCurrentTextEditor(), nullptr);
    EXPECT_EQ (slider.getTextBox().getParentComponent(), nullptr);
    slider.setLookAndFeel (nullptr);
}
