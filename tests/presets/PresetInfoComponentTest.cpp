/*
 * Checks how the preset info panel lays out its fields and when its save button lights, and checks
 * that the file-browser text button holds its toggle on during a click. The layout cases pin the
 * switch between one column and two. At 779 pixels wide, the author and description fields sit
 * below soundbank and tags in one column. From 780 they move into a right-hand column that starts
 * just past the panel's middle.
 */
#include "presets/PresetInfoComponent.h"
#include "presets/VyrFileBrowserTextButtonComponent.h"
#include "../editor/EditorFixture.h"

#include <gtest/gtest.h>

TEST (PresetInfoComponent, StacksItsFieldsInOneColumnUnlessTwoLeaveEachFieldTwiceItsLabelWidth)
{
    VyrPresetListBox list (1.0f, "/nonexistent");
    juce::TextButton save;
    PresetInfoComponent panel (list, juce::Font (14.0f), 1.0f, save);

    // Each case gives a panel width and the expected field bounds. In one column a field runs from
    // x 130 to the right edge, so 350 leaves 220. In two columns a field is half the width minus
    // 130, so 780 gives 390 - 130 = 260, which is twice the 130 label width. At 779 the half-width
    // field would come out below 260, so the panel keeps one column.
    const struct
    {
        int width;
        juce::Rectangle<int> author, description;
    } cases[] = {
        { 350, { 130, 68, 220, 32 }, { 130, 102, 220, 66 } },
        { 779, { 130, 68, 649, 32 }, { 130, 102, 649, 66 } },
        { 780, { 390 + 4 + 130, 0, 260, 32 }, { 390 + 4 + 130, 34, 260, 66 } },
        { 800, { 400 + 4 + 130, 0, 270, 32 }, { 400 + 4 + 130, 34, 270, 66 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel.setSize (c.width, 200);
        EXPECT_EQ (panel.soundbankEditor.getBounds().getY(), 0);
        EXPECT_EQ (panel.tagsEditor.getBounds().getY(), 34);
        EXPECT_EQ (panel.authorEditor.getBounds(), c.author);
        EXPECT_EQ (panel.descriptionEditor.getBounds(), c.description);
    }

    // With no preset selected, typing records no edit and the save icon stays dim.
    panel.updateData();
    panel.textEditorTextChanged (panel.authorEditor);
    EXPECT_FALSE (panel.anyFieldEdited());
    EXPECT_FALSE (save.isEnabled());
    EXPECT_NEAR (save.getAlpha(), 0.5f, 0.01f);
}

TEST (VyrFileBrowserTextButtonComponent, AClickHoldsTheToggleOnWhileListenersRun)
{
    VyrFileBrowserTextButtonComponent button;
    button.setUp ("RELOAD", 1.0f);

    bool seenOn = false;
    button.onClick = [&] { seenOn = button.getToggleState(); };
    // triggerClick posts the click, so pending messages are delivered before the check; the
    // listener records the toggle state it sees while it runs.
    button.triggerClick();
    editor_test::deliverPendingMessages();

    EXPECT_TRUE (seenOn);
    EXPECT_TRUE (button.getToggleState()); // off again 200 ms later, by its timer
}
