#pragma once

#include "IColourChanged.h"
#include "FilterTypeSlider.h"
#include "ISelectionChangedCallback.h"
#include "ImageSlider.h"
#include "ToolbarComponent.h"
#include "TopMainComponent.h"
#include "VyrArrowButton.h"
#include "VyrColorPickerButton.h"
#include "VyrGraphicEqCustom.h"
#include "VyrKnobComponent.h"
#include "VyrMeterComponent.h"
#include "VyrSpectrumView.h"
#include "VyrTextButton.h"
#include "TypeComboBox.h"
#include "VyrTextButtonBottom.h"
#include "presets/VyrPresetPopupMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VyrCore;
class VyrLookAndFeel;

/** The editor's main panel: it builds and owns every part of the editor below the window, attaches
    the controls to the host parameters, lays them out for its logical size, applies the colour
    theme, keeps the band controls on the selected band, follows the processor's preset loads, undo
    and redo, and runs the editor's one refresh tick: every 20 ms while anything moves, every 100 ms
    once the editor has been still for half a second, so that an idle editor hardly wakes its host.
    Message thread only.
*/
class VyrSubComponent : public juce::Component,
                        public juce::Timer,
                        public IColourChanged,
                        public ISelectionChangedCallback,
                        public juce::ActionListener
{
public:
    /** editor: the window the panel lives in; menus opened by the panel hang on to it. */
    VyrSubComponent (VyrCore& processor, VyrLookAndFeel& lookAndFeel, juce::Component& editor);
    ~VyrSubComponent() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** colours: background, then text colour; see IColourChanged. */
    void updateColours (juce::Array<juce::Colour> colours, bool fromDialog) override;
    /** Records the selection in the "selectedband" parameter and shows the band's controls. */
    void selectBand (int band) override;
    /** "New Preset Loaded", "Undo", "Redo": reselects the band the restored parameter names. */
    void actionListenerCallback (const juce::String& message) override;
    /** The tick: editor-showing flag, MIDI queue, curve and spectrum refresh, meter values; then its
        pace. Audio blocks arriving, parameter changes, a gliding spectrum or a moving meter keep it
        at 20 ms. */
    void timerCallback() override;

    /** Ticks at the fast pace. */
    static constexpr int tickMs = 20;
    /** Ticks at the idle pace: what changes off the message thread while no audio runs shows
        within this. */
    static constexpr int idleTickMs = 100;
    /** Still ticks in a row after which the tick slows to the idle pace. */
    static constexpr int quietTicksBeforeIdle = 25;

    /** Shows, places and attaches the band-controls row for band (-1: none selected). */
    void updateView (int band);
    /** Places the band strip, the type box and the first group of knobs. */
    void setDynamicComponentBounds();
    /** The MIDI menu's result: 1 "Clear" pulses "midiclear", 2 "Lock" and 3 "Edit Selected"
        toggle their parameters, 0 (dismissed) does nothing. Each change is one gesture. */
    void midiMenuChosen (int result);

    /** Shows a menu of this editor asynchronously. It closes when the editor closes, while other
        editors' menus stay open; onResult then gets 0, or nothing once the panel is gone. */
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult);

    //==============================================================================
    /** Theme background; the editor window paints its uncovered edge with it. */
    juce::Colour backgroundColour { 0x00000000 };
    /** Theme text colour. */
    juce::Colour textColour { 0x00000000 };

    // Layout constants, in logical pixels.
    const int bottomMargin = 8;
    const int bottomAreaHeight = 134;
    const float topBarHeight = 46.0f;
    const int knobWidth = 120;
    const int knobHeight = 130;

    /** Width of the column right of the band-controls row that the row is centred beside. */
    static constexpr int rightColumnWidth = 182;
    /** Settings key: "true" when the user hid the volume slider. */
    static constexpr const char* hideVolumeSliderKey = "hideVolumeSlider";

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    //==============================================================================
    void addControls();
    /** Builds the band-controls row inside bandControls; attached later, to the selected band. */
    void addBandControls();
    /** Attaches the row to band's parameters, each old attachment released first. */
    void attachBandControls (int band);
    /** The type and the automatic-threshold switch of the curve view's selected band (type -1 when
        none is selected). Read from the row's own controls while they are attached to that band: a
        host's change reaches them before it reaches the band record. */
    [[nodiscard]] int selectedBandType() const;
    [[nodiscard]] bool selectedBandHasAutoThreshold() const;
    void installActions();

    /** Back to the fast pace, for at least quietTicksBeforeIdle ticks. Message thread. */
    void wakeTick();
    /** Copies the engine's meter values; true when any differs from what the meter shows. */
    bool updateMeter();

    /** Runs action on the press of a momentary button (it reports the press and the release). */
    static void onPress (juce::Button& button, std::function<void()> action);
    void applyBypassDimming();
    void applyMidSideVisibility();
    void showMidiMenu();
    void setParameterAsUser (const juce::String& parameterId, float normalised);

    /** The selected band of the curve view, -1 for none. */
    [[nodiscard]] int selectedBandOfCurve() const noexcept { return curveView->selectedBand; }
    [[nodiscard]] bool isBandOn (int band) const;

    int lastAttachedBand = -1;
    /** Ticks in a row in which nothing moved. */
    int quietTicks = 0;
    /** The processor's block count at the last tick: a change means audio runs. */
    juce::uint32 blocksSeen = 0;
    /** The engine's count of parameter changes at the last tick. The panel polls it rather than
        listen to the processor: the framework calls processor listeners on the audio thread without
        a lock, which an editor closing meanwhile does not survive. */
    juce::uint32 parameterChangesSeen = 0;
    /** The band-controls row is being attached to lastAttachedBand. */
    bool attaching = false;
    VyrLookAndFeel& lookAndFeel;

    std::unique_ptr<VyrColorPickerButton> colourPicker;
    std::unique_ptr<ImageSlider> gainScaleSlider;
    std::unique_ptr<SliderAttachment> gainScaleAttachment;
    std::unique_ptr<juce::Component> bandControls;
    std::unique_ptr<ImageSlider> volumeSlider;
    std::unique_ptr<SliderAttachment> volumeAttachment;
    std::unique_ptr<ImageSlider> volumeDragSlider;
    std::unique_ptr<SliderAttachment> volumeDragAttachment;
    std::unique_ptr<ImageSlider> panSlider;
    std::unique_ptr<SliderAttachment> panAttachment;
    std::unique_ptr<ImageSlider> midSlider;
    std::unique_ptr<SliderAttachment> midAttachment;
    std::unique_ptr<ImageSlider> sideSlider;
    std::unique_ptr<SliderAttachment> sideAttachment;
    std::unique_ptr<VyrTextButtonBottom> phaseButton;
    std::unique_ptr<ButtonAttachment> phaseAttachment;
    std::unique_ptr<VyrTextButtonBottom> midSideButton;
    std::unique_ptr<ButtonAttachment> midSideAttachment;
    std::unique_ptr<VyrArrowButton> volumeArrow;
    std::unique_ptr<juce::Label> volumeCaption;
    std::unique_ptr<VyrTextButton> bypassButton;
    std::unique_ptr<ButtonAttachment> bypassAttachment;
    std::unique_ptr<VyrTextButton> defaultButton;
    std::unique_ptr<VyrTextButton> spectrumButton;
    std::unique_ptr<ButtonAttachment> spectrumAttachment;
    std::unique_ptr<VyrTextButton> abButton;
    std::unique_ptr<VyrTextButton> copyButton;

    // The band-controls row: attachments made by updateView for the selected band.
    std::unique_ptr<FilterTypeSlider> typePopup;
    std::unique_ptr<TypeComboBox> typeComboBox;
    std::unique_ptr<ComboBoxAttachment> typeAttachment;
    std::unique_ptr<VyrKnobComponent> frequencyKnob;
    std::unique_ptr<SliderAttachment> frequencyAttachment;
    std::unique_ptr<VyrKnobComponent> gainKnob;
    std::unique_ptr<SliderAttachment> gainAttachment;
    std::unique_ptr<VyrKnobComponent> slopeKnob;
    std::unique_ptr<SliderAttachment> slopeAttachment;
    std::unique_ptr<VyrKnobComponent> qKnob;
    std::unique_ptr<SliderAttachment> qAttachment;
    std::unique_ptr<VyrTextButtonBottom> dynamicButton;
    std::unique_ptr<ButtonAttachment> dynamicAttachment;
    std::unique_ptr<VyrTextButtonBottom> sideChainButton;
    std::unique_ptr<ButtonAttachment> sideChainAttachment;
    std::unique_ptr<VyrTextButtonBottom> autoButton;
    std::unique_ptr<ButtonAttachment> autoAttachment;
    std::unique_ptr<VyrKnobComponent> rangeKnob;
    std::unique_ptr<SliderAttachment> rangeAttachment;
    std::unique_ptr<VyrKnobComponent> thresholdKnob;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    std::unique_ptr<VyrKnobComponent> attackKnob;
    std::unique_ptr<SliderAttachment> attackAttachment;
    std::unique_ptr<VyrKnobComponent> releaseKnob;
    std::unique_ptr<SliderAttachment> releaseAttachment;

    std::unique_ptr<VyrKnobComponent> selectedBandControl;
    std::unique_ptr<SliderAttachment> selectedBandAttachment;
    std::unique_ptr<VyrTextButton> midiLearnButton;
    std::unique_ptr<ButtonAttachment> midiLearnAttachment;
    std::unique_ptr<VyrTextButton> midiMenuButton;
    std::unique_ptr<juce::Label> volumeValueLabel;
    std::unique_ptr<juce::ParameterAttachment> volumeValueAttachment;
    std::unique_ptr<juce::Label> panCaption;
    /** Presets and options menu; owns the colour-scheme dialog. Outlives the toolbar that opens it. */
    std::unique_ptr<VyrPresetPopupMenu> presetPopupMenu;
    /** The response-curve editor's place; the spectrum lies under it. */
    std::unique_ptr<VyrGraphicEqCustom> curveView;
    /** The band strip, a child of the curve view. */
    std::unique_ptr<TopMainComponent> topStrip;
    std::unique_ptr<VyrSpectrumView> spectrumView;
    /** Preset toolbar: a click-through overlay of the whole panel. */
    std::unique_ptr<ToolbarComponent> toolbar;
    VyrCore& processor;
    std::unique_ptr<VyrMeterComponent> meter;

    /** Windows of the menus shown through showMenu that may still be open. */
    juce::Array<juce::Component::SafePointer<juce::Component>> openMenus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrSubComponent)
};
