/*
 * Checks the editor panel's A/B, COPY, DEFAULT and colour-picker actions by driving children of an
 * open panel and reading back the processor's state and the normalised "volume" value. Each A/B
 * sequence resets both slots and the live flag, sets the volume as the host would, reopens and
 * lays out the editor, then replays its steps. After every step it delivers pending messages
 * before checking, so asynchronous updates have landed. The colour tests call the picker's
 * callback and `updateColours` directly and compare the panel's colours with what the processor
 * keeps.
 */
#include "EditorFixture.h"

#include "editor/VyrColorPickerButton.h"
#include "editor/VyrSubComponent.h"

using namespace editor_test;

namespace
{
class PanelActionsTest : public OpenPanelFixture
{
protected:
    // Looks the child up by component ID inside the open panel.
    juce::Component& child (const juce::String& id) { return childOf (panel(), id); }
    // Normalised 0..1 value, which is also the range that `setAsHost` and each step's `value` use.
    float volume() { return normalisedValueOf ("volume"); }
};

/** One user step of an A/B session, and what the user hears afterwards. */
struct Step
{
    // `bLive` is the expected `abStateBActive` after the step, and `volumeAfter` the expected
    // normalised volume.
    const char* action; ///< "AB", "COPY" or "set" (the volume, by the host)
    float value;        ///< for "set"
    bool bLive;
    float volumeAfter;
};
} // namespace

// Trace of the first sequence: volume 0.5 and A live; AB makes B live and keeps 0.5; set 0.8; AB
// returns to A and restores 0.5; AB goes back to B and brings back 0.8.
TEST_F (PanelActionsTest, AbAndCopyKeepTwoSlotsOfSettings)
{
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } sequences[] = {
        { "first AB keeps the sound, the second restores A",
          { { "AB", 0, true, 0.5f }, { "set", 0.8f, true, 0.8f }, { "AB", 0, false, 0.5f }, { "AB", 0, true, 0.8f } } },
        { "COPY before A was ever left empties B, so B keeps the live settings",
          { { "set", 0.3f, false, 0.3f }, { "COPY", 0, false, 0.3f }, { "AB", 0, true, 0.3f } } },
        { "COPY copies the snapshot taken when A was last left, not the live settings",
          { { "AB", 0, true, 0.5f }, { "set", 0.7f, true, 0.7f }, { "AB", 0, false, 0.5f }, { "set", 0.6f, false, 0.6f },
            { "COPY", 0, false, 0.6f }, { "AB", 0, true, 0.5f } } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        // All sequences share one processor, so the slots and the flag are cleared here; otherwise
        // one sequence's snapshots would carry into the next.
        processor.abStateA.reset();
        processor.abStateB.reset();
        processor.abStateBActive = false;
        setAsHost ("volume", 0.5f);
        // The editor is reopened after the reset so the panel reads the cleared state, and it is
        // laid out so its buttons have bounds a click can hit.
        openEditor();
        layOutPanelAt (1600, 844);

        for (size_t i = 0; i < sequence.steps.size(); ++i)
        {
            const auto& step = sequence.steps[i];
            SCOPED_TRACE (i);

            if (juce::String (step.action) == "set")
                setAsHost ("volume", step.value);
            else
                Hand::click (child (juce::String (step.action) == "AB" ? "abButton" : "copyButton"));

            // Lets the queued updates from the click or the host change arrive before the checks.
            deliverPendingMessages();
            EXPECT_EQ (processor.abStateBActive, step.bLive);
            EXPECT_NEAR (volume(), step.volumeAfter, 1.0e-6f);
        }
    }
}

// The A/B state lives in the processor, so a new editor must take its toggle from there rather
// than from the closed one.
TEST_F (PanelActionsTest, TheAbButtonFollowsTheProcessorWhenTheEditorReopens)
{
    Hand::click (child ("abButton"));
    ASSERT_TRUE (processor.abStateBActive);

    openEditor();

    EXPECT_TRUE (dynamic_cast<juce::Button&> (child ("abButton")).getToggleState());
}

// The default preset is the file "default.vyreq" in the processor's default preset directory;
// until it exists, clicking leaves the volume at 0.5.
TEST_F (PanelActionsTest, DefaultLoadsTheDefaultPresetWhenThereIsOne)
{
    Hand::click (child ("defaultButton")); // none yet: nothing happens
    EXPECT_FLOAT_EQ (volume(), 0.5f);

    setAsHost ("volume", 0.25f);
    const auto file = juce::File (processor.getDefaultPresetDirectory()).getChildFile ("default.vyreq");
    ASSERT_TRUE (processor.savePreset (file).wasOk());
    setAsHost ("volume", 0.9f);

    Hand::click (child ("defaultButton"));

    EXPECT_FLOAT_EQ (volume(), 0.25f);
}

// The pick changes only the background, and the processor keeps the pair {background, text} so the
// choice can be restored.
TEST_F (PanelActionsTest, APickedColourReplacesOnlyTheBackgroundAndIsKeptByTheProcessor)
{
    auto& sub = dynamic_cast<VyrSubComponent&> (panel());
    const auto text = sub.textColour;
    auto& picker = dynamic_cast<VyrColorPickerButton&> (child ("colourPicker"));

    picker.onColourPicked (juce::Colour (0xff204060));

    EXPECT_EQ (sub.backgroundColour, juce::Colour (0xff204060));
    EXPECT_EQ (sub.textColour, text);
    EXPECT_EQ (processor.customColours.load(), (CustomColours { juce::Colour (0xff204060), text }));

    // A scheme chosen in the dialog drops the user's own colours.
    sub.updateColours ({ juce::Colour (0xff101010), juce::Colour (0xffeeeeee) }, true);
    EXPECT_EQ (sub.backgroundColour, juce::Colour (0xff101010));
    EXPECT_FALSE (processor.customColours.load().has_value());
}

// Entries missing from the list come back as a default `juce::Colour`: one colour leaves the text
// unset, and none leaves the background unset too.
TEST_F (PanelActionsTest, AShortThemeListGivesTransparentBlack)
{
    auto& sub = dynamic_cast<VyrSubComponent&> (panel());
    sub.updateColours ({ juce::Colour (0xff303030) }, true);
    EXPECT_EQ (sub.textColour, juce::Colour());
    sub.updateColours ({}, true);
    EXPECT_EQ (sub.backgroundColour, juce::Colour());
}
