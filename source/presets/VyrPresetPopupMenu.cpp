/*
 * Builds the preset strip's options menu and carries out what the user picks from it. getPopupMenu
 * rebuilds presetPaths, mapping item ids to preset files, so optionsMenuCallback must get a result
 * from the menu built by the latest getPopupMenu. Zoom items multiply the stored scale and size
 * the editor from a 1600 by 844 base. Processing-mode items set the processing parameter as one
 * host gesture.
 */
#include "VyrPresetPopupMenu.h"

#include "DesktopOpener.h"
#include "PopupMenuPresets.h"
#include "engine/ProcessingMode.h"
#include "core/VyrCore.h"
#include "editor/VyrComponent.h"

VyrPresetPopupMenu::VyrPresetPopupMenu (VyrCore& processor, juce::Component& parent, IColourChanged& colourTarget,
                                        juce::Component& editor)
    : menuProcessor (&processor),
      parentComponent (&parent),
      colourDialog (std::make_unique<VyrColourDialog> (*processor.properties, parent, colourTarget)),
      editorComponent (&editor)
{
}

VyrPresetPopupMenu::~VyrPresetPopupMenu()
{
    colourDialog.reset();
}

//==============================================================================
juce::PopupMenu VyrPresetPopupMenu::getPopupMenu()
{
    // Cleared first so that ids from an earlier menu cannot load a file that is no longer listed.
    presetPaths.clear();
    // Handed to addFilesToMenu together with the presets directory and extension.
    currentPresetPath = menuProcessor->getProgramFullPath();

    juce::PopupMenu menu;
    menu.addItem (showPresetsFolderId, "Show Presets Folder...");
    menu.addItem (showColourDialogId, "Show Color Dialog...");
    menu.addSeparator();
    // At the smallest zoom a step down would change nothing: offered, it would look broken.
    menu.addItem (scaleDownId, "UI scale down", storedZoom() > VyrComponent::minimumZoom);
    menu.addItem (scaleUpId, "UI scale up");
    menu.addItem (defaultScaleId, "UI default scale");
    // Disabled and only informative: its id falls through the callback's default case without
    // matching anything.
    menu.addItem (versionId, "Version " JucePlugin_VersionString, false);
    menu.addSeparator();
    addProcessingModes (menu);
    menu.addSeparator();

    // Filled in by addFilesToMenu; nothing here reads them afterwards.
    int folderCount = 0, itemCount = 0;
    PopupMenuPresets::addFilesToMenu (&menu, presetPaths, menuProcessor->properties->getDefaultPresetDirectory(),
                                      presetFileNameExtension, currentPresetPath, folderCount, itemCount);
    return menu;
}

void VyrPresetPopupMenu::optionsMenuCallback (int result)
{
    switch (result)
    {
        case showPresetsFolderId:
            showPresetsFolder();
            break;

        case showColourDialogId:
            if (colourDialog != nullptr)
            {
                colourDialog->setVisible (true);
                // Index -1 appends the dialog as the parent's last child, above its siblings.
                parentComponent->addChildComponent (*colourDialog, -1);
            }
            break;

        // With a stored zoom of 1.0, scale up stores 1.05 and sizes the editor to 1680 by 886.
        case scaleUpId:   zoom (1.05f); break;
        case scaleDownId: zoom (0.95f); break;

        case defaultScaleId:
            menuProcessor->properties->setScale (0.59f);
            editorComponent->setSize (943, 497);
            break;

        default:
            // Mode items map back to their index, so id 21 selects mode 1. Anything else is a
            // preset only if it is at least firstPresetId and was recorded by the last
            // getPopupMenu. A dismissed menu's 0 matches neither case.
            if (result >= firstProcessingModeId && result < firstProcessingModeId + ProcessingMode::numModes)
                setProcessingMode (result - firstProcessingModeId);
            else if (const auto entry = presetPaths.find (result); result >= PopupMenuPresets::firstPresetId && entry != presetPaths.end())
                menuProcessor->loadPreset (entry->second);
            break;
    }
}

//==============================================================================
void VyrPresetPopupMenu::addProcessingModes (juce::PopupMenu& menu) const
{
    const auto current = menuProcessor->params->processingMode();
    // The latencies the host is told, at the rate they are worked out at.
    const auto& reporter = *menuProcessor->latencyReporter;
    const auto rate = reporter.getSampleRate();

    for (int mode = 0; mode < ProcessingMode::numModes; ++mode)
    {
        // Each mode's latency is asked of the reporter, not only the current mode's.
        const auto latency = reporter.getLatencySamples (ProcessingMode::fromIndex (mode));
        auto text = juce::String (ProcessingMode::names[(size_t) mode]);

        // What each choice costs, in the time a user can weigh it in.
        if (latency > 0)
            text << " (" << juce::String (1000.0 * latency / rate, 1) << " ms latency)";

        // The fourth argument ticks the mode that is currently set.
        menu.addItem (firstProcessingModeId + mode, text, true, mode == current);
    }
}

juce::String VyrPresetPopupMenu::getProcessingModeText() const
{
    const auto mode = menuProcessor->params->processingMode();
    // Zero latency yields empty text, so only the other modes are named.
    return mode == ProcessingMode::zeroLatency ? juce::String() : juce::String (ProcessingMode::names[(size_t) mode]);
}

void VyrPresetPopupMenu::setProcessingMode (int mode)
{
    auto* parameter = menuProcessor->params->getParameter (menuProcessor->params->paramProcessing);
    // Begin and end bracket the change so the host records it as one edit. convertTo0to1 turns the
    // mode index into the parameter's normalised value.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
    parameter->endChangeGesture();
}

void VyrPresetPopupMenu::showPresetsFolder()
{
    const juce::File folder (menuProcessor->properties->getDefaultPresetDirectory());

    // An empty or missing folder opens nothing and reports nothing.
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        return;

    // Not juce::Process::openDocument, which hands the path to a shell: a folder name holding
    // quotes or ";" could then run commands.
    DesktopOpener::open (folder);
}

float VyrPresetPopupMenu::storedZoom() const
{
    auto& properties = *menuProcessor->properties;
    // The scale is stored as text. Text that does not parse reads as 0 and is then raised to
    // minimumZoom.
    const auto stored = (float) properties.getProperty (properties.scaleKey, juce::String (properties.defaultScale)).getDoubleValue();
    return juce::jlimit (VyrComponent::minimumZoom, 6.0f, stored);
}

void VyrPresetPopupMenu::zoom (float factor)
{
    auto& properties = *menuProcessor->properties;
    const auto scale = storedZoom();

    // Zooming out stops where the smallest texts would become unreadable.
    if (scale * factor < VyrComponent::minimumZoom)
    {
        properties.setScale (VyrComponent::minimumZoom);
        editorComponent->setSize ((int) (VyrComponent::minimumZoom * 1600.0f), (int) (VyrComponent::minimumZoom * 844.0f));
        return;
    }

    properties.setScale (scale * factor);
    // No upper bound is applied here. A zoom above 6 is stored as given and only limited by
    // storedZoom on the next read. From 1.0, scale down gives 1520 by 801.
    editorComponent->setSize ((int) (scale * (1600.0f * factor)), (int) (scale * (844.0f * factor)));
}
