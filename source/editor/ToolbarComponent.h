#pragma once

#include "IVyrLookAndFeel.h"
#include "VyrIconButtonComponent.h"
#include "core/IVyrProcessorInterface.h"
#include "core/VyrPropertiesBase.h"
#include "presets/IVyrPresetPopupMenu.h"
#include "presets/PresetComponent.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <memory>

/** The preset toolbar across the top bar: the preset name strip and four icon buttons that open
    the preset browser, save the preset under a new name, undo and redo. It covers the whole panel
    but lets clicks through outside its children; the browser, once opened, covers it.
    Message thread only. */
class ToolbarComponent : public juce::Component,
                         public juce::Button::Listener
{
public:
    /** All references must outlive the toolbar; lookAndFeel colours the icons and the strip. */
    ToolbarComponent (IVyrProcessorInterface& processor, VyrPropertiesBase& properties,
                      IVyrPresetPopupMenu& presetMenu, IVyrLookAndFeel& lookAndFeel);
    ~ToolbarComponent() override;

    //==============================================================================
    void resized() override;
    /** Acts on the press of an icon button. */
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    std::unique_ptr<VyrIconButtonComponent> browserButton, saveButton, undoButton, redoButton;
    std::unique_ptr<PresetComponent> presetStrip;
    /** Created with the toolbar; a child only while open. */
    std::unique_ptr<VyrPresetBrowserComponent> browser;
    IVyrProcessorInterface* processor; ///< not owned
    float scale = 1.2f;
    /** Where the strip starts and how wide it is, in panel pixels; the panel sets them before each layout. */
    int presetStripX = 0;
    float presetStripWidth = 300.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarComponent)
};
