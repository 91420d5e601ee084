/*
 * Opens the preset browser in a desktop window, asks it to delete the first preset, and checks
 * that Escape closes the confirmation while the file and the table's rows stay as they were.
 */
#include "CatalogueFixture.h"
#include "RecordingPresetBrowser.h"
#include "../editor/ScreenHand.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <gtest/gtest.h>

// The browser in a real window, so that keys take the framework's way to the focused component.
// Runs under a virtual X display (see tests/e2e) and skips without one.
TEST (DeleteConfirmation, EscapeCancelsItAndDeletesNothing)
{
    if (! editor_test::displayAvailable())
        GTEST_SKIP() << "no display";

    CatalogueFixture tree;
    VyrPropertiesBase properties;
    RecordingPresetBrowser processor;
    processor.directory = tree.root.getFullPathName() + "/";

    juce::Component window;
    window.setSize (1600, 900);
    window.addToDesktop (0);
    window.setVisible (true);
    VyrPresetBrowserComponent browser (window, processor, properties, processor.directory);
    browser.showInParent();
    // Waits for the background scan, then runs the browser's timer step by hand so the scanned
    // rows are in the table before a row is picked.
    CatalogueFixture::waitForScan (*browser.presetListBox);
    browser.timerCallback();

    browser.presetListBox->table.selectRow (0);
    // Delivers what the selection posted before the selected row's file is read.
    browser.presetListBox->dispatchPendingMessages();
    // The file and the row count are taken before the click, to compare with after the cancel.
    const juce::File preset (browser.presetListBox->visiblePresets[0].filePath);
    const auto rows = browser.presetListBox->getNumRows();
    editor_test::ScreenHand hand (window);
    hand.click (*browser.deleteButton);
    ASSERT_NE (browser.deleteDialog, nullptr);
    // The dialog starts out attached to the browser, so its parent becoming null below is what
    // shows the cancel.
    ASSERT_EQ (browser.deleteDialog->getParentComponent(), &browser);

    EXPECT_TRUE (hand.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (browser.deleteDialog->getParentComponent(), nullptr);
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (browser.presetListBox->getNumRows(), rows);
}
