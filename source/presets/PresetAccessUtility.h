#pragma once

#include "core/IVyrLoadPresetBrowser.h"
#include "core/VyrPropertiesBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Saves the current settings as a preset file under a name and folder the user picks in a file
    chooser, and remembers the chosen folder in the settings ("PreviousSampleSavePathKey").
    Owned by the preset browser window; message thread only. */
class PresetAccessUtility
{
public:
    /** browser: the processor; parent: the component the save's questions are shown over; presetsDirectory: the
        folder proposed while no folder is remembered. All must outlive this object. */
    PresetAccessUtility (IVyrLoadPresetBrowser& browser, juce::Component* parent,
                         VyrPropertiesBase& properties, const juce::String& presetsDirectory);
    ~PresetAccessUtility();

    //==============================================================================
    /** Opens the save chooser on proposedFile() and returns at once; the save happens when the
        user confirms. A chooser still open from an earlier call is closed. */
    void savePreset();

    /** The file the chooser proposes: the program name with the preset extension, in the folder
        of the current preset file, else in the remembered folder, else in the presets directory. */
    [[nodiscard]] juce::File proposedFile() const;

    /** The chooser's answer: completes the name with the extension and saves. When the extension
        was added and that file exists, the chooser never asked about it, so the user is asked
        before it is replaced. An empty file (cancelled) does nothing. */
    void saveChosenFile (const juce::File& chosen);

    /** chosen with ".vyreq" appended unless its extension already is that, ignoring case. */
    [[nodiscard]] static juce::File withPresetExtension (const juce::File& chosen);

    //==============================================================================
    /** Asks whether an existing file may be replaced and answers through the callback; an alert
        window by default. */
    std::function<void (const juce::File&, std::function<void (bool replace)>)> confirmReplace;
    /** Tells the user that a save failed; an alert window by default. */
    std::function<void (const juce::String& message)> reportFailure;

    const juce::String savePathKey { "PreviousSampleSavePathKey" };
    const juce::String saveExtension { presetFileNameExtension };

private:
    //==============================================================================
    /** Writes the preset; only a successful save renames the program and remembers the folder. */
    void write (const juce::File& target);

    std::unique_ptr<juce::FileChooser> fileChooser;
    IVyrLoadPresetBrowser* saveBrowser;   ///< not owned: the processor
    juce::Component* chooserParent;       ///< not owned
    VyrPropertiesBase* saveProperties;    ///< not owned
    juce::String defaultFolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetAccessUtility)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetAccessUtility)
};
