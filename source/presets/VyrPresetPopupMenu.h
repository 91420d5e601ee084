#pragma once

#include "IVyrPresetPopupMenu.h"
#include "editor/VyrColourDialog.h"

#include <map>
#include <memory>

class VyrCore;

/** The presets and options menu of the preset strip: open the presets folder, the colour-scheme
    dialog, zoom, the version line, then every preset file of the presets directory by folder.
    Owns the colour-scheme dialog. Message thread only. */
class VyrPresetPopupMenu : public IVyrPresetPopupMenu
{
public:
    /** Item ids of the options. */
    enum ItemIds
    {
        versionId = 1,
        showPresetsFolderId = 4,
        showColourDialogId = 7,
        scaleUpId = 8,
        scaleDownId = 9,
        defaultScaleId = 10,
        /** The processing modes, from zero latency up, take this and the next ids. */
        firstProcessingModeId = 20
    };

    /** processor: settings and preset loading; parentComponent: shows the colour-scheme dialog and
        receives its colours; editor: resized by the zoom items. All must outlive the menu. */
    VyrPresetPopupMenu (VyrCore& processor, juce::Component& parentComponent, IColourChanged& colourTarget,
                        juce::Component& editor);
    ~VyrPresetPopupMenu() override;

    //==============================================================================
    juce::PopupMenu getPopupMenu() override;
    void optionsMenuCallback (int result) override;

    /** The colour-scheme dialog, hidden and parentless until "Show Color Dialog..." is chosen. */
    [[nodiscard]] VyrColourDialog& getColourDialog() noexcept { return *colourDialog; }

    /** Menu item id to the preset file it stands for, as of the last getPopupMenu. */
    std::map<int, juce::String> presetPaths;
    juce::String currentPresetPath;

    juce::String getProcessingModeText() const override;

private:
    //==============================================================================
    void showPresetsFolder();
    /** The four processing modes, the current one ticked, each with the latency it costs in
        milliseconds at the current rate. */
    void addProcessingModes (juce::PopupMenu& menu) const;
    /** Sets "processing" as one user edit. */
    void setProcessingMode (int mode);
    /** Multiplies the stored zoom by factor and sizes the editor to match. */
    void zoom (float factor);
    /** The stored zoom, limited to the sizes the editor can take. */
    [[nodiscard]] float storedZoom() const;

    VyrCore* menuProcessor;               ///< not owned
    juce::Component* parentComponent;     ///< not owned: the main panel
    std::unique_ptr<VyrColourDialog> colourDialog;
    juce::Component* editorComponent;     ///< not owned: the plug-in editor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrPresetPopupMenu)
};
