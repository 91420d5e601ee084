#pragma once

#include "IVyrPresetPopupMenu.h"
#include "core/IVyrProcessorInterface.h"
#include "editor/IVyrLookAndFeel.h"
#include "editor/VyrArrowButtonComponent.h"

#include <memory>

class PresetLibrary;

/** The preset name strip of the toolbar: shows the program name, steps to the previous or next
    preset file with its arrows and opens the presets and options menu when clicked. It never
    applies a preset itself; loads go through the processor. Its own timer keeps the name current;
    an owner with a tick of its own may stop it and call timerCallback() instead. Message thread
    only. */
class PresetComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    /** All three must outlive the strip. */
    PresetComponent (IVyrPresetPopupMenu& presetMenu, IVyrLookAndFeel& lookAndFeel, IVyrProcessorInterface& processor);
    ~PresetComponent() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Opens the presets and options menu below the strip. */
    void mouseDown (const juce::MouseEvent&) override;
    /** Steps on the press of an arrow; while a large library is listed for the first time, the
        step is taken by the timer as soon as the listing is there. */
    void buttonClicked (juce::Button*) override;

    /** Hands a menu result to the menu while the strip still exists. */
    static void optionsMenuStaticCallback (int result, PresetComponent* strip);
    /** Takes pending steps and keeps shownName equal to the program name. */
    void timerCallback() override;

    //==============================================================================
    std::unique_ptr<VyrArrowButtonComponent> previousButton;
    std::unique_ptr<VyrArrowButtonComponent> nextButton;
    /** The name drawn. */
    juce::String shownName { "Default" };
    /** Stepping includes the sub-folders of the presets directory. */
    bool stepRecursively = true;

private:
    IVyrPresetPopupMenu* presetMenu;            ///< not owned
    IVyrLookAndFeel* stripLookAndFeel;          ///< not owned: the colour provider
    IVyrProcessorInterface* stripProcessor;     ///< not owned
    /** Kept, so that every step and menu of this editor is served from one listing. */
    std::shared_ptr<PresetLibrary> library;
    /** Steps pressed and not yet taken (the sum of their directions). */
    int pendingStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
