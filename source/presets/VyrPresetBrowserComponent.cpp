#include "VyrPresetBrowserComponent.h"

#include "DesktopOpener.h"
#include "PresetFileActions.h"
#include "files/PresetLibrary.h"
#include "core/VyrEqConstants.h"

#include <BinaryData.h>

namespace
{
constexpr int timerIntervalMs = 200;
/** How long a failure message stays, in timer ticks (about six seconds). */
constexpr int messageTicksShown = 30;

juce::String svg (const char* data, int size)
{
    return juce::String::createStringFromData (data, size);
}

std::unique_ptr<VyrIconButtonComponent> makeFileIcon (const char* data, int size, const juce::String& id)
{
    auto button = std::make_unique<VyrIconButtonComponent> (svg (data, size), juce::Colour (0xffaaaaaa), juce::Colour (0xff888888), true);
    button->setComponentID (id);
    return button;
}
} // namespace

// Builds the full-window preset browser: a catalogue table on the right, a metadata panel, search
// box and soundbank and tag filter views on the left, and a row of buttons along the bottom. A
// scan runs through the list box while busy is set. A 200 ms timer hides failure messages and,
// while the browser is open, picks up a finished scan or follows the program the processor has
// loaded. Selecting a row loads that preset. File actions go through PresetFileActions and
// PresetLibrary, and each failure shows in a message label for about six seconds.
VyrPresetBrowserComponent::VyrPresetBrowserComponent (juce::Component& parentComponent, IVyrLoadPresetBrowser& browser,
                                                      VyrPropertiesBase& settings, juce::String root)
    : loadBrowser (browser),
      parent (parentComponent),
      properties (settings),
      presetRoot (std::move (root)),
      presetExtension (presetFileNameExtension),
      browserFont (juce::Font (14.0f).withStyle (juce::Font::plain).withPointHeight (19.0f * defaultScale))
{
    setComponentID ("presetBrowser");
    setLookAndFeel (&browserLookAndFeel);
    setOpaque (true);
    // Open, it takes the keyboard for Escape, as a dialog does.
    setWantsKeyboardFocus (true);

    // The text buttons are set up alike: no click toggling, so only the flash sets their state,
    // and no keyboard focus, so Escape stays with the browser.
    for (auto [button, text] : { std::pair { &zoomInButton, "+" }, { &zoomOutButton, "-" }, { &closeButton, "CLOSE" },
                                 { &openFolderButton, "OPEN FOLDER..." }, { &reloadButton, "RELOAD" } })
    {
        button->setUp (text, browserScale);
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
        button->setToggleState (false, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }

    // A zoom step multiplies by 1.05 or 0.95; setScaling clamps the result to minScale..maxScale.
    // The toggle check lets only a click's flash act.
    zoomInButton.onClick = [this] { if (zoomInButton.getToggleState()) setScaling (browserScale * 1.05f); };
    zoomOutButton.onClick = [this] { if (zoomOutButton.getToggleState()) setScaling (browserScale * 0.95f); };

    // These three go through buttonClicked, which ignores them during a scan; the zoom buttons do
    // not.
    for (auto* button : { &closeButton, &openFolderButton, &reloadButton })
        button->addListener (this);

    searchBox = std::make_unique<juce::TextEditor>();
    searchBox->setComponentID ("search");
    searchBox->addListener (this);
    // Escape typed in the search box closes the browser, as Escape does on the browser itself.
    searchBox->onEscapeKey = [this] { close(); };
    // Dimmer than typed text, yet 4.5:1 on the box.
    searchBox->setTextToShowWhenEmpty ("Search...", juce::Colour (0xff9a9a9a));
    searchBox->setFont (browserFont);
    searchBox->setJustification (juce::Justification::centredLeft);
    searchBox->setBorder ({});
    addAndMakeVisible (*searchBox);

    favouritesButton = std::make_unique<VyrIconButtonComponent> (svg (BinaryData::star_filled_24dp_svg, BinaryData::star_filled_24dp_svgSize),
                                                                 juce::Colour (0xff0ba9e3), juce::Colour (0xff3d3d3d), false);
    favouritesButton->setComponentID ("favourites");
    favouritesButton->addListener (this);
    addAndMakeVisible (*favouritesButton);

    presetListBox = std::make_unique<VyrPresetListBox> (browserScale, presetRoot);
    presetListBox->onFavouritesProblem = [this] (const juce::Result& problem) { report (problem); };
    presetListBox->setComponentID ("presetTable");
    presetListBox->addChangeListener (this);
    addAndMakeVisible (*presetListBox);
    // Construction does not scan; the first showInParent does.
    presetsNeedReading = true;

    searchIcon = juce::Drawable::createFromImageData (BinaryData::search24px_svg, BinaryData::search24px_svgSize);
    // A failed parse leaves the icon null; resized then skips it.
    if (searchIcon != nullptr)
    {
        // Black in the SVG takes the label text colour.
        searchIcon->replaceColour (juce::Colours::black, browserLookAndFeel.findColour (juce::Label::textColourId));
        searchIcon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*searchIcon);
    }

    // The browser is the change listener of every chip; changeListenerCallback treats any source
    // other than the list box as a filter change.
    soundbankFilterView = std::make_unique<VyrFilterView> (*this, browserScale);
    soundbankFilterView->setComponentID ("soundbanks");
    addAndMakeVisible (*soundbankFilterView);
    tagFilterView = std::make_unique<VyrFilterView> (*this, browserScale);
    tagFilterView->setComponentID ("tags");
    addAndMakeVisible (*tagFilterView);

    nameEditor.setComponentID ("presetName");
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00121212));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00121212));
    nameEditor.setBorder ({});
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    duplicateButton = makeFileIcon (BinaryData::file_copy_24dp__svg, BinaryData::file_copy_24dp__svgSize, "duplicate");
    deleteButton = makeFileIcon (BinaryData::delete_24dp__svg, BinaryData::delete_24dp__svgSize, "delete");
    saveButton = makeFileIcon (BinaryData::save24px_svg, BinaryData::save24px_svgSize, "save");

    // The file icons start hidden and appear once a preset is selected.
    for (auto* button : { duplicateButton.get(), deleteButton.get(), saveButton.get() })
    {
        button->addListener (this);
        addChildComponent (*button);
    }

    // The panel dims and lights the save icon, so saveButton must exist before the panel is made.
    presetInfo = std::make_unique<PresetInfoComponent> (*presetListBox, browserFont, browserScale, *saveButton);
    presetInfo->onTextCut = [this] (const juce::String& reason) { report (juce::Result::fail (reason)); };
    addAndMakeVisible (*presetInfo);
    presetInfo->setSaveAvailable (false);

    messageLabel.setComponentID ("message");
    messageLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff5a1f1f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffeeeeee));
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (messageLabel);

    // With no stored value, the default "99" gives defaultScale; see parseBrowserScale.
    setScaling (parseBrowserScale (properties.getProperty (browserScaleProperty, "99")));

    presetAccessUtility = std::make_unique<PresetAccessUtility> (loadBrowser, &parent, properties, presetRoot);
    startTimer (timerIntervalMs);
}

VyrPresetBrowserComponent::~VyrPresetBrowserComponent()
{
    // No tick runs during teardown, and the list box stops calling back before anything is
    // destroyed.
    stopTimer();
    presetListBox->removeAllChangeListeners();
    // The panel holds the save icon, which is declared after it and so would go first.
    presetInfo.reset();
    // The look and feel is detached before the members that use it are destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
float VyrPresetBrowserComponent::parseBrowserScale (const juce::String& text)
{
    // getFloatValue gives 0 for text without a number, so that text ends up clamped into
    // minScale..maxScale. Any value of 10 or more, "99" included, gives defaultScale. A non-finite
    // value below 10 gives minScale.
    const auto value = text.getFloatValue();

    if (value >= 10.0f)
        return defaultScale;

    return std::isfinite (value) ? juce::jlimit (minScale, maxScale, value) : minScale;
}

void VyrPresetBrowserComponent::setScaling (float scaling)
{
    // A non-finite input takes defaultScale; every scaled child and the stored property get the
    // clamped value.
    browserScale = juce::jlimit (minScale, maxScale, std::isfinite (scaling) ? scaling : defaultScale);
    const auto s = browserScale;

    browserFont = browserFont.withPointHeight (19.0f * s);
    searchBox->setFont (browserFont);
    searchBox->applyFontToAllText (browserFont);

    for (auto* button : { &closeButton, &openFolderButton, &reloadButton, &zoomInButton, &zoomOutButton })
        button->setScale (s);

    presetListBox->setScale (s);
    presetInfo->setScaling (s);
    soundbankFilterView->setScaling (s);
    tagFilterView->setScaling (s);
    messageLabel.setFont (browserFont);

    // Stored as text, which parseBrowserScale reads at the next construction.
    properties.setProperty (browserScaleProperty, juce::String (s));
    resized();
    repaint();
}

bool VyrPresetBrowserComponent::isOpen() const
{
    // Open means a visible child of parent; close only removes it from parent.
    return getParentComponent() == &parent && isVisible();
}

void VyrPresetBrowserComponent::showInParent()
{
    setVisible (true);
    parent.addAndMakeVisible (this);

    // resized first makes the browser cover its parent, then the first scan starts.
    if (presetsNeedReading)
    {
        resized();
        readAllPresets (false);
        presetsNeedReading = false;
    }

    // Selects the row of the program the processor has loaded.
    presetListBox->selectRowOfFile (loadBrowser.getProgramFullPath());
    // The browser takes keyboard focus so that keyPressed sees Escape.
    grabKeyboardFocus();
}

void VyrPresetBrowserComponent::close()
{
    // Also during a scan: its result waits until the browser is shown again.
    parent.removeChildComponent (this);
}

bool VyrPresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

//==============================================================================
void VyrPresetBrowserComponent::readAllPresets (bool keep)
{
    // A second scan would race the running one on the staging arrays.
    if (busy.exchange (true))
        return;

    // keepFilters tells pickUpFinishedScan whether to reapply the current filters or rebuild the
    // chips from the new catalogue.
    keepFilters = keep;

    // Records change under the panel during a scan, so the fields are emptied and nothing can be
    // saved until a row is selected again.
    presetInfo->clearData();
    nameEdited = false;
    presetInfo->setSaveAvailable (false);

    // Without keep, the favourites filter is switched off and the chips are emptied; with keep
    // they stay, and so do their selections.
    if (! keep)
    {
        presetListBox->showFavouritesOnly = false;
        favouritesButton->setToggleState (false, juce::dontSendNotification);
        favouritesOnly = false;
        soundbankFilterView->filterList->initializeAllComponents ({}, {});
        tagFilterView->filterList->initializeAllComponents ({}, {});
    }

    presetListBox->clearCatalogue();
    presetListBox->loadLibrary (PresetLibrary::forFolder (juce::File (presetRoot), presetExtension));
}

void VyrPresetBrowserComponent::timerCallback()
{
    // The countdown runs even while the browser is closed. The label hides on the tick that
    // reaches zero: the 30th tick, about six seconds.
    if (messageTicks > 0 && --messageTicks == 0)
        messageLabel.setVisible (false);

    if (! isOpen())
        return;

    // A scan finished while hidden waits here; busy stays set until it is picked up.
    if (presetListBox->scanFinished)
        pickUpFinishedScan();
    else if (! busy.load())
        followProgram();
}

void VyrPresetBrowserComponent::followProgram()
{
    // The browser acts only when the program path differs from the one last seen, so between
    // program changes the user can select other rows freely.
    const auto path = loadBrowser.getProgramFullPath();

    if (path == followedProgramPath)
        return;

    followedProgramPath = path;

    // A selection the user made for this program stays as it is, with any further rows in it.
    if (const auto selected = presetListBox->getSelectedPreset(); selected.has_value() && selected->filePath == path)
        return;

    presetListBox->selectRowOfFile (path);
}

void VyrPresetBrowserComponent::pickUpFinishedScan()
{
    // The flag is cleared first, so each finished scan is picked up once.
    presetListBox->scanFinished = false;

    // The user can rename what the catalogue cannot show once they know where it is.
    if (const auto& skipped = presetListBox->skippedNames; ! skipped.isEmpty())
        report (juce::Result::fail (juce::String (skipped.size()) + " file name(s) not in UTF-8 left out: " + skipped[0]));

    if (keepFilters)
    {
        filterChanged();
    }
    else
    {
        juce::StringArray names, sortKeys;
        // Bank chips filter by bank name and show the sort key as their text.
        presetListBox->getBanks (names, sortKeys);
        soundbankFilterView->filterList->initializeAllComponents (names, sortKeys);

        const auto tags = presetListBox->getTags();
        // Tag chips filter by the tag and show the same text.
        tagFilterView->filterList->initializeAllComponents (tags, tags);
        presetListBox->selectRowOfFile (loadBrowser.getProgramFullPath());
    }

    presetListBox->resized();
    presetListBox->repaint();
    // busy clears only here, after the catalogue is shown; until then buttonClicked,
    // readAllPresets and deleteConfirmed do nothing.
    busy.exchange (false);
}

void VyrPresetBrowserComponent::filterChanged()
{
    // Every filter source is read into the list box before the search runs with them.
    presetListBox->showFavouritesOnly = favouritesOnly;
    presetListBox->selectedSoundbanks = soundbankFilterView->filterList->getFilterStrings();
    presetListBox->selectedTags = tagFilterView->filterList->getFilterStrings();
    presetListBox->searchFor (searchBox->getText());
    presetListBox->selectRowOfFile (loadBrowser.getProgramFullPath());
}

void VyrPresetBrowserComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Changes are ignored while the list is hidden.
    if (! presetListBox->isVisible())
        return;

    // The chips are the only other broadcasters this listener is registered with.
    if (source != presetListBox.get())
    {
        filterChanged();
        return;
    }

    const auto selected = presetListBox->getSelectedPreset();

    // A selected record with an empty path skips to the double-click check. One whose file is gone
    // changes nothing at all.
    if (selected.has_value() && selected->filePath.isNotEmpty())
    {
        if (! juce::File (selected->filePath).existsAsFile())
            return;

        // Selecting the row of the program already loaded does not load it again.
        if (selected->filePath != loadBrowser.getProgramFullPath())
            load (selected->filePath);

        presetInfo->updateData();
        // The name of the file shown, so that a rename acts on exactly this file.
        nameEditor.setText (selected->presetName, false);
        nameEdited = false;
        presetInfo->setSaveAvailable (false);

        for (auto* button : { saveButton.get(), deleteButton.get(), duplicateButton.get() })
            button->setVisible (true);
    }

    // A double-click closes the browser after the load above; the flag is cleared so it acts once.
    if (presetListBox->rowDoubleClicked)
    {
        presetListBox->rowDoubleClicked = false;
        parent.removeChildComponent (this);
    }
}

void VyrPresetBrowserComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == searchBox.get())
    {
        presetListBox->searchFor (searchBox->getText());
    }
    else if (&editor == &nameEditor)
    {
        const auto selected = presetListBox->getSelectedPreset();
        // A name edit counts only while a selected preset exists on disk. The save icon lights for
        // a name edit or any field edit.
        nameEdited = selected.has_value() && juce::File (selected->filePath).existsAsFile();
        presetInfo->setSaveAvailable (nameEdited || presetInfo->anyFieldEdited());
    }
}

void VyrPresetBrowserComponent::report (const juce::Result& result)
{
    // An ok result hides and empties the message.
    if (result.wasOk())
    {
        messageLabel.setVisible (false);
        messageLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    messageLabel.setText (result.getErrorMessage(), juce::dontSendNotification);
    messageLabel.setVisible (true);
    messageLabel.toFront (false);
    // Each failure shows its own text and restarts the six-second countdown.
    messageTicks = messageTicksShown;
}

void VyrPresetBrowserComponent::load (const juce::String& path)
{
    // The load's result is reported: ok clears the message, a failure shows it.
    report (loadBrowser.loadPreset (path));
}

//==============================================================================
void VyrPresetBrowserComponent::buttonClicked (juce::Button* button)
{
    // During a scan every button is ignored, the favourites star included.
    if (busy.load())
        return;

    // Each action here needs its button's toggle state on; the favourites star acts on whichever
    // state it has.
    if (button == &closeButton && closeButton.getToggleState())
        close();
    else if (button == &reloadButton && reloadButton.getToggleState())
        readAllPresets (false);
    else if (button == saveButton.get() && saveButton->getToggleState())
        save();
    else if (button == deleteButton.get() && deleteButton->getToggleState())
        askToDelete();
    else if (button == duplicateButton.get() && duplicateButton->getToggleState())
        duplicate();
    else if (button == &openFolderButton && openFolderButton.getToggleState())
        report (DesktopOpener::open (juce::File (presetRoot)));
    else if (button == favouritesButton.get())
    {
        favouritesOnly = favouritesButton->getToggleState();
        filterChanged();
    }
}

void VyrPresetBrowserComponent::updateRecordPaths (const juce::String& oldPath, const juce::File& renamed)
{
    // Each array holds its own records, so the renamed one is rewritten in both; only the first
    // match in each array is changed.
    for (auto* records : { &presetListBox->allPresets, &presetListBox->visiblePresets })
    {
        for (auto& record : *records)
        {
            if (record.filePath == oldPath)
            {
                record.filePath = renamed.getFullPathName();
                record.relativeFolder = presetListBox->getRelativePresetPath (renamed);
                record.presetName = renamed.getFileNameWithoutExtension();
                break;
            }
        }
    }
}

void VyrPresetBrowserComponent::save()
{
    const auto selected = presetListBox->getSelectedPreset();

    // Nothing happens without a selection or an edit.
    if (! selected.has_value() || ! (nameEdited || presetInfo->anyFieldEdited()))
        return;

    auto current = *selected;
    const auto newName = nameEditor.getText().trim();

    // A name edited back to the current one, ignoring surrounding spaces, renames nothing.
    if (nameEdited && newName != current.presetName.trim())
    {
        juce::File renamed;
        const auto result = PresetFileActions::renamePreset (juce::File (current.filePath), newName, renamed);

        if (result.failed())
        {
            report (result);
            return;
        }

        // before keeps the old name and path for moveFavourite.
        const auto before = current;
        const auto oldPath = current.filePath;
        // The library and the settings hear of the removed and the new file; the catalogue records
        // are updated in place, without a rescan.
        PresetLibrary::presetRemoved (juce::File (oldPath));
        PresetLibrary::presetWritten (renamed);
        properties.presetWritten (renamed);
        updateRecordPaths (oldPath, renamed);
        current.presetName = renamed.getFileNameWithoutExtension();
        current.filePath = renamed.getFullPathName();
        // A failed favourite move is reported, but the rename stands.
        report (presetListBox->moveFavourite (before, current));

        // The processor keeps its program under the new name only when that program is this file.
        if (loadBrowser.getProgramFullPath() == oldPath)
        {
            loadBrowser.setProgramFullPath (renamed.getFullPathName());
            loadBrowser.setProgramNameInternal (renamed.getFileNameWithoutExtension());
        }

        presetListBox->repaint();
    }

    nameEdited = false;

    if (presetInfo->anyFieldEdited())
    {
        // Only flagged fields are set; the others stay empty, and writeMetadata leaves those
        // attributes as they are.
        PresetFileActions::MetadataEdit edit;
        if (presetInfo->authorEdited) edit.author = presetInfo->authorEditor.getText();
        if (presetInfo->soundbankEdited) edit.soundbank = presetInfo->soundbankEditor.getText();
        if (presetInfo->tagsEdited) edit.tags = presetInfo->tagsEditor.getText();
        if (presetInfo->descriptionEdited) edit.description = presetInfo->descriptionEditor.getText();

        // The edit is written to every selected row, not only to the preset shown in the panel.
        const auto rows = presetListBox->table.getSelectedRows();
        auto favourites = juce::Result::ok();

        for (int i = 0; i < rows.size(); ++i)
        {
            const auto row = rows[i];

            // Selected rows outside the visible array are skipped.
            if (! juce::isPositiveAndBelow (row, presetListBox->visiblePresets.size()))
                continue;

            auto& record = presetListBox->visiblePresets.getReference (row);

            // Files already written stay written; the panel keeps its edits for the rest.
            if (const auto result = PresetFileActions::writeMetadata (juce::File (record.filePath), edit); result.failed())
            {
                // On failure the edit flags stay set and the save icon stays lit, so the user can
                // try again. The shown preset is loaded again.
                report (result);
                presetInfo->setSaveAvailable (true);
                load (current.filePath);
                return;
            }

            // Older favourite lines hold the soundbank and the first tag.
            const auto before = record;
            // loadXmlData rereads the record from the rewritten file. If its unique string
            // changed, its favourite entry has to follow it.
            VyrPresetListBox::loadXmlData (record);

            if (record.getUniqueString() != before.getUniqueString())
                if (const auto moved = presetListBox->moveFavourite (before, record); moved.failed())
                    favourites = moved;

            // allPresets holds its own record for the file, which is reread too.
            for (auto& entry : presetListBox->allPresets)
            {
                if (entry.filePath == record.filePath)
                {
                    VyrPresetListBox::loadXmlData (entry);
                    break;
                }
            }
        }

        // One report covers every favourite move; when several fail, the last failure is the one
        // shown.
        report (favourites);
    }

    // The panel refills from the reread record, which also clears its flags.
    presetInfo->updateData();
    // The name editor shows the file's name, renamed or not.
    nameEditor.setText (juce::File (current.filePath).getFileNameWithoutExtension(), false);
    presetInfo->setSaveAvailable (false);
    presetListBox->repaint();

    // The processor takes the saved metadata and state from disk again.
    if (const auto reloaded = loadBrowser.loadPreset (current.filePath); reloaded.failed())
        report (reloaded);
}

void VyrPresetBrowserComponent::askToDelete()
{
    const auto selected = presetListBox->getSelectedPreset();

    if (! selected.has_value())
        return;

    // The dialog acts on the preset named in it, whatever is selected when it is answered.
    const auto preset = *selected;
    // The dialog covers the whole browser and holds a 600 by 300 box at scale 1. Answer 0 is
    // CANCEL, so only YES deletes.
    deleteDialog = std::make_unique<VyrDialogComponent> (
        *this, "Delete the Preset \"" + preset.presetName + "\" ?", (int) (600 * browserScale), (int) (300 * browserScale),
        browserFont.getHeight(), juce::StringArray { "CANCEL", "YES" },
        [safeThis = juce::Component::SafePointer<VyrPresetBrowserComponent> (this), preset] (int index)
        {
            if (safeThis != nullptr && index > 0)
                safeThis->deleteConfirmed (preset);
        });
    deleteDialog->setBounds (getLocalBounds());
    addAndMakeVisible (*deleteDialog);
    deleteDialog->toFront (true);
}

void VyrPresetBrowserComponent::deleteConfirmed (const PresetData& preset)
{
    // A scan may have started since the dialog opened; the delete is then dropped.
    if (busy.load())
        return;

    juce::File moved;

    if (const auto result = PresetFileActions::deletePreset (juce::File (preset.filePath), moved); result.failed())
    {
        report (result);
        return;
    }

    // The library hears of the removal under the preset's old path.
    PresetLibrary::presetRemoved (juce::File (preset.filePath));

    // Move the selection to a neighbour of the deleted row and load that preset.
    auto& table = presetListBox->table;
    int row = -1;

    // row stays -1 when the preset is not visible; with several matches the last one wins.
    for (int i = 0; i < presetListBox->visiblePresets.size(); ++i)
        if (presetListBox->visiblePresets.getReference (i).filePath == preset.filePath)
            row = i;

    // Example: deleting row 0 of 5 selects and loads row 1; deleting row 3 selects row 2. With
    // fewer than two rows, no neighbour is selected.
    if (row >= 0 && presetListBox->getNumRows() >= 2)
    {
        const auto neighbour = row > 0 ? row - 1 : row + 1;
        table.selectRow (neighbour, true, false);
        load (presetListBox->visiblePresets.getReference (neighbour).filePath);
    }

    // The rescan keeps the filters; until it is picked up, buttons are ignored.
    readAllPresets (true);
}

void VyrPresetBrowserComponent::duplicate()
{
    const auto selected = presetListBox->getSelectedPreset();

    if (! selected.has_value())
        return;

    juce::File copy;

    if (const auto result = PresetFileActions::duplicatePreset (juce::File (selected->filePath), copy); result.failed())
    {
        report (result);
        return;
    }

    PresetLibrary::presetWritten (copy);

    // The scan keeps the filters. The copy is loaded once the scan has started, and filterChanged
    // then selects the loaded program's row when the scan is picked up.
    readAllPresets (true);
    load (copy.getFullPathName());
}

//==============================================================================
void VyrPresetBrowserComponent::paint (juce::Graphics& g)
{
    const auto s = browserScale;
    const auto headerHeight = presetListBox->table.getHeaderHeight();
    // The left column gets a lighter band behind the metadata panel and another behind the search
    // box, then a heading above each filter view.
    g.fillAll (juce::Colour (0xff181818));
    g.setColour (juce::Colour (0xff181818));
    g.fillRect (0, 0, leftColumnWidth, getHeight());

    g.setColour (juce::Colour (0xff202020));
    g.fillRect (0, headerHeight, leftColumnWidth, presetInfo->getHeight());
    g.fillRect (0, searchBox->getY() - (int) ((float) margin * 0.5f), leftColumnWidth, margin + searchBox->getHeight());

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (browserFont.withHeight (0.6f * (float) headerHeight));
    // The headings sit 32 units above the y values resized stores.
    g.drawText ("SOUNDBANKS:", margin, (int) ((float) soundbankHeadingY - 32.0f * s), getWidth(), (int) (30.0f * s),
                juce::Justification::centredLeft, true);
    g.drawText ("TAGS:", margin, (int) ((float) tagsHeadingY - 32.0f * s), getWidth(), (int) (30.0f * s),
                juce::Justification::centredLeft, true);
}

void VyrPresetBrowserComponent::resized()
{
    // The browser always covers its parent; a size change lays everything out with the new size.
    if (getParentComponent() == &parent && getBounds() != parent.getLocalBounds())
    {
        // setBounds runs resized again, which then lays out with the parent's size; returning here
        // avoids a layout at the old size.
        setBounds (parent.getLocalBounds());
        return;
    }

    const auto s = browserScale;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto headerHeight = presetListBox->table.getHeaderHeight();

    const auto r = (int) (40.0f * s);
    margin = (int) (20.0f * s);
    const auto m = margin;
    // The left column takes about 45% of the width plus a margin, never less than 360 units.
    // Example at scale 1, width 1100: 10 + 500 + 20 = 530.
    leftColumnWidth = (int) std::max (10.0f * s + (float) w * (1.0f / 2.2f) + (float) m, 360.0f * s);
    const auto l = leftColumnWidth;

    // The height 10 is only a placeholder: the width makes the panel lay out its editors, and its
    // real height is then the description's bottom plus 20 units.
    presetInfo->setBounds (m, headerHeight + m / 2, l - 2 * m, 10);
    presetInfo->setSize (presetInfo->getWidth(), (int) (20.0f * s + (float) presetInfo->descriptionEditor.getBottom()));

    const auto searchX = (int) (64.0f * s);
    searchBox->setBounds (searchX, presetInfo->getBottom() + m / 2, (int) ((float) l - 74.0f * s - (float) searchX), (int) (36.0f * s));

    soundbankHeadingY = (int) (40.0f * s + (float) m + (float) searchBox->getBottom());
    // The space below the search box is split in half between the soundbank view and the tag view.
    tagsHeadingY = soundbankHeadingY + (h - soundbankHeadingY) / 2;
    soundbankFilterView->setBounds (m, soundbankHeadingY, l - m, (h - soundbankHeadingY) / 2 - 2 * m);
    tagFilterView->setBounds (m, tagsHeadingY, l - m, (int) ((float) (h - tagsHeadingY) - 8.0f * s));

    presetListBox->setBounds (l, 0, w - l, h - r);

    const auto small = (int) (40.0f * s);
    zoomOutButton.setBounds (l, h - r - 1, small, r);
    zoomInButton.setBounds (zoomOutButton.getRight() + 1, h - r - 1, small, r);
    // The three text buttons share what is left after the two zoom buttons and the 1-pixel gaps.
    // Example: width 1100, left column 530, scale 1: (1100 - 80 - 530 - 2) / 3 = 162.
    const auto b = (w - 2 * small - l - 2) / 3;
    reloadButton.setBounds (zoomInButton.getRight() + 1, h - r - 1, b, r);
    openFolderButton.setBounds (reloadButton.getRight() + 1, h - r - 1, b, r);
    closeButton.setBounds (openFolderButton.getRight() + 1, h - r - 1, b, r);

    favouritesButton->setBounds (searchBox->getRight() + m, searchBox->getY(), (int) (34.0f * s), (int) (34.0f * s));

    if (searchIcon != nullptr)
    {
        // The icon's final place comes from the transform, which fits it into a 38-unit square at
        // the search box's top.
        searchIcon->setBounds (6, 0, 12, 12);
        if (38.0f * s > 0.0f)
            searchIcon->setTransformToFit ({ 12.0f, (float) searchBox->getY(), 38.0f * s, 38.0f * s }, juce::RectanglePlacement::centred);
    }

    // Save, duplicate and delete sit in the header near the right edge of the left column. Delete
    // is 4 pixels larger than duplicate and moved 2 up and left, so both share a centre line.
    saveButton->setBounds (juce::roundToInt ((float) l - 96.0f * s), juce::roundToInt (10.0f * s), juce::roundToInt (30.0f * s), juce::roundToInt (30.0f * s));
    const auto duplicateSize = juce::roundToInt (std::max (30.0f * s - 4.0f, 0.0f));
    duplicateButton->setBounds (juce::roundToInt ((float) saveButton->getWidth() + 2.0f + 6.0f * s + (float) l - 96.0f * s),
                                juce::roundToInt (10.0f * s + 2.0f), duplicateSize, duplicateSize);
    deleteButton->setBounds (duplicateButton->getX() + (int) ((float) duplicateButton->getWidth() + 6.0f * s) - 2, duplicateButton->getY() - 2,
                             duplicateButton->getWidth() + 4, duplicateButton->getHeight() + 4);

    const auto nameFont = browserFont.withHeight (0.6f * (float) headerHeight);
    nameEditor.setFont (nameFont);
    nameEditor.applyFontToAllText (nameFont);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setBounds ((int) (18.0f * s), 0, l, (int) ((float) headerHeight - 2.0f * s));

    // The message covers the bottom row under the left column.
    messageLabel.setBounds (m, h - r - 1, l - 2 * m, r);

    // The filter views have new widths, so the chips are laid out again; the returned selections
    // are not needed.
    soundbankFilterView->filterList->getFilterStrings();
    tagFilterView->filterList->getFilterStrings();
}
