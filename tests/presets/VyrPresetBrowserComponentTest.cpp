#include "CatalogueFixture.h"
#include "MomentaryPress.h"
#include "RecordingPresetBrowser.h"
#include "../editor/EditorFixture.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
/** A browser over a scratch presets tree, opened in a parent of editor size. */
struct OpenBrowser
{
    OpenBrowser()
    {
        parent.setSize (1600, 900);
        processor.directory = tree.root.getFullPathName() + "/";
        browser = std::make_unique<VyrPresetBrowserComponent> (parent, processor, properties, processor.directory);
    }

    /** Opens the browser (its first opening scans) and lets the timer pick the scan up. */
    void openAndScan()
    {
        browser->showInParent();
        finishScan();
    }

    void finishScan()
    {
        CatalogueFixture::waitForScan (*browser->presetListBox);
        browser->timerCallback();
    }

    void selectRow (int row)
    {
        browser->presetListBox->table.selectRow (row);
        browser->presetListBox->dispatchPendingMessages();
    }

    [[nodiscard]] juce::String pathOfRow (int row) const { return browser->presetListBox->visiblePresets[row].filePath; }

    CatalogueFixture tree;
    VyrPropertiesBase properties;
    RecordingPresetBrowser processor;
    juce::Component parent;
    std::unique_ptr<VyrPresetBrowserComponent> browser;
};

/** What the chip views hold: display texts, selected ones in brackets. */
juce::StringArray chipsOf (const VyrFilterView& view)
{
    juce::StringArray texts;

    for (const auto* chip : view.filterList->chips)
        texts.add (chip->selected ? "[" + chip->displayText + "]" : chip->displayText);

    return texts;
}

struct NoListener final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
};
} // namespace

TEST (VyrPresetBrowserComponent, BrowserScaleTextsGiveClampedZooms)
{
    const struct
    {
        const char* text;
        float scale;
    } cases[] = { { "99", 1.44f }, { "10", 1.44f }, { "9.99", 1.5f }, { "1", 1.0f }, { "0.7", 0.7f },
                  { "0.2", 0.41f }, { "-3", 0.41f }, { "not a number", 0.41f }, { "", 0.41f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (VyrPresetBrowserComponent::parseBrowserScale (c.text), c.scale);
    }
}

TEST (VyrPresetBrowserComponent, StoredZoomIsReadClampedAndWrittenBack)
{
    OpenBrowser b;
    b.properties.setProperty (browserScaleProperty, "99");
    b.browser = std::make_unique<VyrPresetBrowserComponent> (b.parent, b.processor, b.properties, b.processor.directory);
    EXPECT_FLOAT_EQ (b.browser->browserScale, 1.44f);
    EXPECT_FLOAT_EQ (b.properties.getProperty (browserScaleProperty, {}).getFloatValue(), 1.44f);

    for (int i = 0; i < 10; ++i)
        b.browser->setScaling (b.browser->browserScale * 1.05f);
    EXPECT_FLOAT_EQ (b.browser->browserScale, 1.5f);
    EXPECT_EQ (b.browser->presetListBox->table.getRowHeight(), 48);

    for (int i = 0; i < 60; ++i)
        b.browser->setScaling (b.browser->browserScale * 0.95f);
    EXPECT_FLOAT_EQ (b.browser->browserScale, 0.41f);
    EXPECT_FLOAT_EQ (b.browser->presetInfo->panelScale, 0.41f);
    EXPECT_FLOAT_EQ (b.properties.getProperty (browserScaleProperty, {}).getFloatValue(), 0.41f);
}

TEST (VyrPresetBrowserComponent, ChipRebuildKeepsSelectionByFilterText)
{
    NoListener listener;
    VyrFilterViewList list (listener, 1.0f);
    list.availableWidth = 300;
    list.initializeAllComponents ({ "Drums", "Mix", "Bass" }, { "Drums", "Mix", "Bass" });
    list.chips[1]->selected = true;
    list.chips[2]->selected = true;
    EXPECT_EQ (list.getFilterStrings(), juce::StringArray ({ "Mix", "Bass" }));

    const auto longTag = juce::String ("a-very-long-tag-name-that-has-forty-chars").substring (0, 40);
    list.initializeAllComponents ({ "bass", "Mix", "Keys", longTag }, { "bass", "Mix", "Keys", longTag });

    ASSERT_EQ (list.chips.size(), 4);
    EXPECT_FALSE (list.chips[0]->selected); // the filter text is compared exactly
    EXPECT_TRUE (list.chips[1]->selected);
    EXPECT_FALSE (list.chips[2]->selected);
    EXPECT_EQ (list.chips[3]->displayText, "..." + longTag.getLastCharacters (28));
    EXPECT_EQ (list.chips[3]->filterString, longTag);
    EXPECT_EQ (list.getFilterStrings(), juce::StringArray ({ "Mix" }));

    // A chip wider than the view starts a new row, even as the first chip.
    list.availableWidth = 10;
    list.showComponents();
    EXPECT_EQ (list.chips[0]->getY(), (int) (2 + 32));
}

TEST (VyrPresetBrowserComponent, FirstOpeningScansAndBuildsTheChips)
{
    OpenBrowser b;
    b.openAndScan();

    EXPECT_FALSE (b.browser->busy.load());
    EXPECT_EQ (b.browser->getBounds(), b.parent.getLocalBounds());
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 9);
    EXPECT_EQ (chipsOf (*b.browser->soundbankFilterView), juce::StringArray ({ "B", "Basic", "custom", "Drums", "Mix" }));
    EXPECT_EQ (chipsOf (*b.browser->tagFilterView), juce::StringArray ({ "drum", "loop", "Stereo" }));

    // A chip click (its change message) filters the table.
    b.browser->soundbankFilterView->filterList->chips[3]->selected = true;
    b.browser->changeListenerCallback (b.browser->soundbankFilterView->filterList->chips[3]);
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 3);
}

TEST (VyrPresetBrowserComponent, SelectingRowsLoadsPresetsThroughTheProcessor)
{
    OpenBrowser b;
    b.openAndScan();

    b.selectRow (3);
    EXPECT_EQ (b.processor.loaded, juce::StringArray ({ b.pathOfRow (3) }));
    EXPECT_EQ (b.browser->nameEditor.getText(), "Kick 2");
    EXPECT_TRUE (b.browser->saveButton->isVisible());
    EXPECT_FALSE (b.browser->saveButton->isEnabled()); // nothing edited yet

    // The preset already loaded is not loaded again, but the panel still follows it.
    b.selectRow (3);
    EXPECT_EQ (b.processor.loaded.size(), 1);

    b.selectRow (6);
    EXPECT_EQ (b.browser->presetInfo->authorEditor.getText(), "Ann");
    EXPECT_EQ (b.browser->presetInfo->soundbankEditor.getText(), "custom");
    EXPECT_EQ (b.browser->presetInfo->tagsEditor.getText(), "drum  loop");

    // A failed load is said in the browser; the name field still names the selected file.
    b.processor.failLoads = true;
    b.selectRow (0);
    EXPECT_TRUE (b.browser->getMessage().contains ("not a VYR-EQ preset"));
    EXPECT_TRUE (b.browser->messageLabel.isVisible());
    EXPECT_EQ (b.browser->nameEditor.getText(), "Deep");

    // A double-click loads (through the selection) and closes.
    b.processor.failLoads = false;
    b.browser->presetListBox->cellDoubleClicked (2, 2, CatalogueFixture::anyMouseEvent (*b.browser, 2));
    b.browser->presetListBox->dispatchPendingMessages();
    EXPECT_FALSE (b.browser->isOpen());
}

TEST (VyrPresetBrowserComponent, AScanFinishingWhileHiddenIsPickedUpWhenShown)
{
    OpenBrowser b;
    b.browser->showInParent();
    b.parent.removeChildComponent (b.browser.get()); // closed while the first scan runs

    CatalogueFixture::waitForScan (*b.browser->presetListBox);
    for (int tick = 0; tick < 3; ++tick)
        b.browser->timerCallback();

    EXPECT_TRUE (b.browser->busy.load()); // still scanning as far as actions go: a second scan must not start
    EXPECT_TRUE (b.browser->presetListBox->scanFinished);
    EXPECT_TRUE (b.browser->soundbankFilterView->filterList->chips.isEmpty());

    b.browser->showInParent();
    b.browser->timerCallback();
    EXPECT_FALSE (b.browser->busy.load());
    EXPECT_FALSE (b.browser->presetListBox->scanFinished);
    EXPECT_EQ (b.browser->soundbankFilterView->filterList->chips.size(), 5);
}

TEST (VyrPresetBrowserComponent, ButtonsAreRefusedDuringAScan)
{
    OpenBrowser b;
    b.openAndScan();
    b.browser->readAllPresets (true);
    ASSERT_TRUE (b.browser->busy.load());

    b.browser->favouritesButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (b.browser->favouritesOnly);

    b.finishScan();
    b.browser->favouritesButton->setToggleState (false, juce::dontSendNotification);
    b.browser->favouritesButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (b.browser->favouritesOnly);
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 0);

    // RELOAD switches the favourites filter off again and leaves no chip selected.
    b.browser->reloadButton.setToggleState (true, juce::dontSendNotification);
    b.browser->buttonClicked (&b.browser->reloadButton);
    b.finishScan();
    EXPECT_FALSE (b.browser->favouritesOnly);
    EXPECT_FALSE (b.browser->favouritesButton->getToggleState());
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 9);
}

TEST (VyrPresetBrowserComponent, DeleteActsOnThePresetNamedInTheDialog)
{
    OpenBrowser b;
    b.openAndScan();
    const auto kick2 = juce::File (b.pathOfRow (3));
    const auto kick10 = juce::File (b.pathOfRow (4));

    // With nothing selected there is nothing to delete.
    pressMomentary (*b.browser->deleteButton);
    EXPECT_EQ (b.browser->deleteDialog, nullptr);

    b.selectRow (3);
    pressMomentary (*b.browser->deleteButton);
    ASSERT_NE (b.browser->deleteDialog, nullptr);
    EXPECT_EQ (b.browser->deleteDialog->getParentComponent(), b.browser.get());

    b.selectRow (4); // the selection moves while the dialog is open
    pressMomentary (*b.browser->deleteDialog->getButtons()[1]);

    EXPECT_FALSE (kick2.exists());
    EXPECT_TRUE (kick2.getSiblingFile ("Kick 2.vyreq.deleted").existsAsFile());
    EXPECT_TRUE (kick10.existsAsFile());

    b.finishScan();
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 8);

    // CANCEL touches nothing.
    b.selectRow (0);
    pressMomentary (*b.browser->deleteButton);
    pressMomentary (*b.browser->deleteDialog->getButtons()[0]);
    EXPECT_TRUE (juce::File (b.pathOfRow (0)).existsAsFile());
    EXPECT_EQ (b.browser->deleteDialog->getParentComponent(), nullptr);
}

TEST (VyrPresetBrowserComponent, SaveRenamesTheShownFileAndKeepsItsFavouriteMark)
{
    OpenBrowser b;
    b.tree.write ("favorite.txt", "Drums  Kick 2");
    b.openAndScan();
    b.selectRow (3);
    ASSERT_EQ (b.processor.programName, "Kick 2");

    // Nothing edited: the save icon does nothing.
    pressMomentary (*b.browser->saveButton);
    EXPECT_TRUE (b.tree.root.getChildFile ("Drums/Kick 2.vyreq").existsAsFile());

    b.browser->nameEditor.setText ("Kick 10", true); // another preset's name: refused, nothing changes
    editor_test::deliverPendingMessages();
    pressMomentary (*b.browser->saveButton);
    EXPECT_TRUE (b.browser->getMessage().contains ("exists already"));
    EXPECT_TRUE (b.tree.root.getChildFile ("Drums/Kick 2.vyreq").existsAsFile());
    EXPECT_EQ (b.browser->presetListBox->visiblePresets[3].presetName, "Kick 2");

    b.browser->nameEditor.setText ("Big Kick", true);
    editor_test::deliverPendingMessages();
    pressMomentary (*b.browser->saveButton);
    const auto renamed = b.tree.root.getChildFile ("Drums/Big Kick.vyreq");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (b.tree.root.getChildFile ("Drums/Kick 2.vyreq").exists());
    EXPECT_EQ (b.browser->presetListBox->visiblePresets[3].presetName, "Big Kick");
    EXPECT_EQ (b.processor.programPath, renamed.getFullPathName());
    EXPECT_EQ (b.processor.programName, "Big Kick");
    EXPECT_EQ (b.tree.root.getChildFile ("favorite.txt").loadFileAsString(), "/Drums/Big Kick.vyreq");
    EXPECT_FALSE (b.browser->saveButton->isEnabled());

    // A metadata edit is written into the selected file and read back into the catalogue.
    b.browser->presetInfo->tagsEditor.setText ("punch; low", true);
    editor_test::deliverPendingMessages();
    EXPECT_TRUE (b.browser->saveButton->isEnabled());
    pressMomentary (*b.browser->saveButton);
    EXPECT_EQ (juce::XmlDocument::parse (renamed)->getStringAttribute ("tags"), "punch low");
    EXPECT_EQ (b.browser->presetListBox->visiblePresets[3].tags, juce::StringArray ({ "punch", "low" }));
    EXPECT_EQ (b.tree.root.getChildFile ("favorite.txt").loadFileAsString(), "/Drums/Big Kick.vyreq");
    EXPECT_EQ (b.processor.loaded[b.processor.loaded.size() - 1], renamed.getFullPathName());

    // A star another instance set since the scan survives the next rename, and so does one an
    // earlier version wrote.
    b.tree.write ("favorite.txt", "Drums punch Big Kick\r\n  Top");
    b.browser->nameEditor.setText ("Bigger Kick", true);
    editor_test::deliverPendingMessages();
    pressMomentary (*b.browser->saveButton);
    EXPECT_EQ (b.tree.root.getChildFile ("favorite.txt").loadFileAsString(), "  Top\r\n/Drums/Bigger Kick.vyreq");
}

TEST (VyrPresetBrowserComponent, DuplicateMakesTheCopyCurrentAndSelectsItAfterTheRescan)
{
    OpenBrowser b;
    b.openAndScan();
    b.selectRow (7); // Top

    pressMomentary (*b.browser->duplicateButton);
    const auto copy = b.tree.root.getChildFile ("Top_000.vyreq");
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_EQ (b.processor.programPath, copy.getFullPathName());

    b.finishScan();
    EXPECT_EQ (b.browser->presetListBox->getNumRows(), 10);
    const auto selected = b.browser->presetListBox->getSelectedPreset();
    ASSERT_TRUE (selected.has_value());
    EXPECT_EQ (selected->filePath, copy.getFullPathName());
}

TEST (VyrPresetBrowserComponent, AStarClickMarksTheFavouriteAndLoadsNothing)
{
    OpenBrowser b;
    b.openAndScan();
    b.selectRow (3); // Kick 2 is loaded and shown
    b.browser->presetInfo->authorEditor.setText ("Me", true); // an edit not yet saved
    editor_test::deliverPendingMessages();
    ASSERT_TRUE (b.browser->presetInfo->authorEdited);

    auto& table = b.browser->presetListBox->table;

    for (const auto row : { 6, 3 })
    {
        SCOPED_TRACE (row);
        const auto wasFavourite = b.browser->presetListBox->visiblePresets[row].isFavorite;

        // Where a hand clicks the star: the component the framework would deliver the click to.
        const auto star = table.getCellPosition (VyrPresetListBox::favouriteColumn, row, true).getCentre();
        auto* target = table.getComponentAt (star);
        ASSERT_NE (target, nullptr);
        editor_test::Hand::click (*target, target->getLocalPoint (&table, star).toFloat());
        editor_test::deliverPendingMessages();

        EXPECT_NE (b.browser->presetListBox->visiblePresets[row].isFavorite, wasFavourite);
        EXPECT_EQ (b.processor.loaded, juce::StringArray ({ b.pathOfRow (3) }));
        EXPECT_EQ (b.browser->presetListBox->table.getSelectedRows().size(), 1);
        EXPECT_TRUE (b.browser->presetListBox->table.isRowSelected (3));
        EXPECT_TRUE (b.browser->presetInfo->authorEdited);
        EXPECT_EQ (b.browser->presetInfo->authorEditor.getText(), "Me");
    }

    // Each star click adds its own line to the file, in the order the stars were set.
    EXPECT_EQ (b.tree.root.getChildFile ("favorite.txt").loadFileAsString(), "/Mix/Meta.vyreq\r\n/Drums/Kick 2.vyreq");
}

TEST (VyrPresetBrowserComponent, SelectionFollowsTheProgramWhateverChangedIt)
{
    OpenBrowser b;
    b.parent.setSize (1600, 300); // only a few rows fit
    b.openAndScan();
    b.selectRow (1);
    b.selectRow (2);
    b.browser->presetListBox->table.selectRow (4, true, false); // a user's multiple selection

    // An undo, or a load from the strip, names another file: the browser follows it alone.
    const auto lastRow = b.browser->presetListBox->getNumRows() - 1;
    b.processor.programPath = b.pathOfRow (lastRow);
    b.browser->timerCallback();
    editor_test::deliverPendingMessages();

    auto& table = b.browser->presetListBox->table;
    EXPECT_EQ (table.getSelectedRows().size(), 1);
    EXPECT_TRUE (table.isRowSelected (lastRow));
    const auto shown = table.getViewport()->getBounds();
    const auto rowArea = table.getRowPosition (lastRow, true);
    EXPECT_TRUE (shown.getY() <= rowArea.getY() && rowArea.getBottom() <= shown.getBottom()) << shown.toString() << " / " << rowArea.toString();
    EXPECT_EQ (b.processor.loaded, juce::StringArray (b.pathOfRow (1), b.pathOfRow (2))); // nothing loaded for it

    // Settings that match no file any more: nothing stays selected.
    b.processor.programPath = {};
    b.browser->timerCallback();
    EXPECT_EQ (table.getSelectedRows().size(), 0);
}

TEST (VyrPresetBrowserComponent, FileNamesTheCatalogueCannotShowAreNamedInTheMessage)
{
    OpenBrowser b;
    const auto latin1 = b.tree.root.getFullPathName().toStdString() + "/Drums/Caf\xE9.vyreq";

    if (auto* file = std::fopen (latin1.c_str(), "w"))
    {
        std::fputs ("<vyr/>", file);
        std::fclose (file);
    }

    b.openAndScan();
    EXPECT_EQ (b.browser->getMessage(), "1 file name(s) not in UTF-8 left out: " + b.tree.root.getFullPathName() + "/Drums/Caf\\xE9.vyreq");
    EXPECT_EQ (b.browser->presetListBox->allPresets.size(), 9) << "the other presets are all there";

    // The framework's own walk, which removes the scratch tree, cannot take the name either.
    std::remove (latin1.c_str());
}

TEST (VyrPresetBrowserComponent, AFieldTakesNoMoreThanAPresetKeepsAndSaysSo)
{
    OpenBrowser b;
    b.openAndScan();
    b.selectRow (6); // Meta

    const struct
    {
        const char* name;
        juce::TextEditor& editor;
        int length;
    } fields[] = {
        { "description", b.browser->presetInfo->descriptionEditor, 8192 },
        { "author", b.browser->presetInfo->authorEditor, 1024 },
        { "soundbank", b.browser->presetInfo->soundbankEditor, 1024 },
    };

    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.name);

        // Pasted, as a hand would: the field keeps what a preset keeps and the browser says why.
        field.editor.setText ({}, false);
        field.editor.insertTextAtCaret (juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5")), field.length + 500));
        editor_test::deliverPendingMessages();

        EXPECT_EQ (field.editor.getTotalNumChars(), field.length);
        EXPECT_TRUE (b.browser->getMessage().contains (field.name)) << b.browser->getMessage();
        EXPECT_TRUE (b.browser->getMessage().contains (juce::String (field.length))) << b.browser->getMessage();
    }
}
