#pragma once

#include "PresetAccessUtility.h"
#include "PresetInfoComponent.h"
#include "VyrFileBrowserTextButtonComponent.h"
#include "VyrFilterView.h"
#include "VyrPresetListBox.h"
#include "core/IVyrLoadPresetBrowser.h"
#include "core/VyrPropertiesBase.h"
#include "editor/VyrBrowserLookAndFeel.h"
#include "editor/VyrDialogComponent.h"
#include "editor/VyrIconButtonComponent.h"

#include <atomic>
#include <memory>

/** The full-window preset browser shown over the main panel: on the left the current preset's
    name, its metadata, the search box with the favourites toggle and the soundbank and tag chips;
    on the right the preset table with a row of text buttons. Selecting a row loads the preset
    through the processor interface; the file actions rename, duplicate, delete, save metadata,
    open the folder and reload. A failure shows as a short message in the left column.

    The owner (the toolbar) keeps it for the editor's lifetime and shows it with showInParent();
    closing only removes it from the parent, so the catalogue, chips and search survive.
    Message thread only, apart from the catalogue's scan thread.
*/
class VyrPresetBrowserComponent : public juce::Component,
                                  public juce::Button::Listener,
                                  public juce::ChangeListener,
                                  public juce::TextEditor::Listener,
                                  public juce::Timer
{
public:
    /** parent: the component the browser covers when shown; all references must outlive it. */
    VyrPresetBrowserComponent (juce::Component& parent, IVyrLoadPresetBrowser& loadBrowser,
                               VyrPropertiesBase& properties, juce::String presetRoot);
    ~VyrPresetBrowserComponent() override;

    //==============================================================================
    /** Adds the browser to its parent and shows it; the first time it scans the presets
        directory; then selects the current preset's row. */
    void showInParent();

    /** The browser is in its parent (closing removes it from there). */
    [[nodiscard]] bool isOpen() const;
    /** Removes the browser from its parent. */
    void close();

    /** Takes the zoom (clamped to 0.41 .. 1.5) for every part and stores it as "BrowserScale". */
    void setScaling (float scaling);

    /** Starts a rescan; keep: the chips, favourites toggle and search stay and are re-applied. */
    void readAllPresets (bool keep);

    /** Hands chips, favourites toggle and search text to the catalogue and re-selects the current preset. */
    void filterChanged();

    /** The zoom a "BrowserScale" text gives: 1.44 for 10 or more (the "unset" default 99), else clamped. */
    [[nodiscard]] static float parseBrowserScale (const juce::String& text);

    /** The message shown for the last failed action; empty when the last action worked. */
    [[nodiscard]] juce::String getMessage() const { return messageLabel.getText(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Escape closes the browser. */
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    static constexpr float minScale = 0.41f, maxScale = 1.5f, defaultScale = 1.44f;

    VyrBrowserLookAndFeel browserLookAndFeel;
    int margin = 20;
    int soundbankHeadingY = 200;
    int tagsHeadingY = 440;
    /** The catalogue has not been scanned since construction. */
    bool presetsNeedReading = false;
    IVyrLoadPresetBrowser& loadBrowser;
    juce::Component& parent;
    VyrPropertiesBase& properties;
    std::unique_ptr<VyrPresetListBox> presetListBox;
    std::unique_ptr<juce::TextEditor> searchBox;
    std::unique_ptr<VyrIconButtonComponent> favouritesButton;
    VyrFileBrowserTextButtonComponent closeButton, openFolderButton, reloadButton, zoomInButton, zoomOutButton;
    const juce::String presetRoot;
    const juce::String presetExtension;
    std::unique_ptr<VyrFilterView> soundbankFilterView, tagFilterView;
    std::unique_ptr<PresetInfoComponent> presetInfo;
    std::unique_ptr<juce::Drawable> searchIcon;
    std::unique_ptr<VyrIconButtonComponent> duplicateButton, deleteButton, saveButton;
    std::unique_ptr<VyrDialogComponent> deleteDialog;
    std::unique_ptr<PresetAccessUtility> presetAccessUtility;
    juce::TextEditor nameEditor;
    juce::Font browserFont;
    float browserScale = defaultScale;
    bool favouritesOnly = false;
    int leftColumnWidth = 0;
    bool keepFilters = false;
    /** A scan is under way: file actions are refused and no second scan starts. */
    std::atomic<bool> busy { false };
    /** The name field was edited since the last selection or save. */
    bool nameEdited = false;
    juce::Label messageLabel;

private:
    void save();
    void askToDelete();
    void deleteConfirmed (const PresetData& preset);
    void duplicate();
    void pickUpFinishedScan();
    /** Selects the row of the program when something else than this browser changed it (an
        undo, the strip's arrows, the menu), so that the selection names what is loaded. */
    void followProgram();
    /** Shows a failure in the left column; an ok result clears the message. */
    void report (const juce::Result& result);
    /** Loads the file through the processor and shows a failure. */
    void load (const juce::String& path);
    void updateRecordPaths (const juce::String& oldPath, const juce::File& renamed);

    int messageTicks = 0;
    /** The program path the selection was last brought in line with. */
    juce::String followedProgramPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrPresetBrowserComponent)
};
