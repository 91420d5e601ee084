/*
 * Drives a ToolbarComponent built over a real VyrCore whose special presets directory is the
 * fixture tree. RecordingMenu stands in for the preset popup menu and RecordingActions listens to
 * the processor's action broadcasts, so the tests check what the toolbar asked for instead of
 * anything drawn on screen. The fixture gives the strip a slot at x 180, 400 wide, before the
 * first layout. The tests cover child placement, the undo, redo and browser buttons, stepping
 * through presets, and how the strip's menu callback is routed.
 */
#include "editor/ToolbarComponent.h"

#include "EditorFixture.h"
#include "core/VyrCore.h"
#include "editor/VyrLookAndFeel.h"
#include "../presets/PresetTreeFixture.h"

#include <gtest/gtest.h>

using editor_test::Hand;

namespace
{
class RecordingMenu : public IVyrPresetPopupMenu
{
public:
    // Counts each build and returns an empty menu, so a click that asks for the menu can be seen
    // without opening a desktop window.
    juce::PopupMenu getPopupMenu() override { ++built; return {}; }
    // Keeps results in arrival order, so a test can tell a callback that was passed on from one
    // that was dropped.
    void optionsMenuCallback (int result) override { results.push_back (result); }
    juce::String getProcessingModeText() const override { return {}; }

    int built = 0;
    std::vector<int> results;
};

class RecordingActions : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** The toolbar on a real processor whose presets directory is the fixture tree, laid out as the
    main panel lays it out. */
class ToolbarComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the presets directory at the fixture tree, so next and previous walk its files.
        processor.properties->setProperty ("specialPresetsDirectory", tree.root.getFullPathName());
        toolbar = std::make_unique<ToolbarComponent> (processor, *processor.properties, menu, lookAndFeel);
        // The slot is set before setBounds because setBounds is what triggers the first layout
        // pass, and that pass places the strip from these two fields.
        toolbar->presetStripX = 180;
        toolbar->presetStripWidth = 400.0f;
        toolbar->setBounds (0, 0, 1600, 844);
        // Removed again in TearDown: actions is declared after processor, so it is destroyed first
        // and must not stay registered on it.
        processor.addActionListener (&actions);
    }

    void TearDown() override { processor.removeActionListener (&actions); }

    ScopedTemporaryHome home;
    PresetTreeFixture tree;
    VyrCore processor;
    VyrLookAndFeel lookAndFeel;
    RecordingMenu menu;
    RecordingActions actions;
    std::unique_ptr<ToolbarComponent> toolbar;
};
} // namespace

TEST_F (ToolbarComponentTest, LayoutAsThePanelSetsIt)
{
    // The strip sits 14 pixels inside each side of the 400-wide slot at x 180, which gives x 194,
    // width 372 and a right edge at 566. The browser button starts 5 pixels later, at 571.
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } cases[] = {
        { toolbar->presetStrip.get(), { 194, 6, 372, 31 } },
        { toolbar->browserButton.get(), { 571, 4, 36, 36 } },
        { toolbar->saveButton.get(), { 607, 2, 40, 40 } },
        { toolbar->undoButton.get(), { 654, 4, 30, 36 } },
        { toolbar->redoButton.get(), { 687, 4, 30, 36 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.child->getComponentID());
        EXPECT_EQ (c.child->getBounds(), c.bounds);
    }

    // The redo button starts at 687 and is 30 wide, so it ends at 717.
    EXPECT_EQ (toolbar->redoButton->getRight(), 717);
    // Both arrows are squares as tall as the strip (31 pixels). The next arrow sits at 372 - 31 =
    // 341, flush with the strip's right end.
    EXPECT_EQ (toolbar->presetStrip->previousButton->getBounds(), juce::Rectangle<int> (0, 0, 31, 31));
    EXPECT_EQ (toolbar->presetStrip->nextButton->getBounds(), juce::Rectangle<int> (341, 0, 31, 31));
}

TEST_F (ToolbarComponentTest, UndoRedoAndBrowserButtons)
{
    Hand::click (*toolbar->undoButton);
    Hand::click (*toolbar->redoButton);
    // Action messages are broadcast asynchronously, so the queue is flushed before the recorded
    // messages are read.
    editor_test::deliverPendingMessages();
    EXPECT_EQ (actions.messages, juce::StringArray ({ "Undo", "Redo" })); // once each: only the press acts

    EXPECT_FALSE (toolbar->browser->isOpen());
    Hand::click (*toolbar->browserButton);
    EXPECT_TRUE (toolbar->browser->isOpen());
    EXPECT_EQ (toolbar->browser->getParentComponent(), toolbar.get());
    EXPECT_TRUE (toolbar->isAlwaysOnTop());
}

TEST_F (ToolbarComponentTest, PresetStripFollowsTheProgramAndSteps)
{
    auto& strip = *toolbar->presetStrip;
    // Before anything is loaded, the strip shows "Default".
    EXPECT_EQ (strip.shownName, "Default");

    // Nothing loaded: next loads the first file in path order, and the name shows at once.
    Hand::click (*strip.nextButton);
    // "2" comes before "10" in this order, so the files are not sorted by plain character
    // comparison, which would put "10" first.
    EXPECT_EQ (processor.getProgramFullPath(), tree.path ("2.vyreq"));
    EXPECT_EQ (strip.shownName, "2");

    Hand::click (*strip.nextButton);
    EXPECT_EQ (strip.shownName, "10");
    Hand::click (*strip.previousButton);
    EXPECT_EQ (strip.shownName, "2");
    // Previous on the first file stays on that file instead of wrapping to the last one.
    Hand::click (*strip.previousButton);
    EXPECT_EQ (processor.getProgramFullPath(), tree.path ("2.vyreq"));

    // A load by any other route shows on the next timer tick.
    ASSERT_TRUE (processor.loadPreset (juce::File (tree.path ("Drums/Kick.vyreq"))).wasOk());
    // The timer callback is called by hand so the test does not have to wait for a real tick.
    strip.timerCallback();
    EXPECT_EQ (strip.shownName, "Kick");
}

TEST_F (ToolbarComponentTest, ClickOnTheStripOpensTheMenu)
{
    auto& strip = *toolbar->presetStrip;
    // x 150 lies between the previous arrow (0 to 31) and the next arrow (from 341), so this click
    // lands on the strip itself.
    Hand::click (strip, { 150.0f, 15.0f });
    EXPECT_EQ (menu.built, 1);

    // The static callback receives the strip as an opaque pointer. With a live strip the result
    // reaches the menu; with a null pointer it is discarded.
    PresetComponent::optionsMenuStaticCallback (7, &strip);
    PresetComponent::optionsMenuStaticCallback (9, nullptr); // the strip is gone: dropped
    EXPECT_EQ (menu.results, std::vector<int> { 7 });
}
