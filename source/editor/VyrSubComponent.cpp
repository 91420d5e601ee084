/*
 * The editor's main panel: it builds the top bar, the curve view with the spectrum behind it, the
 * volume, pan and mid/side column, the meter and the row of controls for the selected band, and
 * binds each control to the processor's parameter tree through attachments. User actions go to the
 * processor: A/B snapshots, the default preset, colour changes and the MIDI menu. A single timer
 * drives everything. Each tick drains the MIDI queue, compares the processed-block and
 * parameter-change counts with the last ones seen, refreshes the views and the meter while
 * showing, and drops to an idle interval after enough quiet ticks. Action messages from the
 * processor wake it again. updateView decides what the band row shows from the selected band's
 * type, lays the row out, and moves the band attachments to a newly selected band once, guarded by
 * lastAttachedBand and attaching.
 */
#include "VyrSubComponent.h"

#include "TypedNumber.h"
#include "VyrLookAndFeel.h"
#include "core/VyrCore.h"
#include "core/VyrEqStateHandler.h"

#include <utility>

namespace
{
// Packed ARGB, as juce::Colour takes it; paint draws the top bar in this colour over the theme
// background.
constexpr juce::uint32 topBarColour = 0xee121212;
constexpr juce::uint32 titleColour = 0x99ffffff;
// Every top-bar control that place() positions in resized() shares this y and height.
constexpr int topBarButtonY = 4;
constexpr int topBarButtonHeight = 34;
// Top-left corner of the curve area; the curve view and the spectrum view both take the rectangle
// built from it.
constexpr int curveX = 4;
constexpr int curveY = 58;
constexpr int volumeSliderWidth = 40;
constexpr int arrowSize = 40;
constexpr int rowHeight = 30;
// Pixels of drag needed to sweep the whole volume range on the transparent slider laid over the
// VOL caption.
constexpr int volumeDragSensitivity = 800;
// Alpha the curve view is drawn with while the bypass button is on.
constexpr float bypassedAlpha = 0.5f;

// IDs start at 1 because a popup menu reports 0 when it closes with no choice; midiMenuChosen lets
// 0 fall through to its default branch.
enum MidiMenuItem { midiClear = 1, midiLock, midiEditSelected };

// addChildComponent leaves visibility alone, so the flag set just before decides whether the
// slider appears; pan, mid and side start hidden until applyMidSideVisibility picks a pair.
void addSlider (juce::Component& parent, juce::Slider& slider, const juce::String& id, bool visible = true)
{
    slider.setComponentID (id);
    slider.setVisible (visible);
    parent.addChildComponent (slider);
}

void addButton (juce::Component& parent, juce::Button& button, const juce::String& id)
{
    button.setComponentID (id);
    parent.addAndMakeVisible (button);
}
} // namespace

//==============================================================================
VyrSubComponent::VyrSubComponent (VyrCore& core, VyrLookAndFeel& lf, juce::Component& editor)
    : juce::Component ("VyrSubComponent"),
      lookAndFeel (lf),
      processor (core)
{
    // Set before any child is added, so every control that has no look and feel of its own
    // inherits this one from the panel.
    setLookAndFeel (&lookAndFeel);
    // Controls must exist before installActions assigns their callbacks; addControls also builds
    // the band row whose combo box and buttons installActions wires up.
    addControls();
    installActions();

    // The menu's colour-scheme dialog applies the stored theme while it is built.
    presetPopupMenu = std::make_unique<VyrPresetPopupMenu> (processor, *this, *this, editor);
    presetPopupMenu->getColourDialog().setLookAndFeel (&lookAndFeel);
    // Built after the preset menu, because the toolbar keeps a reference to it.
    toolbar = std::make_unique<ToolbarComponent> (processor, *processor.properties, *presetPopupMenu, lookAndFeel);
    toolbar->setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (*toolbar);

    // These colours go on the shared look and feel, so they reach every component that uses it,
    // not only this panel's children.
    lookAndFeel.setColour (IVyrLookAndFeel::buttonBackgroundColourId, juce::Colour (0xff161616));
    lookAndFeel.setColour (IVyrLookAndFeel::buttonTextColourId, juce::Colour (0xffcccccc));

    // The states the actions keep in step from now on.
    applyMidSideVisibility();
    applyBypassDimming();
    // The attachment may already have set the FFT button before installActions gave it an onClick,
    // so the view's flag is copied once here.
    spectrumView->drawSpectrum = spectrumButton->getToggleState();

    // Every processor action message ends in actionListenerCallback, which restores the fast tick.
    processor.addActionListener (this);
    // Starting from the current count keeps the first tick from treating changes made before the
    // editor existed as movement.
    parameterChangesSeen = processor.engine->getParameterChangeCount();
    // The panel's tick drives both views, the preset strip and the MIDI queue: one wake-up serves
    // them all. Its pace follows the audio blocks as the MIDI timer's does.
    curveView->stopTimer();
    spectrumView->stopTimer();
    toolbar->presetStrip->stopTimer();
    processor.midiProcessor->stopTimer();
    // The tick starts at the fast interval and slows down only after quiet ticks accumulate.
    startTimer (tickMs);
    // Floor turns the knob's value into a band index; the curve view picks it up once it can.
    curveView->selectEqWhenPossible ((int) std::floor (selectedBandControl->getValue()));
}

VyrSubComponent::~VyrSubComponent()
{
    // Only this editor's menus: other instances' editors keep theirs. Their results arrive
    // asynchronously, when the callbacks already see that the panel is gone.
    for (auto& window : openMenus)
        if (window != nullptr)
            window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    // The panel's tick stops first; the MIDI processor then gets its own timer back, since nothing
    // else drains its queue once the panel is gone.
    stopTimer();
    processor.midiProcessor->startTimer (VyrMidiProcessorBase::timerIntervalMs);
    processor.removeActionListener (this);
    // Only the tick sets this flag, so it is cleared here rather than left at whatever the last
    // tick found.
    processor.engine->editorShowing = false;
    // Detaches the look and feel, which this panel only references, so the panel holds no pointer
    // to it once destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VyrSubComponent::addControls()
{
    auto& tree = processor.params->treeState;
    const auto& ids = *processor.params;

    // Added before the curve view, so the curve is drawn on top of the spectrum, which shares its
    // bounds.
    spectrumView = std::make_unique<VyrSpectrumView> (*processor.engine->analyzers);
    spectrumView->setComponentID ("spectrum");
    addAndMakeVisible (*spectrumView);

    colourPicker = std::make_unique<VyrColorPickerButton> (*this);
    colourPicker->setComponentID ("colourPicker");
    addAndMakeVisible (*colourPicker);

    selectedBandControl = std::make_unique<VyrKnobComponent> (juce::String());
    // This knob is not added to the panel. It only carries the selected-band parameter to its
    // onValueChange handler.
    selectedBandAttachment = std::make_unique<SliderAttachment> (tree, ids.paramSelectedBand, *selectedBandControl);

    curveView = std::make_unique<VyrGraphicEqCustom> (processor);
    curveView->setComponentID ("curve");
    // The curve view reports selections back to this panel.
    curveView->selectionCallback = this;
    addAndMakeVisible (*curveView);
    curveView->addMouseListener (this, false); // a click on the curve closes the panel's pop-ups too
    // A child of the curve view, so its bounds are in curve coordinates; setDynamicComponentBounds
    // clamps it to the curve's width.
    topStrip = std::make_unique<TopMainComponent> (processor, *curveView);
    topStrip->setComponentID ("topStrip");
    curveView->addAndMakeVisible (*topStrip);

    abButton = std::make_unique<VyrTextButton> ("AB", false, true);
    // Shows the processor's active side without firing onClick, which would try to switch sides.
    abButton->setToggleState (processor.abStateBActive, juce::dontSendNotification);
    addButton (*this, *abButton, "abButton");
    copyButton = std::make_unique<VyrTextButton> ("COPY", true, false);
    addButton (*this, *copyButton, "copyButton");
    defaultButton = std::make_unique<VyrTextButton> ("DEFAULT", true, false);
    addButton (*this, *defaultButton, "defaultButton");

    bypassButton = std::make_unique<VyrTextButton> ("BYP", false, false);
    addButton (*this, *bypassButton, "bypassButton");
    // The dimming reacts before the attachment sets the stored state, and is applied once more
    // after construction in case the state was already the button's own.
    bypassButton->onClick = [this] { applyBypassDimming(); };
    bypassAttachment = std::make_unique<ButtonAttachment> (tree, ids.paramBypass, *bypassButton);

    midiLearnButton = std::make_unique<VyrTextButton> ("MIDI LEARN", false, false);
    addButton (*this, *midiLearnButton, "midiLearnButton");
    // The MIDI learn state lives in a parameter; the "..." button beside it opens the other MIDI
    // options.
    midiLearnAttachment = std::make_unique<ButtonAttachment> (tree, ids.paramMidiLearn, *midiLearnButton);
    midiMenuButton = std::make_unique<VyrTextButton> ("...", true, false);
    addButton (*this, *midiMenuButton, "midiMenuButton");

    gainScaleSlider = std::make_unique<ImageSlider> (true);
    gainScaleSlider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xdd222222));
    gainScaleSlider->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffdddddd));
    gainScaleSlider->getTextBox().setColour (juce::Label::textColourId, juce::Colour (0xaaffffff));
    addSlider (*this, *gainScaleSlider, "gainScaleSlider");
    gainScaleAttachment = std::make_unique<SliderAttachment> (tree, ids.paramGainScale, *gainScaleSlider);

    spectrumButton = std::make_unique<VyrTextButton> ("FFT", false, false);
    addButton (*this, *spectrumButton, "spectrumButton");
    spectrumAttachment = std::make_unique<ButtonAttachment> (tree, ids.paramShowSpectrum, *spectrumButton);

    volumeSlider = std::make_unique<ImageSlider> (false);
    addSlider (*this, *volumeSlider, "volumeSlider");
    // Two sliders share the volume parameter: this visible one and the transparent one over the
    // caption; each attachment keeps its slider in step.
    volumeAttachment = std::make_unique<SliderAttachment> (tree, ids.paramVolume, *volumeSlider);

    panSlider = std::make_unique<ImageSlider> (true);
    panSlider->showLeftRightLabels = true;
    addSlider (*this, *panSlider, "panSlider", false);
    panAttachment = std::make_unique<SliderAttachment> (tree, ids.paramPan, *panSlider);
    midSlider = std::make_unique<ImageSlider> (true);
    addSlider (*this, *midSlider, "midSlider", false);
    midAttachment = std::make_unique<SliderAttachment> (tree, ids.paramMiddleVolume, *midSlider);
    sideSlider = std::make_unique<ImageSlider> (true);
    addSlider (*this, *sideSlider, "sideSlider", false);
    sideAttachment = std::make_unique<SliderAttachment> (tree, ids.paramSideVolume, *sideSlider);

    phaseButton = std::make_unique<VyrTextButtonBottom> (juce::CharPointer_UTF8 ("\xc3\x98"));
    addButton (*this, *phaseButton, "phaseButton");
    phaseAttachment = std::make_unique<ButtonAttachment> (tree, ids.paramPhase, *phaseButton);

    volumeCaption = std::make_unique<juce::Label> ("VOL");
    volumeCaption->setText ("VOL:", juce::dontSendNotification);
    volumeCaption->setJustificationType (juce::Justification::centred);
    // The caption ignores the mouse, so presses on it fall to the transparent slider placed over
    // it.
    volumeCaption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*volumeCaption);

    // Invisible, over the caption: dragging the caption changes the volume.
    volumeDragSlider = std::make_unique<ImageSlider> (false);
    // Alpha 0 hides the slider from view while it still takes mouse drags.
    volumeDragSlider->setAlpha (0.0f);
    addSlider (*this, *volumeDragSlider, "volumeDragSlider");
    volumeDragAttachment = std::make_unique<SliderAttachment> (tree, ids.paramVolume, *volumeDragSlider);

    // The look and feel returns a new label, and reset takes ownership of it. The label is added
    // hidden, and applyMidSideVisibility shows it while mid/side is off.
    panCaption.reset (lookAndFeel.createSliderTextBox (*panSlider));
    panCaption->setComponentID ("panCaption");
    panCaption->setText ("PAN", juce::dontSendNotification);
    panCaption->setEditable (false);
    addChildComponent (*panCaption);

    midSideButton = std::make_unique<VyrTextButtonBottom> ("MS");
    addButton (*this, *midSideButton, "midSideButton");
    // Like the bypass button, the action is set before the attachment, so the stored state is
    // applied as the attachment writes it.
    midSideButton->onClick = [this] { applyMidSideVisibility(); };
    midSideAttachment = std::make_unique<ButtonAttachment> (tree, ids.paramMiddleSideVolumeEnabled, *midSideButton);

    volumeValueLabel.reset (lookAndFeel.createSliderTextBox (*volumeSlider));
    volumeValueLabel->setComponentID ("volumeValueLabel");
    // Single click starts editing, double click does nothing extra, and focus loss keeps the typed
    // text, which then reaches onTextChange.
    volumeValueLabel->setEditable (true, false, false);
    addAndMakeVisible (*volumeValueLabel);
    auto& volume = *tree.getParameter (ids.paramVolume);
    // The attachment hands over the real parameter value. It is turned back into 0..1 to get the
    // parameter's own text; a length of 0 asks for the text untruncated.
    volumeValueAttachment = std::make_unique<juce::ParameterAttachment> (volume, [this, &volume] (float value) {
        volumeValueLabel->setText (volume.getText (volume.convertTo0to1 (value), 0), juce::dontSendNotification);
    });
    // Fills the label at once instead of waiting for the first parameter change.
    volumeValueAttachment->sendInitialUpdate();

    bandControls = std::make_unique<juce::Component> ("bandControls");
    bandControls->setComponentID ("bandControls");
    addAndMakeVisible (*bandControls);
    // Hidden until the type combo box opens it; mouseDown hides it again.
    typePopup = std::make_unique<FilterTypeSlider>();
    typePopup->setComponentID ("typePopup");
    addChildComponent (*typePopup);

    meter = std::make_unique<VyrMeterComponent>();
    meter->setComponentID ("meter");
    meter->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*meter);
    // The band row comes last among these, because its type combo box takes typePopup, which must
    // already exist.
    addBandControls();

    volumeArrow = std::make_unique<VyrArrowButton> (true, false);
    // The property stores "hide", so the toggle is its inverse; a missing property reads as
    // "false", which leaves the volume slider shown.
    volumeArrow->setToggleState (processor.properties->getProperty (hideVolumeSliderKey, "false") != "true",
                                 juce::dontSendNotification);
    // The arrow points left while the slider is hidden, that is, toward where it would open.
    volumeArrow->pointsLeft = ! volumeArrow->getToggleState();
    addButton (*this, *volumeArrow, "volumeArrow");
}

void VyrSubComponent::installActions()
{
    colourPicker->onColourPicked = [this] (juce::Colour colour) {
        // The picked colour becomes the background and keeps the current text colour; both are
        // stored with the processor's state as the user's own colours.
        processor.customColours.store (CustomColours { colour, textColour });
        // Passing false lets the just-stored custom colours win over the dialog's, so the picked
        // background shows at once.
        updateColours (presetPopupMenu->getColourDialog().colours, false);
    };

    abButton->onClick = [this] {
        // After the click the toggle already names the side wanted.
        const auto wantB = abButton->getToggleState();

        // Clicking onto the side already live changes nothing.
        if (wantB == processor.abStateBActive)
            return;

        // The side being left keeps a snapshot of the live settings; the other side's is loaded.
        auto& leaving = wantB ? processor.abStateA : processor.abStateB;
        const auto& entering = wantB ? processor.abStateB : processor.abStateA;
        processor.abStateBActive = wantB;
        // Example: with A live and B requested, abStateA receives the current settings and
        // abStateB is loaded. If B has never been stored, the live settings stay and now count as
        // B.
        leaving = processor.getCurrentProgramStateInformationAsXml (false);

        if (entering != nullptr)
            processor.setStateInformationFromXml (entering.get());
    };

    onPress (*copyButton, [this] {
        // The stored slot of the live side goes onto the other side's slot; nothing is loaded.
        const auto& from = processor.abStateBActive ? processor.abStateB : processor.abStateA;
        auto& to = processor.abStateBActive ? processor.abStateA : processor.abStateB;
        // A deep copy, so the two slots never share one element; an empty source empties the
        // target.
        to = from != nullptr ? std::make_unique<juce::XmlElement> (*from) : nullptr;
    });

    onPress (*defaultButton, [this] {
        const auto file = processor.properties->getDefaultPresetFile();

        // Without a default preset of the user's, DEFAULT gives what a new instance starts with.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            processor.loadPreset (file);
        else
            processor.restoreDefaultSettings();
    });

    onPress (*midiMenuButton, [this] { showMidiMenu(); });

    // Repaints at once, so the traces appear or vanish without waiting for the next tick.
    spectrumButton->onClick = [this] {
        spectrumView->drawSpectrum = spectrumButton->getToggleState();
        spectrumView->repaint();
    };

    volumeArrow->onClick = [this] {
        const auto shown = volumeArrow->getToggleState();
        volumeArrow->pointsLeft = ! shown;
        volumeArrow->repaint();
        // Stored under the "hide" key, hence the inverted value; resized() then gives the curve
        // the space or takes it back.
        processor.properties->setProperty (hideVolumeSliderKey, shown ? "false" : "true");
        resized();
    };

    volumeValueLabel->onTextChange = [this] {
        // Typed text goes through the parameter's own parser, as one complete gesture; a text that
        // is no number keeps the volume.
        auto& volume = *processor.params->treeState.getParameter (processor.params->paramVolume);
        const auto typed = volumeValueLabel->getText();

        if (const auto number = TypedNumber::read (typed, volume.getCurrentValueAsText()))
            volumeValueAttachment->setValueAsCompleteGesture (volume.convertFrom0to1 (volume.getValueForText (TypedNumber::plainText (*number))));

        volumeValueAttachment->sendInitialUpdate(); // rewrites the label in the parameter's format
    };

    selectedBandControl->onValueChange = [this] {
        // The cast truncates the knob's value to a band index.
        auto band = (int) selectedBandControl->getValue();

        // An index out of range or a band that is off clears the selection, and the panel then
        // shows no band row.
        if (isBandOn (band))
        {
            curveView->selectedBand = band;
            // The curve's settings panel switches to the chosen band's stored settings.
            curveView->settingPanel->showBand (processor.engine->eqSettings.getReference (band));
        }
        else
        {
            curveView->selectedBand = band = -1;
        }

        // No selection callback: the parameter already names this band.
        curveView->multiSelectionHandler.primaryBand = band;
        curveView->repaint();
        updateView (band);
    };

    typePopup->onTypePicked = [this] {
        auto* record = curveView->settingPanel->getEditedBand();

        // Ignored while no band is selected or the settings panel edits none.
        if (curveView->selectedBand < 0 || record == nullptr)
            return;

        curveView->settingPanel->setTypeInGestures ((int) typePopup->getValue());
        curveView->parameterChanged (false, true); // reports the selection again: the row follows
        curveView->settingPanel->updateValues();
    };

    // The whole row follows, not only the gain and slope knobs: a host's type change reaches the
    // panel only here, and the knobs after a hidden one must close up.
    typeComboBox->onChange = [this] { updateView (selectedBandOfCurve()); };
    // A slope change only redraws the curve; the row's layout does not depend on the slope.
    slopeKnob->onValueChange = [this] { curveView->parameterChanged (false, false); };
    dynamicButton->onClick = [this] { updateView (selectedBandOfCurve()); };
    autoButton->onClick = [this] { updateView (selectedBandOfCurve()); };
}

// The action runs only on clicks that leave the button toggled on. The lambda keeps a reference to
// the button, which the panel owns for as long as the callback can fire.
void VyrSubComponent::onPress (juce::Button& button, std::function<void()> action)
{
    button.onClick = [&button, action = std::move (action)] {
        if (button.getToggleState())
            action();
    };
}

void VyrSubComponent::applyBypassDimming()
{
    // Only the curve view dims; the spectrum behind it keeps full alpha.
    curveView->setAlpha (bypassButton->getToggleState() ? bypassedAlpha : 1.0f);
}

void VyrSubComponent::applyMidSideVisibility()
{
    // Pan and its caption, or mid and side, are shown, never both pairs; mid and side take the
    // places of the pan caption and slider in resized().
    const auto midSide = midSideButton->getToggleState();
    midSlider->setVisible (midSide);
    sideSlider->setVisible (midSide);
    panSlider->setVisible (! midSide);
    panCaption->setVisible (! midSide);
}

// Wraps the change in one gesture, so a host records it as a single user edit. The ID must name an
// existing parameter, because the pointer is used unchecked.
void VyrSubComponent::setParameterAsUser (const juce::String& parameterId, float normalised)
{
    auto* parameter = processor.params->treeState.getParameter (parameterId);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void VyrSubComponent::showMidiMenu()
{
    const auto& ids = *processor.params;
    auto& tree = processor.params->treeState;
    // A switch counts as on from half its normalised range up.
    const auto isOn = [&tree] (const juce::String& id) { return tree.getParameter (id)->getValue() >= 0.5f; };

    juce::PopupMenu menu;
    menu.addItem (midiClear, "Clear");
    // Lock and Edit Selected show a tick when their parameters are on.
    menu.addItem (midiLock, "Lock", true, isOn (ids.paramMidiLock));
    menu.addItem (midiEditSelected, "Edit Selected", true, isOn (ids.paramMidiEditSelected));

    showMenu (menu, juce::PopupMenu::Options().withTargetComponent (midiMenuButton.get()),
              [this] (int result) { midiMenuChosen (result); });
}

void VyrSubComponent::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                std::function<void (int)> onResult)
{
    // Entries whose menu window has already closed compare equal to nullptr and are dropped, so
    // the list does not grow with every menu opened.
    openMenus.removeIf ([] (const auto& window) { return window == nullptr; });

    // The result comes later from the message loop. The SafePointer turns null if the panel has
    // been deleted by then, and the handler is skipped.
    menu.showMenuAsync (options, [panel = juce::Component::SafePointer<VyrSubComponent> (this),
                                  onResult = std::move (onResult)] (int result) {
        if (panel != nullptr)
            onResult (result);
    });

    // The menu's window has just become the front modal component.
    if (auto* window = juce::Component::getCurrentlyModalComponent())
        openMenus.add (window);
}

void VyrSubComponent::midiMenuChosen (int result)
{
    const auto& ids = *processor.params;
    auto& tree = processor.params->treeState;
    // Flips a switch parameter: below half it goes to 1, otherwise to 0.
    const auto toggle = [this, &tree] (const juce::String& id) {
        setParameterAsUser (id, tree.getParameter (id)->getValue() < 0.5f ? 1.0f : 0.0f);
    };

    switch (result)
    {
        case midiClear:
        {
            // A pulse, which the MIDI map answers by forgetting its assignments; one gesture. A
            // switch a host left on is released first, since only a rise clears.
            auto* clear = tree.getParameter (ids.paramMidiClear);
            clear->beginChangeGesture();

            if (clear->getValue() >= 0.5f)
                clear->setValueNotifyingHost (0.0f);

            // Rise and fall inside the same gesture, so the host sees one edit and the parameter
            // ends at 0 again.
            clear->setValueNotifyingHost (1.0f);
            clear->setValueNotifyingHost (0.0f);
            clear->endChangeGesture();
            break;
        }
        case midiLock: toggle (ids.paramMidiLock); break;
        case midiEditSelected: toggle (ids.paramMidiEditSelected); break;
        // Result 0, a dismissed menu, lands here and does nothing.
        default: break;
    }
}

//==============================================================================
bool VyrSubComponent::isBandOn (int band) const
{
    // The range check comes first, so getReference is never reached with a bad index.
    return band >= 0 && band < processor.engine->eqSettings.size() && processor.engine->eqSettings.getReference (band).on;
}

void VyrSubComponent::selectBand (int band)
{
    // A negative band leaves the selected-band parameter as it is and only clears the row.
    if (band >= 0)
    {
        processor.params->selectedBand = band;
        // Async notification: onValueChange runs later from the message loop, not inside this
        // call.
        selectedBandControl->setValue (band, juce::sendNotificationAsync);
    }

    // Any negative value collapses to -1, the "no band" value updateView expects.
    updateView (juce::jmax (-1, band));
}

// The message text is ignored; any action from the processor is treated as "something changed".
void VyrSubComponent::actionListenerCallback (const juce::String&)
{
    wakeTick();
    curveView->selectEqWhenPossible ((int) std::floor (selectedBandControl->getValue()));
    // Bounds are laid out before updateView, which reads the combo box and knob positions.
    setDynamicComponentBounds();
    updateView (selectedBandOfCurve());
}

//==============================================================================
void VyrSubComponent::timerCallback()
{
    // isShowing() asks the X server whether the window is minimised: once a tick is enough.
    const auto showing = isShowing();
    processor.engine->editorShowing = showing;

    // Runs on every tick, shown or hidden, so queued MIDI changes are applied even while the
    // editor is minimised.
    processor.midiProcessor->applyQueuedChanges();

    const auto blocks = processor.getProcessedBlockCount();
    // Audio keeps the pace even while hidden: the MIDI queue is drained here.
    auto moving = std::exchange (blocksSeen, blocks) != blocks;
    // A parameter set from any thread: the views follow it at the fast pace.
    const auto parameterChanges = processor.engine->getParameterChangeCount();
    moving = std::exchange (parameterChangesSeen, parameterChanges) != parameterChanges || moving;

    if (showing)
    {
        curveView->timerCallback();
        spectrumView->refresh();
        toolbar->presetStrip->timerCallback();
        moving = updateMeter() || moving;
        // Short-circuits: the spectrum is only asked when nothing else has moved and its traces
        // are drawn.
        moving = moving || (spectrumView->drawSpectrum && spectrumView->hasSomethingNewToShow());
    }

    // Quiet ticks count up to the cap and any movement resets them to 0; only at the cap does the
    // interval switch to the idle one.
    quietTicks = moving ? 0 : juce::jmin (quietTicks + 1, quietTicksBeforeIdle);
    const auto interval = quietTicks < quietTicksBeforeIdle ? tickMs : idleTickMs;

    // startTimer restarts the countdown, so it is called only when the interval actually changes.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

bool VyrSubComponent::updateMeter()
{
    auto& engine = *processor.engine;

    // Silence or a stopped transport leaves the values as they were: nothing to repaint then.
    bool meterChanged = false;
    // Generic over the field type, so one helper serves the float levels and the bool mode alike;
    // the OR keeps the first change found.
    const auto update = [&meterChanged] (auto& shown, auto value) {
        meterChanged = meterChanged || shown != value;
        shown = value;
    };

    update (meter->outputPeakLeft, engine.outputPeaks[0].getPeak());
    update (meter->outputPeakRight, engine.outputPeaks[1].getPeak());
    update (meter->loudnessLeft, engine.lufs.getMeanSquare (0));
    update (meter->loudnessRight, engine.lufs.getMeanSquare (1));

    // One level per mid/side peak the engine keeps; the loop assumes the meter has at least as
    // many slots.
    for (size_t i = 0; i < engine.midSidePeaks.size(); ++i)
        update (meter->midSideLevels[i], engine.midSidePeaks[i].getPeak());

    update (meter->midSideMode, engine.isMidSideMode());

    // Repaints only on a change, so a silent or stopped engine costs no painting.
    if (meterChanged)
        meter->repaint();

    return meterChanged;
}

void VyrSubComponent::wakeTick()
{
    // A reset count keeps the fast pace going for a full run of quiet ticks before idling again.
    quietTicks = 0;

    if (getTimerInterval() != tickMs)
        startTimer (tickMs);
}

//==============================================================================
void VyrSubComponent::updateColours (juce::Array<juce::Colour> colours, bool fromDialog)
{
    // A missing entry falls back to a default juce::Colour, which is transparent black.
    auto background = colours.size() > 0 ? colours[0] : juce::Colour();
    auto text = colours.size() > 1 ? colours[1] : juce::Colour();

    // A scheme chosen in the dialog replaces the user's own colours; otherwise they win.
    if (fromDialog)
    {
        // A dialog choice discards the stored custom colours, so later calls without the dialog no
        // longer override it.
        processor.customColours.store (std::nullopt);
    }
    else if (const auto custom = processor.customColours.load())
    {
        background = custom->background;
        text = custom->text;
    }

    // The picker's swatch follows the background actually applied, custom or not.
    colourPicker->setCurrentColour (background);

    backgroundColour = background;
    textColour = text;

    curveView->fillColour = background;
    auto& bandPanel = *curveView->settingPanel;
    bandPanel.panelColour = background;
    bandPanel.menuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, background);
    bandPanel.menuLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, background.brighter (0.1f));
    // 0xcc alpha makes the type picker's menu slightly see-through over the curve.
    bandPanel.typePicker->setColour (juce::PopupMenu::backgroundColourId, background.withAlpha ((juce::uint8) 0xcc));
    bandPanel.typePicker->setColour (juce::PopupMenu::highlightedBackgroundColourId, background.withAlpha ((juce::uint8) 0xcc));
    bandPanel.typeBox->colorsUpdated();
    curveView->highlightColour = text;
    curveView->curveColour = text;
    curveView->gridColour = text.withAlpha ((juce::uint8) 0x80);
    curveView->settingPanel->setTextColor (text);
    curveView->repaint();

    topStrip->setColour (IVyrLookAndFeel::themeBackgroundColourId, background);
    topStrip->setColour (IVyrLookAndFeel::buttonTextColourId, text);
    topStrip->textColour = text;
    topStrip->backgroundColour = background;
    // The top strip's two buttons and its label take the text colour as a label text colour.
    for (auto* c : std::initializer_list<juce::Component*> { topStrip->enabledButton.get(), topStrip->removeButton.get(), topStrip->bandLabel.get() })
        c->setColour (juce::Label::textColourId, text);
    topStrip->repaint();

    typePopup->setColour (juce::PopupMenu::backgroundColourId, background.withAlpha ((juce::uint8) 0xcc));
    typePopup->setColour (juce::PopupMenu::highlightedBackgroundColourId, background.withAlpha ((juce::uint8) 0xcc));
    typePopup->setColour (juce::PopupMenu::textColourId, text);
    typeComboBox->setColour (IVyrLookAndFeel::themeTextColourId, text);
    typeComboBox->repaint();

    spectrumView->backgroundColour = background;
    spectrumView->traceColour = text;
    meter->backgroundColour = background;
    meter->textColour = text;

    volumeValueLabel->setColour (juce::Label::textColourId, text);
    panCaption->setColour (juce::Label::textColourId, text);
    volumeCaption->setColour (juce::Label::textColourId, text);
    // The slider's track mixes 10 percent of the text colour into the background so it stands out
    // from the panel.
    volumeSlider->setColour (juce::Slider::backgroundColourId, background.interpolatedWith (text, 0.1f));
    volumeSlider->setColour (juce::Slider::rotarySliderFillColourId, text);

    // Each slider is repainted, told of the colour change and laid out again, so any parts built
    // from the old colours are rebuilt.
    for (auto* slider : { panSlider.get(), midSlider.get(), sideSlider.get() })
    {
        slider->setColour (juce::Slider::backgroundColourId, background);
        slider->setColour (juce::Slider::rotarySliderFillColourId, text);
        slider->getTextBox().setColour (juce::Label::textColourId, text);
        slider->repaint();
        slider->colourChanged();
        slider->resized();
    }

    // The shared look and feel carries the theme to controls that take their colours from it
    // rather than their own.
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, text);
    lookAndFeel.setColour (juce::Slider::backgroundColourId, background);
    lookAndFeel.setColour (juce::Slider::textBoxTextColourId, text);
    lookAndFeel.setColour (IVyrLookAndFeel::themeBackgroundColourId, background);
    lookAndFeel.setColour (IVyrLookAndFeel::themeTextColourId, text);

    // The band row's knobs and buttons draw with the look and feel's colours, so a repaint and
    // colourChanged are enough.
    for (auto* child : bandControls->getChildren())
    {
        child->repaint();
        child->colourChanged();
    }

    // The knob's value may name a band that is off; updateView treats a band as selected whenever
    // it is 0 or more.
    updateView ((int) selectedBandControl->getValue());
    repaint();
}

//==============================================================================
void VyrSubComponent::mouseDown (const juce::MouseEvent&)
{
    // A click anywhere outside the type strip and the colour selector closes them.
    typePopup->setVisible (false);
    // Removing a component that isn't a child does nothing, so this is harmless when the selector
    // is not open.
    removeChildComponent (&colourPicker->getSelector());
}

void VyrSubComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The top bar and band area are drawn over this fill; the child views draw their own
    // backgrounds.
    g.fillAll (backgroundColour);
    g.setColour (juce::Colour (topBarColour));
    g.fillRect (0, 0, width, (int) topBarHeight);

    // The band area behind the band-controls row.
    g.setColour (backgroundColour.brighter (0.05f));
    // The rectangle runs 14 pixels past each side edge, so only its top and bottom edges show
    // inside the panel.
    g.fillRect (-14, height - 171, width + 28, 158);

    auto title = VyrLookAndFeelBase::getFont (40.0f, juce::Font::bold, "title");
    title.setHorizontalScale (1.2f);
    g.setFont (title);
    g.setColour (juce::Colour (titleColour));
    // The title sits within the first 160 pixels; the toolbar's preset strip starts at x = 180.
    g.drawFittedText ("VYR EQ", 20, -1, 160, (int) topBarHeight, juce::Justification::centredLeft, 1);
}

void VyrSubComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // A zero width happens before the first real layout; the sums below would produce negative
    // sizes.
    if (width == 0)
        return;

    const auto volumeShown = volumeArrow->getToggleState();
    // Room kept right of the curve. Example at width 1000 with the slider shown: the curve is 892
    // wide, from 4 to 896; the volume slider spans 908 to 948; the meter spans 952 to 992.
    const auto sideAllowance = volumeShown ? -100 : -24;

    const juce::Rectangle<int> curve (curveX, curveY, width + sideAllowance - 8, height - bottomAreaHeight - bottomMargin - 98);
    curveView->setBounds (curve);
    // The spectrum takes the very same rectangle and sits under the curve view, which was added
    // after it.
    spectrumView->setBounds (curve);

    toolbar->presetStripX = 180;
    toolbar->presetStripWidth = 400.0f;
    // The toolbar covers the whole panel; its preset strip position is set just before.
    toolbar->setBounds (getLocalBounds());
    // The colour dialog is a fixed 500 by 400, centred in the panel.
    presetPopupMenu->getColourDialog().setBounds ((width - 500) / 2, (height - 400) / 2, 500, 400);

    // The top bar, left to right from the preset toolbar's end.
    auto x = toolbar->redoButton->getRight() + 16;
    const auto place = [&x] (juce::Component& c, int gap, int w) {
        x += gap;
        c.setBounds (x, topBarButtonY, w, topBarButtonHeight);
        x += w;
    };
    place (*abButton, 0, 78);
    place (*copyButton, 4, 78);
    place (*defaultButton, 4, 110);
    place (*spectrumButton, 4, 75);
    place (*bypassButton, 12, 75);
    place (*midiLearnButton, 12, 126);
    place (*midiMenuButton, 2, 30);
    place (*gainScaleSlider, 12, 200);
    place (*colourPicker, 12, 20);

    volumeSlider->setVisible (volumeShown);
    volumeSlider->textEntryEnabled = false;
    // The slider is positioned even while hidden; the meter and arrow are placed relative to it.
    volumeSlider->setBounds (width + sideAllowance + 8, curve.getY(), volumeSliderWidth, curve.getHeight());
    const auto volume = volumeSlider->getBounds();

    volumeArrow->alwaysDimmed = true;
    volumeArrow->setAlpha (0.4f);

    if (volumeShown)
    {
        meter->setBounds (volume.getRight() + 4, volume.getY(), 40, volume.getHeight());
        volumeArrow->setBounds (volume.getX() - arrowSize, volume.getY(), arrowSize, arrowSize);
    }
    else
    {
        // With the slider hidden, the meter shrinks to 20 pixels flush with the right edge, and
        // the arrow sits left of it.
        meter->setBounds (width - 24, volume.getY(), 20, volume.getHeight());
        volumeArrow->setBounds (meter->getX() - arrowSize, volume.getY(), arrowSize, arrowSize);
    }

    // The lower right column.
    volumeCaption->setBounds (width - 172, volume.getBottom() + 20, 56, rowHeight);
    volumeCaption->setJustificationType (juce::Justification::centredLeft);
    volumeValueLabel->setBounds (volumeCaption->getRight(), volumeCaption->getY(), 96, rowHeight);
    volumeValueLabel->setJustificationType (juce::Justification::centredRight);
    // The transparent drag slider matches the caption exactly, so a drag anywhere on VOL changes
    // the volume.
    volumeDragSlider->setBounds (volumeCaption->getBounds());
    volumeDragSlider->setMouseDragSensitivity (volumeDragSensitivity);
    phaseButton->setBounds (width - 172, volumeCaption->getBottom() + 4, 74, rowHeight);
    midSideButton->setBounds (phaseButton->getRight() + 4, phaseButton->getY(), 74, rowHeight);
    panCaption->setBounds (volumeCaption->getX(), phaseButton->getBottom() + 4, 152, rowHeight);
    panSlider->setBounds (volumeCaption->getX(), panCaption->getBottom() + 4, 152, rowHeight);
    // Mid and side reuse the pan caption and pan slider places; applyMidSideVisibility shows only
    // one pair.
    midSlider->setBounds (panCaption->getBounds());
    sideSlider->setBounds (panSlider->getBounds());

    setDynamicComponentBounds();
    updateView (selectedBandOfCurve());
}

//==============================================================================
void VyrSubComponent::addBandControls()
{
    // Clears the row so a rebuild never leaves old controls in it.
    bandControls->removeAllChildren();

    const auto add = [this] (juce::Component& control, const juce::String& id) {
        control.setComponentID (id);
        bandControls->addAndMakeVisible (control);
    };
    const auto knob = [&add] (std::unique_ptr<VyrKnobComponent>& control, std::unique_ptr<SliderAttachment>& attachment,
                              const juce::String& caption, const juce::String& id) {
        // The attachment goes first, so it never outlives the control it writes to.
        attachment.reset();
        control = std::make_unique<VyrKnobComponent> (caption);
        add (*control, id);
    };
    const auto button = [&add] (std::unique_ptr<VyrTextButtonBottom>& control, std::unique_ptr<ButtonAttachment>& attachment,
                                const juce::String& caption, const juce::String& id) {
        attachment.reset();
        control = std::make_unique<VyrTextButtonBottom> (caption);
        add (*control, id);
    };

    // Same rule for the type combo box: its attachment is released before the combo box is
    // replaced.
    typeAttachment.reset();
    typeComboBox = std::make_unique<TypeComboBox> (*typePopup);

    // Item IDs 1 to 8; selectedBandType subtracts 1, so ID 1 stands for type 0.
    for (int item = 1; item <= 8; ++item)
        typeComboBox->addItem (juce::String (item), item);

    // The combo box's own text is drawn transparent, leaving the visible drawing to the combo box
    // itself.
    typeComboBox->setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    typeComboBox->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    typeComboBox->setWantsKeyboardFocus (false);
    add (*typeComboBox, "typeComboBox");

    knob (frequencyKnob, frequencyAttachment, "FREQ", "frequencyKnob");
    knob (gainKnob, gainAttachment, "GAIN", "gainKnob");
    gainKnob->arcFromCentre = true;
    knob (slopeKnob, slopeAttachment, "SLOPE", "slopeKnob");
    knob (qKnob, qAttachment, "Q", "qKnob");
    button (dynamicButton, dynamicAttachment, "DYNAMIC", "dynamicButton");
    button (sideChainButton, sideChainAttachment, "S-CHAIN", "sideChainButton");
    button (autoButton, autoAttachment, "AUTO", "autoButton");
    knob (rangeKnob, rangeAttachment, "RANGE", "rangeKnob");
    rangeKnob->arcFromCentre = true;
    knob (thresholdKnob, thresholdAttachment, "THRESHOLD", "thresholdKnob");
    knob (attackKnob, attackAttachment, "ATTACK", "attackKnob");
    knob (releaseKnob, releaseAttachment, "RELEASE", "releaseKnob");
}

void VyrSubComponent::attachBandControls (int band)
{
    auto& tree = processor.params->treeState;
    // Every per-band parameter ID is this prefix followed by the field's name.
    const auto prefix = VyrEqStateHandler::getBandPrefix (band);
    using Handler = VyrEqStateHandler;

    // The top strip's enabled and mode controls move to the new band together with the row.
    topStrip->enabledAttachment.reset();
    topStrip->enabledAttachment = std::make_unique<ButtonAttachment> (tree, prefix + "BandEnabled", *topStrip->enabledButton);
    topStrip->modeAttachment.reset();
    topStrip->modeAttachment = std::make_unique<ComboBoxAttachment> (tree, prefix + "BandMode", *topStrip->modeComboBox);

    // All released before any is made: a new attachment sets its control at once, and the
    // dynamic and auto buttons' actions read the other controls.
    typeAttachment.reset();
    frequencyAttachment.reset();
    gainAttachment.reset();
    slopeAttachment.reset();
    qAttachment.reset();
    typeAttachment = std::make_unique<ComboBoxAttachment> (tree, prefix + Handler::paramBandType, *typeComboBox);
    frequencyAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramBandFrequency, *frequencyKnob);
    gainAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramBandGain, *gainKnob);
    slopeAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramBandOctave, *slopeKnob);
    qAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramBandQ, *qKnob);

    dynamicAttachment.reset();
    autoAttachment.reset();
    sideChainAttachment.reset();
    rangeAttachment.reset();
    thresholdAttachment.reset();
    attackAttachment.reset();
    releaseAttachment.reset();
    dynamicAttachment = std::make_unique<ButtonAttachment> (tree, prefix + Handler::paramDynamicEnabled, *dynamicButton);
    autoAttachment = std::make_unique<ButtonAttachment> (tree, prefix + Handler::paramDynamicAutoThreshold, *autoButton);
    sideChainAttachment = std::make_unique<ButtonAttachment> (tree, prefix + Handler::paramDynamicSideChain, *sideChainButton);
    rangeAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramDynamicRange, *rangeKnob);
    thresholdAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramDynamicThreshold, *thresholdKnob);
    attackAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramDynamicAttack, *attackKnob);
    releaseAttachment = std::make_unique<SliderAttachment> (tree, prefix + Handler::paramDynamicRelease, *releaseKnob);
}

int VyrSubComponent::selectedBandType() const
{
    const auto band = selectedBandOfCurve();

    if (band < 0)
        return -1;

    // For the attached band, the combo box can be newer than eqSettings, so it is read instead;
    // its ID minus 1 gives the type.
    return band == lastAttachedBand ? typeComboBox->getSelectedId() - 1 : processor.engine->eqSettings.getReference (band).type;
}

bool VyrSubComponent::selectedBandHasAutoThreshold() const
{
    const auto band = selectedBandOfCurve();

    if (band < 0)
        return false;

    // Like selectedBandType: the attached band's button is read, and the stored settings serve any
    // other band.
    return band == lastAttachedBand ? autoButton->getToggleState() : processor.engine->eqSettings.getReference (band).dynamicAutoThreshold;
}

void VyrSubComponent::setDynamicComponentBounds()
{
    // The stored position, kept inside the curve view (flush with its right edge at most).
    processor.mainPosX = TopMainComponent::draggedX (processor.mainPosX, 0, 430, curveView->getWidth());
    // y = -10 lets the top strip overlap the curve view's top edge.
    topStrip->setBounds (processor.mainPosX, -10, 430, 112);

    // Two thirds of a knob width plus 32; for example, a knob width of 60 gives 40 + 32 = 72.
    const auto typeSize = (int) ((float) knobWidth * 0.6666667f) + 32;

    typeComboBox->setBounds (64, 10, typeSize, typeSize);
    frequencyKnob->setBounds (typeComboBox->getRight() + 8, 0, knobWidth, knobHeight);

    // Each visible knob of the group follows the last one placed; hidden ones keep their bounds.
    auto last = frequencyKnob->getBounds();

    for (auto* knob : { gainKnob.get(), slopeKnob.get() })
        if (knob->isVisible())
        {
            last = last.translated (knobWidth, 0);
            knob->setBounds (last);
        }

    // Example: with gain hidden and slope shown, slope sits one knob width right of FREQ and Q one
    // further on; with both hidden, Q follows FREQ directly.
    qKnob->setBounds (last.translated (knobWidth, 0));
}

void VyrSubComponent::updateView (int band)
{
    // The type comes from the curve's selection, which may differ from the band passed in.
    const auto type = selectedBandType();
    const auto selected = band >= 0;
    // Dynamics controls only appear for a selected band whose type supports them.
    const auto dynamicsAllowed = selected && type >= 0 && EqSetting::hasDynamics (type);
    const auto dynamicsOn = dynamicButton->getToggleState();

    for (auto* b : { dynamicButton.get(), sideChainButton.get(), autoButton.get() })
        b->setVisible (dynamicsAllowed);

    // Out of use they draw themselves set back, their captions still readable.
    for (auto* b : { sideChainButton.get(), autoButton.get() })
        b->setEnabled (dynamicsOn);

    const auto dynamicKnobsShown = dynamicsAllowed && dynamicsOn;
    rangeKnob->setVisible (dynamicKnobsShown);
    attackKnob->setVisible (dynamicKnobsShown);
    releaseKnob->setVisible (dynamicKnobsShown);
    // The automatic threshold replaces the knob.
    thresholdKnob->setVisible (dynamicKnobsShown && ! selectedBandHasAutoThreshold());

    typeComboBox->setVisible (selected);
    frequencyKnob->setVisible (selected);
    qKnob->setVisible (selected);
    gainKnob->setVisible (selected && type >= 0 && EqSetting::hasGain (type));
    slopeKnob->setVisible (selected && type >= 0 && EqSetting::hasDbOctave (type));

    setDynamicComponentBounds();

    // The three dynamics buttons stack in the combo box's height, each a third tall less a 2 pixel
    // gap.
    const auto third = typeComboBox->getHeight() / 3;
    dynamicButton->setBounds (qKnob->getRight() + 10, typeComboBox->getY(), 120, third - 2);
    sideChainButton->setBounds (dynamicButton->getBounds().translated (0, third + 2));
    autoButton->setBounds (sideChainButton->getBounds().translated (0, third + 2));

    // The four dynamics knobs get slots right of the buttons even while hidden, so releaseKnob's
    // right edge can size the row.
    auto slot = juce::Rectangle<int> (dynamicButton->getRight(), frequencyKnob->getY(), knobWidth, knobHeight);

    for (auto* knob : { rangeKnob.get(), thresholdKnob.get(), attackKnob.get(), releaseKnob.get() })
    {
        knob->setBounds (slot);
        slot.translate (knobWidth, 0);
    }

    int rowWidth = 0;

    // The row keeps the dynamic knobs' room while they are off: centred anew, it would move the
    // DYNAMIC button away from under the pointer that just switched it.
    if (selected && ! dynamicsAllowed)
        rowWidth = qKnob->getRight() + 40;
    else if (selected)
        rowWidth = releaseKnob->getRight() + 26;

    // When nothing is selected, rowWidth stays 0 and the row and top strip hide.
    const auto rowShown = selected && rowWidth != 0;
    bandControls->setVisible (rowShown);
    topStrip->setVisible (rowShown);
    // With no valid band the colour is fully transparent, so the strip draws no band colour.
    topStrip->bandColour = selected && juce::isPositiveAndBelow (curveView->selectedBand, curveView->bandDisplays.size())
                               ? curveView->bandDisplays[curveView->selectedBand]->colour
                               : juce::Colours::red.withAlpha ((juce::uint8) 0);
    // Band numbers are shown from 1; with no selection, the -1 index shows as 0.
    topStrip->bandLabel->setText (juce::String (curveView->selectedBand + 1), juce::dontSendNotification);
    topStrip->repaint();

    // Centred in the width left of the right column, a little below the curve area.
    if (rowShown)
        bandControls->setBounds ((getWidth() - rowWidth - rightColumnWidth) / 2,
                                 getHeight() - bottomAreaHeight - bottomMargin - 15, rowWidth, knobHeight);

    // The type strip rests on the spectrum's bottom edge.
    const auto strip = (int) ((float) knobWidth * 0.6666667f);
    // Eight strips wide, one per filter type, starting under the band row's left edge but never
    // left of the panel.
    typePopup->setBounds (juce::jmax (0, bandControls->getX()), spectrumView->getBottom() - strip, 8 * strip, strip);
    repaint();

    // New attachments set their controls, whose actions lay the row out again from here; such a
    // nested call must not attach as well. Were it to attach another band, the attachments still
    // to be replaced would write the new band's values into the old band's parameters.
    if (selected && band != lastAttachedBand && ! attaching)
    {
        // Set before attaching, so a nested updateView triggered by the new attachments already
        // sees this band as attached.
        lastAttachedBand = band;
        // The guard resets when this scope ends, even if attaching throws.
        const juce::ScopedValueSetter<bool> attachingNow (attaching, true);
        attachBandControls (band);
    }
}
