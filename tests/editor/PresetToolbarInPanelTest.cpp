/*
 * Checks how the main panel places the toolbar, the band strip and the colour-scheme dialog, and
 * that the toolbar's undo and redo also bring back the preset name. Positions are compared as
 * exact pixel rectangles at the fixture's layout, so any change to the panel's layout shows up
 * here. The last test saves two presets, loads one, and then steps through undo, redo and undo. It
 * checks the volume, the strip's shown name and the processor's program path after each step.
 */
#include "EditorFixture.h"
#include "core/VyrCore.h"
#include "editor/ToolbarComponent.h"
#include "editor/TopMainComponent.h"
#include "editor/VyrColourDialog.h"
#include "presets/VyrPresetPopupMenu.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
/** The toolbar, the band strip and the colour-scheme dialog as the main panel places them. */
class PresetToolbarInPanelTest : public OpenPanelFixture
{
protected:
    // Dereferences the toolbar's strip without a null check, so the toolbar must already have
    // built it.
    PresetComponent& strip() { return *childOf<ToolbarComponent> (panel(), "toolbar").presetStrip; }
};
} // namespace

// The toolbar fills the whole panel, yet the panel's own controls such as the A/B button must
// still receive clicks in the gaps between its children. The A/B button starts 16 px right of the
// redo button's right edge (717 to 733).
TEST_F (PresetToolbarInPanelTest, ToolbarCoversThePanelAndTheTopBarFollowsIt)
{
    auto& toolbar = childOf<ToolbarComponent> (panel(), "toolbar");
    EXPECT_EQ (toolbar.getBounds(), panel().getLocalBounds());
    EXPECT_EQ (toolbar.presetStrip->getBounds(), juce::Rectangle<int> (194, 6, 372, 31));
    EXPECT_EQ (toolbar.redoButton->getRight(), 717);
    EXPECT_EQ (childOf (panel(), "abButton").getX(), 733);
    // The panel's tick keeps the strip's name current: no timer of the strip's own wakes the editor.
    EXPECT_FALSE (toolbar.presetStrip->isTimerRunning());

    // Clicks between the toolbar's children reach the panel's own controls.
    EXPECT_EQ (panel().getComponentAt (800, 20), &childOf (panel(), "abButton"));
}

TEST_F (PresetToolbarInPanelTest, BandStripSitsOnTheCurveAtTheStoredPosition)
{
    auto& curve = childOf (panel(), "curve");
    auto& topStrip = childOf<TopMainComponent> (curve, "topStrip");

    // Band 3 is switched on, and the host's normalised value 3/15 selects the band that the label
    // then shows, counted from one, as "4".
    processor.engine->eqSettings.getReference (3).setOn (true);
    // The strip is 430 wide, so 5000 is pulled back to curve width - 430, and the clamped value is
    // written back to the processor.
    processor.mainPosX = 5000; // beyond the curve: pulled back flush with its right edge
    setAsHost ("selectedband", 3.0f / 15.0f);
    // Runs the layout again so the new selection and position take effect without waiting for a
    // resize.
    panel().resized();

    EXPECT_TRUE (topStrip.isVisible());
    EXPECT_EQ (topStrip.getBounds(), juce::Rectangle<int> (curve.getWidth() - 430, -10, 430, 112));
    EXPECT_EQ (processor.mainPosX, curve.getWidth() - 430);
    EXPECT_EQ (topStrip.bandLabel->getText(), "4");
}

TEST_F (PresetToolbarInPanelTest, ColourDialogShowsOverThePanelAndAppliesSchemes)
{
    // Calls the menu's static callback directly with the colour-dialog ID, as choosing that item
    // would, passing the strip as the callback's context.
    PresetComponent::optionsMenuStaticCallback (VyrPresetPopupMenu::showColourDialogId, &strip());

    auto& dialog = childOf<VyrColourDialog> (panel());
    EXPECT_TRUE (dialog.isVisible());
    // The rectangle's centre is (800, 422), and the dialog must be the panel's last child so it
    // paints above everything else.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (550, 222, 500, 400));
    EXPECT_EQ (panel().getIndexOfChildComponent (&dialog), panel().getNumChildComponents() - 1);

    Hand::click (*findButton<juce::Button> (dialog, "BLUE"));
    deliverPendingMessages();
    // After BLUE is clicked and the messages are delivered, the look-and-feel's theme background
    // takes that scheme's value.
    EXPECT_EQ (panel().findColour (IVyrLookAndFeel::themeBackgroundColourId).getARGB(), 0xff27363fu);

    const auto image = panel().createComponentSnapshot (panel().getLocalBounds(), true, 1.0f);
    // (560, 232) lies 10 px inside the dialog's top-left corner (550, 222), so the snapshot must
    // show the dialog's fill there rather than the panel beneath it.
    EXPECT_EQ (image.getPixelAt (560, 232).getARGB(), 0xff121212u); // the dialog's own fill
}

TEST_F (PresetToolbarInPanelTest, UndoAndRedoOfAPresetLoadBringBackTheNameWithTheSettings)
{
    const juce::File folder (processor.getDefaultPresetDirectory());
    auto* volume = processor.params->treeState.getParameter ("volume");
    // Sets the volume before saving, so each file holds its own volume: Warm 0.3 and Bright 0.7.
    const auto saveAs = [&] (const juce::String& name, float value)
    {
        volume->setValueNotifyingHost (value);
        const auto file = folder.getChildFile (name + ".vyreq");
        EXPECT_TRUE (processor.savePreset (file).wasOk());
        return file;
    };
    const auto warm = saveAs ("Warm", 0.3f);
    const auto bright = saveAs ("Bright", 0.7f);
    processor.params->treeState.copyState(); // the tree's timer: the edits enter the undo history

    auto& toolbar = childOf<ToolbarComponent> (panel(), "toolbar");
    // The strip runs no timer of its own, so its callback is called here by hand to refresh
    // `shownName` before it is read.
    const auto stripName = [&toolbar] { toolbar.presetStrip->timerCallback(); return toolbar.presetStrip->shownName; };
    ASSERT_EQ (stripName(), "Bright");

    // The load is followed by `copyState` so that it becomes one undo step, separate from the
    // saves before it.
    ASSERT_TRUE (processor.loadPreset (warm).wasOk());
    processor.params->treeState.copyState();
    deliverPendingMessages();
    EXPECT_EQ (stripName(), "Warm");
    EXPECT_NEAR (volume->getValue(), 0.3f, 1.0e-6f);

    // Undo, redo, undo: each step expects the volume, the shown name and the program path of the
    // same preset to come back together.
    const struct { juce::Button* button; const char* name; juce::File file; float volume; } steps[] = {
        { toolbar.undoButton.get(), "Bright", bright, 0.7f },
        { toolbar.redoButton.get(), "Warm", warm, 0.3f },
        { toolbar.undoButton.get(), "Bright", bright, 0.7f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.button->getComponentID() + " to " + step.name);
        Hand::click (*step.button);
        deliverPendingMessages();
        EXPECT_NEAR (volume->getValue(), step.volume, 1.0e-6f);
        EXPECT_EQ (stripName(), step.name);
        EXPECT_EQ (processor.getProgramFullPath(), step.file.getFullPathName());
    }
}
