/*
 * Tests the editor's main panel by opening it headless at a fixed size and driving it through
 * parameters, properties, clicks, typing and direct timer or action-message calls. The fixture's
 * `setAsHost` sets a parameter as a host would. State set before `openPanel` is what the panel
 * meets as it opens, so several tests set it first. The `host` recorder then checks that each edit
 * came inside a gesture and shows which values the host heard. The cases cover child placement,
 * dimming, mid/side against pan, the spectrum, band reselection, the timer's pace, MIDI
 * controllers applied from the tick, typed volume, the MIDI menu, menus that outlive an editor,
 * and the type strip.
 */
#include "EditorFixture.h"

#include "core/VyrEqStateHandler.h"
#include "editor/VyrSubComponent.h"

#include <functional>
#include <thread>

using namespace editor_test;

namespace
{
class VyrSubComponentTest : public EditorFixture
{
protected:
    // Lays the panel out at 1600 by 844, the size every rectangle in `placements` assumes. The
    // `dynamic_cast` to a reference throws `std::bad_cast` if the panel is of another class.
    VyrSubComponent& openPanel()
    {
        openEditor();
        auto& p = dynamic_cast<VyrSubComponent&> (panel());
        layOutPanelAt (1600, 844);
        return p;
    }

    juce::Component& child (const juce::String& id) { return childOf (panel(), id); }

    // Turns a band on by its per-band "on" parameter, set to 1 as the host would set it.
    void switchBandOn (int band)
    {
        setAsHost (bandParameterId (band, VyrEqStateHandler::paramBandOn), 1.0f);
    }

    void selectBandParameter (int band)
    {
        auto* p = processor.params->treeState.getParameter (processor.params->paramSelectedBand);
        // Converts the plain band index through the parameter's own range, so the parameter holds
        // exactly that band number and not a raw 0..1 fraction.
        setAsHost (processor.params->paramSelectedBand, p->convertTo0to1 ((float) band));
    }
};

// Expected bounds of one child, found by its component id, in both volume-slider layouts.
struct Placement
{
    const char* id;
    juce::Rectangle<int> shown;  ///< with the volume slider shown
    juce::Rectangle<int> hidden; ///< with it hidden
};

// The main panel at its opening logical size: the curve loses the volume slider's 76 pixels of
// width to the slider and the wider meter; the lower right column does not move.
const Placement placements[] = {
    { "curve", { 4, 58, 1492, 604 }, { 4, 58, 1568, 604 } },
    { "spectrum", { 4, 58, 1492, 604 }, { 4, 58, 1568, 604 } },
    { "volumeSlider", { 1508, 58, 40, 604 }, { 1584, 58, 40, 604 } },
    { "meter", { 1552, 58, 40, 604 }, { 1576, 58, 20, 604 } },
    { "volumeArrow", { 1468, 58, 40, 40 }, { 1536, 58, 40, 40 } },
    { "volumeValueLabel", { 1484, 682, 96, 30 }, { 1484, 682, 96, 30 } },
    { "volumeDragSlider", { 1428, 682, 56, 30 }, { 1428, 682, 56, 30 } },
    { "phaseButton", { 1428, 716, 74, 30 }, { 1428, 716, 74, 30 } },
    { "midSideButton", { 1506, 716, 74, 30 }, { 1506, 716, 74, 30 } },
    { "panCaption", { 1428, 750, 152, 30 }, { 1428, 750, 152, 30 } },
    { "panSlider", { 1428, 784, 152, 30 }, { 1428, 784, 152, 30 } },
    { "midSlider", { 1428, 750, 152, 30 }, { 1428, 750, 152, 30 } },
    { "sideSlider", { 1428, 784, 152, 30 }, { 1428, 784, 152, 30 } },
    { "abButton", { 733, 4, 78, 34 }, { 733, 4, 78, 34 } },
    { "copyButton", { 815, 4, 78, 34 }, { 815, 4, 78, 34 } },
    { "defaultButton", { 897, 4, 110, 34 }, { 897, 4, 110, 34 } },
    { "spectrumButton", { 1011, 4, 75, 34 }, { 1011, 4, 75, 34 } },
    { "bypassButton", { 1098, 4, 75, 34 }, { 1098, 4, 75, 34 } },
    { "midiLearnButton", { 1185, 4, 126, 34 }, { 1185, 4, 126, 34 } },
    { "midiMenuButton", { 1313, 4, 30, 34 }, { 1313, 4, 30, 34 } },
    { "gainScaleSlider", { 1355, 4, 200, 34 }, { 1355, 4, 200, 34 } },
};
} // namespace

//==============================================================================
TEST_F (VyrSubComponentTest, PlacesItsChildrenWithTheVolumeSliderShownAndHidden)
{
    // Each pass writes the property before opening, so the layout must come from the stored choice
    // and not from a click.
    for (const auto hidden : { false, true })
    {
        SCOPED_TRACE (hidden ? "hidden" : "shown");
        // The property is stored as the text "true" or "false".
        processor.properties->setProperty (VyrSubComponent::hideVolumeSliderKey, hidden ? "true" : "false");
        openPanel();

        for (const auto& p : placements)
        {
            SCOPED_TRACE (p.id);
            // For example, the meter is at x 1552 with width 40 when the slider is shown, and at
            // 1576 with width 20 when it is hidden.
            EXPECT_EQ (child (p.id).getBounds(), hidden ? p.hidden : p.shown);
        }

        EXPECT_EQ (child ("volumeSlider").isVisible(), ! hidden);
    }
}

TEST_F (VyrSubComponentTest, TheVolumeArrowShowsAndHidesTheSliderAndRemembersIt)
{
    openPanel();
    auto& arrow = dynamic_cast<VyrArrowButton&> (child ("volumeArrow"));
    // A fresh panel shows the slider: the arrow is toggled on and points right.
    ASSERT_TRUE (arrow.getToggleState());
    EXPECT_FALSE (arrow.pointsLeft);

    // One click hides the slider, points the arrow left, narrows the meter and stores "true" under
    // "hideVolumeSlider". A second click undoes all of it and stores "false".
    Hand::click (arrow);

    EXPECT_FALSE (child ("volumeSlider").isVisible());
    EXPECT_TRUE (arrow.pointsLeft);
    EXPECT_EQ (child ("meter").getBounds(), juce::Rectangle<int> (1576, 58, 20, 604));
    EXPECT_EQ (processor.properties->getProperty ("hideVolumeSlider", {}), "true");

    Hand::click (arrow);

    EXPECT_TRUE (child ("volumeSlider").isVisible());
    EXPECT_EQ (child ("meter").getBounds(), juce::Rectangle<int> (1552, 58, 40, 604));
    EXPECT_EQ (processor.properties->getProperty ("hideVolumeSlider", {}), "false");
}

TEST_F (VyrSubComponentTest, AZeroWidthLeavesTheLayoutAlone)
{
    openPanel();
    const auto curve = child ("curve").getBounds();
    // A layout pass at width 0 must be skipped, so the curve keeps the bounds it had at 1600
    // pixels.
    layOutPanelAt (0, 844);
    EXPECT_EQ (child ("curve").getBounds(), curve);
}

TEST_F (VyrSubComponentTest, BypassDimsTheCurveFromTheMomentTheEditorOpens)
{
    // Bypass is on before the panel exists, so the dimming must be applied at construction, not
    // only when bypass changes later.
    setAsHost ("bypass", 1.0f);
    openPanel();
    EXPECT_NEAR (child ("curve").getAlpha(), 0.5f, 0.01f);

    setAsHost ("bypass", 0.0f);
    EXPECT_FLOAT_EQ (child ("curve").getAlpha(), 1.0f);

    // The bypass button must bracket its parameter change in a host gesture.
    Hand::click (child ("bypassButton"));
    EXPECT_NEAR (child ("curve").getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (host.everyChangeInsideGesture ("bypass"));
}

TEST_F (VyrSubComponentTest, MidSideShowsItsSlidersInPlaceOfPan)
{
    // A midSide value of 0 shows pan and its caption; a value of 1 shows the mid and side sliders,
    // which sit in the same rectangles.
    const struct { float midSide; bool midShown; } cases[] = { { 0.0f, false }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midSide);
        setAsHost ("middleSideVolumeEnabled", c.midSide);
        openPanel();
        EXPECT_EQ (child ("midSlider").isVisible(), c.midShown);
        EXPECT_EQ (child ("sideSlider").isVisible(), c.midShown);
        EXPECT_EQ (child ("panSlider").isVisible(), ! c.midShown);
        EXPECT_EQ (child ("panCaption").isVisible(), ! c.midShown);
    }
}

TEST_F (VyrSubComponentTest, SpectrumFollowsTheFftButton)
{
    setAsHost ("showspectrum", 0.0f);
    openPanel();
    auto& spectrum = dynamic_cast<VyrSpectrumView&> (child ("spectrum"));
    // With "showspectrum" at 0 on opening the spectrum view does not draw; setting it to 1 later
    // must reach the open view.
    EXPECT_FALSE (spectrum.drawSpectrum);

    setAsHost ("showspectrum", 1.0f);
    EXPECT_TRUE (spectrum.drawSpectrum);
}

TEST_F (VyrSubComponentTest, ActionMessagesReselectTheBandTheParameterNames)
{
    // Bands 2 and 5 are on, so band 2 is the first band that is on.
    switchBandOn (2);
    switchBandOn (5);
    openPanel();

    // "selectedband" names band 5 (on), then band 9 (off: the first band that is on is chosen).
    const struct { int named; int selected; } cases[] = { { 5, 5 }, { 9, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.named);
        selectBandParameter (c.named);
        // An impossible value, so the check below proves that the callback itself wrote the
        // selection.
        processor.params->selectedBand = -7;

        // "Undo" is one of the messages that make the panel reselect the band the parameter names.
        dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ("Undo");

        EXPECT_EQ (processor.params->selectedBand.load(), c.selected);
    }
}

TEST_F (VyrSubComponentTest, TheTickFollowsVisibilityAndClosingClearsTheEditorFlag)
{
    auto& p = openPanel();
    // The flag is raised by hand so the test can see the tick lower it.
    processor.engine->editorShowing = true;

    p.timerCallback(); // headless: never showing
    EXPECT_FALSE (processor.engine->editorShowing.load());

    processor.engine->editorShowing = true;
    // Closing the editor must also lower the flag, whatever the tick last did.
    closeEditor();
    EXPECT_FALSE (processor.engine->editorShowing.load());
}

TEST_F (VyrSubComponentTest, TheTickSlowsWhileNothingMovesAndAParameterChangeFromAnyThreadSpeedsItUp)
{
    auto& p = openPanel();
    // Runs enough silent ticks to drop the timer to the idle pace.
    const auto stillTicks = [&p] {
        for (int i = 0; i < VyrSubComponent::quietTicksBeforeIdle; ++i)
            p.timerCallback(); // headless: never showing, so nothing moves
    };

    EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::tickMs) << "an editor opens at the fast pace";
    stillTicks();
    EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::idleTickMs);

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // Three sources of change: a host edit on the message thread, a user edit through
    // `setValueNotifyingHost`, and an edit from another thread.
    const Case cases[] = {
        { "a host edit on the message thread", [this] { setAsHost ("volume", 0.3f); } },
        { "the user's edit", [this] { processor.params->treeState.getParameter ("pan")->setValueNotifyingHost (0.2f); } },
        { "a host edit on another thread", [this] {
              // `join` makes sure the edit has finished before the next tick polls for it.
              std::thread host ([this] { processor.params->treeState.getParameter ("volume")->setValueNotifyingHost (0.8f); });
              host.join();
          } },
    };

    // The panel polls: the tick after the change runs at the fast pace.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stillTicks();
        c.change();
        // The change alone does not wake the timer; the next tick's poll finds it and returns to
        // `tickMs`.
        p.timerCallback();
        EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::tickMs);
        p.timerCallback();
        EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::tickMs) << "and stays fast for a while";
    }

    // A preset load, undo or redo announces itself on the message thread: fast at once.
    stillTicks();
    // Action messages speed the timer up within the callback, with no tick needed.
    p.actionListenerCallback ("Undo");
    EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::tickMs);

    stillTicks();
    // With nothing changed after the wake-up, the quiet ticks return it to the idle pace.
    EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::idleTickMs) << "no change, no wake-up";
}

TEST_F (VyrSubComponentTest, WhileTheEditorIsOpenItsTickAppliesTheMidiControllersInsteadOfTheMidiTimer)
{
    auto& p = openPanel();
    auto& midiTimer = *processor.midiProcessor;
    // While the editor is open the MIDI processor's own timer stays stopped; the panel's tick
    // takes over its work.
    EXPECT_FALSE (midiTimer.isTimerRunning()) << "one wake-up serves both";

    // Maps controller 7 to "volume", so a controller value of 127 should end as the normalised
    // value 1.
    ASSERT_TRUE (processor.params->midiMap.setParameterId (7, "volume"));
    processor.setPlayConfigDetails (2, 2, 48000.0, 64);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    // Controller 7 on channel 1 at value 127, placed at sample 0 of the block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    processor.processBlock (block, midi);

    // The block only queues the controller; this tick is what applies it to the parameter.
    p.timerCallback();
    EXPECT_EQ (normalisedValueOf ("volume"), 1.0f);
    // Audio passed through the block, so the tick stays at the fast pace even though the headless
    // panel is never showing.
    EXPECT_EQ (p.getTimerInterval(), VyrSubComponent::tickMs) << "audio runs, hidden or not";

    closeEditor();
    // Closing the editor hands the work back: the MIDI timer restarts at its own interval.
    EXPECT_EQ (midiTimer.getTimerInterval(), VyrMidiProcessorBase::timerIntervalMs);
    processor.releaseResources();
}

TEST_F (VyrSubComponentTest, TypedVolumeIsOneGestureAndShownInTheParametersFormat)
{
    openPanel();
    auto& label = dynamic_cast<juce::Label&> (child ("volumeValueLabel"));
    auto& volume = *processor.params->treeState.getParameter ("volume");
    // Clears earlier events so only the typed edit is checked.
    host.clear();

    Hand::type (label, "-6");

    EXPECT_TRUE (host.everyChangeInsideGesture ("volume"));
    EXPECT_FLOAT_EQ (volume.getValue(), volume.getValueForText ("-6"));
    // The label shows the parameter's own text for the stored value, not the typed string.
    EXPECT_EQ (label.getText(), volume.getText (volume.getValue(), 0));
    EXPECT_TRUE (label.getText().startsWith ("-6")) << label.getText();
}

TEST_F (VyrSubComponentTest, MidiMenuItemsChangeTheirParametersInsideGestures)
{
    auto& p = openPanel();
    // `item` is the menu result, `peak` a value the host must hear at some point, and `after` the
    // value the parameter ends at.
    const struct
    {
        int item;
        const char* id;
        float peak;
        float after;
    } cases[] = {
        { 1, "midiclear", 1.0f, 0.0f }, // a pulse: the host hears 1, and the value ends at 0
        { 2, "midilock", 1.0f, 1.0f },
        { 2, "midilock", 0.0f, 0.0f },
        { 3, "midieditselected", 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        host.clear();
        p.midiMenuChosen (c.item);
        const auto values = host.valuesOf (c.id);
        // For "midiclear" the host must hear 1 even though the value ends at 0.
        EXPECT_NE (std::find (values.begin(), values.end(), c.peak), values.end());
        EXPECT_FLOAT_EQ (normalisedValueOf (c.id), c.after);
        EXPECT_TRUE (host.everyChangeInsideGesture (c.id));
    }

    host.clear();
    // Result 0 means the menu was dismissed, and it must send the host nothing.
    p.midiMenuChosen (0); // dismissed
    EXPECT_TRUE (host.events.empty());
}

TEST_F (VyrSubComponentTest, MidiMenuClearClearsAlsoWhenTheHostLeftTheSwitchOn)
{
    auto& p = openPanel();
    auto& clear = *processor.params->treeState.getParameter ("midiclear");
    auto& map = processor.params->midiMap;

    // The switch is already on, so setting it to 1 again would not be a rise, and the engine's
    // listener clears only on a rise. The menu must still clear the mapping and leave the switch
    // at 0.
    clear.setValueNotifyingHost (1.0f);
    ASSERT_TRUE (map.setParameterId (7, "volume"));

    p.midiMenuChosen (1);
    EXPECT_TRUE (map.getParameterId (7).isEmpty());
    EXPECT_FLOAT_EQ (normalisedValueOf ("midiclear"), 0.0f);
}

TEST_F (VyrSubComponentTest, ClosingTheEditorClosesOnlyItsOwnMenus)
{
    // Menus are desktop windows: this runs under a virtual X display (see tests/e2e). The framework
    // handles X errors only for applications, so this process poses as one before the display opens.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    // Without a display no menu window can open, so the test cannot run.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    // A second instance with its editor and an open menu, as in a session with two plug-ins.
    VyrCore otherProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor (otherProcessor.createEditor());
    // The other editor's panel, found by its component id, so both panels are the same class in
    // separate editors.
    auto& otherPanel = childOf<VyrSubComponent> (*otherEditor, "VyrSubComponent");
    auto& ownPanel = openPanel();

    juce::PopupMenu menu;
    menu.addItem (1, "one");
    int ownResult = -1, otherResult = -1;
    ownPanel.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (ownPanel), [&] (int r) { ownResult = r; });
    otherPanel.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (otherPanel), [&] (int r) { otherResult = r; });
    // One modal menu per panel.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    closeEditor();

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ (ownResult, -1); // the panel is gone: its callback is not run
    EXPECT_EQ (otherResult, -1);

    // Deleting the other editor must dismiss its menu too.
    otherEditor.reset();
    // The removal of the modal component completes only after pending messages are delivered.
    deliverPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (VyrSubComponentTest, APressOnThePanelClosesTheTypeStrip)
{
    auto& p = openPanel();
    auto& strip = child ("typePopup");
    // The strip is shown directly, with no type button pressed.
    strip.setVisible (true);

    // The panel also listens to presses on the curve view, which reach it as its own.
    Hand::press (p, { 400.0f, 300.0f });

    EXPECT_FALSE (strip.isVisible());
}
