/*
 * Drives the shown editor through a ScreenHand, which clicks, types and presses keys on a real
 * window, and checks what reaches the host. What reaches the host is read three ways: the
 * parameter events recorded in host.events, whether the editor consumed a key, and where the
 * window system puts focus. ShownEditorTest opens the editor as its own desktop window and sets up
 * band 0 through selectBand. EmbeddedEditorTest instead parents the editor's window to a plain
 * host component's window, to watch focus move between the two peers. TypedValueTest builds on
 * ShownEditorTest: it opens each value field by click or double click, types, presses Return and
 * compares the parameter's plain value.
 */
#include "../PresetTexts.h"
#include "EditorFixture.h"
#include "ScreenHand.h"

#include "core/VyrEqStateHandler.h"
#include "editor/ToolbarComponent.h"
#include "editor/VyrGraphicEqCustom.h"
#include "editor/VyrSubComponent.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The editor in a real window: clicks and keys enter through the window system's side of the
// framework. These run under a virtual X display (see tests/e2e) and skip without one.
using namespace editor_test;

namespace
{
using Handler = VyrEqStateHandler;

// Fixture for a standalone editor window: SetUp opens the editor, puts its window on the desktop
// and builds a ScreenHand on it, and TearDown drops the hand before closing the editor; the
// parameter helpers work in plain units through each parameter's own 0..1 conversion.
class ShownEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Without a display there is no window to click, so every test of the fixture is skipped
        // instead of failed.
        if (! displayAvailable())
            GTEST_SKIP() << "no display";

        auto& window = openEditor();
        window.addToDesktop (0);
        window.setVisible (true);
        // Messages queued by showing the window are handled before the hand is built, so it starts
        // from a window already on screen.
        deliverPendingMessages();
        hand = std::make_unique<ScreenHand> (window);
    }

    void TearDown() override
    {
        // The hand was built on the editor's window, so it is released first, while that window
        // still exists.
        hand.reset();
        closeEditor();
    }

    // The id must name a parameter of the tree state, since the pointer found is dereferenced as
    // it is.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.params->treeState.getParameter (id); }

    // Converts a plain value to the parameter's normalised 0..1 form and sets it through
    // setAsHost, so the edit arrives as a host change would.
    void setPlain (const juce::String& id, float plain) { setAsHost (id, parameter (id).convertTo0to1 (plain)); }

    // Reads the current normalised value back in plain units, the inverse of setPlain.
    [[nodiscard]] float plainValueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Band 0, a bell at 1234.56 Hz, +4.5 dB, Q 1.5, switched on and selected, its panel shown. */
    void selectBand()
    {
        setPlain (bandParameterId (0, Handler::paramBandType), (float) EqSetting::Bell);
        setPlain (bandParameterId (0, Handler::paramBandFrequency), 1234.56f);
        setPlain (bandParameterId (0, Handler::paramBandGain), 4.5f);
        setPlain (bandParameterId (0, Handler::paramBandQ), 1.5f);
        setAsHost (bandParameterId (0, Handler::paramBandOn), 1.0f);
        dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ({});
        // The selected-band parameter takes a plain index, so 0.0 selects band 0.
        setPlain (processor.params->paramSelectedBand, 0.0f);
        curve().showDisplay(); // as the pointer over the band's handle does
        // Handles the messages these parameter changes queued, so the shown components reflect
        // them before any click.
        deliverPendingMessages();
    }

    // The curve and the band row are looked up by component name on each call, not held between
    // calls.
    VyrGraphicEqCustom& curve() { return childOf<VyrGraphicEqCustom> (panel(), "curve"); }
    juce::Component& row() { return childOf (panel(), "bandControls"); }

    std::unique_ptr<ScreenHand> hand;
};

// Navigation and activation keys that a focused control could take; the tests expect the editor to
// consume none of them unless a text field is open.
const juce::KeyPress hostKeys[] = {
    juce::KeyPress (juce::KeyPress::upKey),       juce::KeyPress (juce::KeyPress::downKey),
    juce::KeyPress (juce::KeyPress::leftKey),     juce::KeyPress (juce::KeyPress::rightKey),
    juce::KeyPress (juce::KeyPress::pageUpKey),   juce::KeyPress (juce::KeyPress::pageDownKey),
    juce::KeyPress (juce::KeyPress::homeKey),     juce::KeyPress (juce::KeyPress::endKey),
    juce::KeyPress (juce::KeyPress::returnKey),   juce::KeyPress (juce::KeyPress::spaceKey),
};
} // namespace

//==============================================================================
TEST_F (ShownEditorTest, AfterAClickOnAnyControlKeysAreLeftToTheHostAndChangeNothing)
{
    selectBand();

    // control and at are functions, so each component and its point are found at the moment of its
    // case, after the previous case's clicks; twice asks for a double click.
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> control;
        std::function<juce::Point<float> (juce::Component&)> at;
        bool twice;
    };
    const auto centre = [] (juce::Component& c) { return ScreenHand::centreOf (c); };
    // A point at 85% of the width and height; the loop also clicks it between cases to close
    // strips and pop-ups.
    const auto emptyCurve = [] (juce::Component& c) { return juce::Point<float> ((float) c.getWidth() * 0.85f, (float) c.getHeight() * 0.85f); };
    // Ten pixels below the control's centre.
    const auto dial = [] (juce::Component& c) { return ScreenHand::centreOf (c).translated (0.0f, 10.0f); };

    // The second row double clicks at 30% of the width and half the height, which adds a band, and
    // still expects the keys that follow to pass to the host.
    const Case cases[] = {
        { "curve", [&]() -> juce::Component& { return curve(); }, emptyCurve, false },
        { "curve, a double click that adds a band", [&]() -> juce::Component& { return curve(); },
          [] (juce::Component& c) { return juce::Point<float> ((float) c.getWidth() * 0.3f, (float) c.getHeight() * 0.5f); }, true },
        { "FREQ knob", [&]() -> juce::Component& { return childOf (row(), "frequencyKnob"); }, dial, false },
        { "GAIN knob", [&]() -> juce::Component& { return childOf (row(), "gainKnob"); }, dial, false },
        { "Q knob", [&]() -> juce::Component& { return childOf (row(), "qKnob"); }, dial, false },
        { "DYNAMIC button", [&]() -> juce::Component& { return childOf (row(), "dynamicButton"); }, centre, false },
        { "type box", [&]() -> juce::Component& { return childOf (row(), "typeComboBox"); }, centre, false },
        { "type strip", [&]() -> juce::Component& { return childOf (panel(), "typePopup"); },
          [] (juce::Component& c) { return juce::Point<float> ((float) c.getWidth() * 0.3f, (float) c.getHeight() * 0.5f); }, false },
        { "gain scale slider", [&]() -> juce::Component& { return childOf (panel(), "gainScaleSlider"); }, centre, false },
        { "volume slider", [&]() -> juce::Component& { return childOf (panel(), "volumeSlider"); }, centre, false },
        { "pan slider", [&]() -> juce::Component& { return childOf (panel(), "panSlider"); }, centre, false },
        { "FFT button", [&]() -> juce::Component& { return childOf (panel(), "spectrumButton"); }, centre, false },
        { "A/B button", [&]() -> juce::Component& { return childOf (panel(), "abButton"); }, centre, false },
        { "BYP button", [&]() -> juce::Component& { return childOf (panel(), "bypassButton"); }, centre, false },
        { "band panel type box", [&]() -> juce::Component& { return childOf (*curve().settingPanel, "Filter Type"); }, centre, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& control = c.control();

        if (c.twice)
            hand->doubleClick (control, c.at (control));
        else
            hand->click (control, c.at (control));

        // Events from the click itself, such as the band a double click adds, are dropped here, so
        // only what the keys cause is checked.
        host.clear();
        // An open text field would take the keys, so each case first makes sure none has focus.
        EXPECT_EQ (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()), nullptr) << "no value field was opened";

        // key returns whether the editor consumed the press; every host key must come back
        // unconsumed.
        for (const auto& k : hostKeys)
            EXPECT_FALSE (hand->key (k)) << k.getTextDescription() << " was kept from the host";

        // Google Test builds the streamed message only when the check fails, so front() is read
        // only when at least one event exists.
        EXPECT_TRUE (host.events.empty()) << host.events.size() << " changes, the first of " << host.events.front().parameterId;
        // The curve's empty spot closes the type strip and any pop-up before the next case.
        hand->click (curve(), emptyCurve (curve()));
    }
}

// Each type chooser, in the band row and in the band panel, opens its strip and is closed with
// Escape; the band stays a Bell and no parameter event is recorded.
TEST_F (ShownEditorTest, EscapeClosesATypeStripWithoutAChange)
{
    selectBand();
    const auto typeId = bandParameterId (0, Handler::paramBandType);
    const struct
    {
        const char* name;
        std::function<juce::Component&()> box, strip;
    } cases[] = {
        { "band row", [&]() -> juce::Component& { return childOf (row(), "typeComboBox"); },
          [&]() -> juce::Component& { return childOf (panel(), "typePopup"); } },
        { "band panel", [&]() -> juce::Component& { return childOf (*curve().settingPanel, "Filter Type"); },
          [&]() -> juce::Component& { return childOf (curve(), "typePicker"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The curve's display is shown at the start of each case, as selectBand did before the
        // first.
        curve().showDisplay();
        hand->click (c.box());
        ASSERT_TRUE (c.strip().isVisible());
        // Cleared after the strip opens, so only what the keys cause is counted.
        host.clear();

        // Up arrives while the strip is open and must still pass to the host.
        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::upKey))) << "only Escape is the strip's";
        EXPECT_TRUE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (c.strip().isVisible());
        EXPECT_TRUE (host.events.empty());
        EXPECT_EQ (plainValueOf (typeId), (float) EqSetting::Bell);
        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed, the strip leaves Escape to the host";
    }
}

TEST_F (ShownEditorTest, ARightClickOnAnyButtonChangesNothing)
{
    // A preset beside the current one, so that the strip's arrows have one to load.
    const auto preset = home.getFolder().getChildFile (".mavo/VYR-EQ/presets/Mine/Other.vyreq");
    // The folder and preset file must both be written before the test goes on, or the preset
    // arrows would have nothing to load.
    ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (preset.replaceWithText (preset_texts::oneBandPreset ("Other")));
    selectBand();

    // Every button the user sees: the top bar, the toolbar and preset arrows, the band row, the
    // band strip and the band panel, the volume section.
    std::vector<juce::Button*> buttons;
    // The predicate returns false for every button, so none ends the search and every button under
    // the editor is visited; only those showing are kept.
    findChild<juce::Button> (*editor, [&] (juce::Button& b) {
        if (b.isShowing())
            buttons.push_back (&b);
        return false;
    });
    // A floor on the count, so a search that found few buttons fails here instead of passing with
    // little checked.
    ASSERT_GE (buttons.size(), 20u);

    for (auto* button : buttons)
    {
        // A right click that deleted the button leaves this pointer null instead of dangling.
        const juce::Component::SafePointer<juce::Button> alive (button);
        SCOPED_TRACE ((button->getButtonText().isNotEmpty() ? button->getButtonText() : button->getName())
                      + " (" + typeid (*button).name() + ")");
        // Toggle state, program name and band 0's on switch are recorded before the click and
        // compared after it.
        const auto state = button->getToggleState();
        const auto program = processor.getProgramNameInternal();
        const auto bandsOn = (bool) processor.engine->eqSettings.getReference (0).on;
        host.clear();

        hand->rightClick (*button);
        // A preset step waiting for the library's listing is taken on the panel's tick.
        juce::Thread::sleep (50);
        childOf<ToolbarComponent> (panel(), "toolbar").presetStrip->timerCallback();
        deliverPendingMessages();

        // ASSERT ends the case before the raw button pointer is used again if the button is gone.
        ASSERT_NE (alive.getComponent(), nullptr) << "the click removed the button";
        EXPECT_EQ (button->getToggleState(), state);
        EXPECT_TRUE (host.events.empty()) << host.events.size() << " changes, the first of " << host.events.front().parameterId;
        EXPECT_EQ (processor.getProgramNameInternal(), program);
        EXPECT_EQ ((bool) processor.engine->eqSettings.getReference (0).on, bandsOn);
        // A modal component after the click would mean a dialog opened.
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the click opened a dialog";
    }
}

TEST_F (ShownEditorTest, RepeatedClicksOnARemovingButtonOrAHandleActOnce)
{
    // Band 0 from selectBand, plus bands 1 and 2 as bells at 600 Hz and 900 Hz (300 × (band + 1)),
    // all switched on with band 0 selected on the curve: three bands on.
    const auto setUpThreeBands = [&]
    {
        selectBand();

        for (int band = 1; band < 3; ++band)
        {
            setPlain (bandParameterId (band, Handler::paramBandType), (float) EqSetting::Bell);
            setPlain (bandParameterId (band, Handler::paramBandFrequency), 300.0f * (float) (band + 1));
            setAsHost (bandParameterId (band, Handler::paramBandOn), 1.0f);
        }

        curve().selectEqWhenPossible (0);
        curve().showDisplay();
        deliverPendingMessages();
    };
    // Counts the bands switched on among the first 16.
    const auto bandsOn = [&]
    {
        int on = 0;

        for (int band = 0; band < 16; ++band)
            on += processor.engine->eqSettings.getReference (band).on ? 1 : 0;

        return on;
    };

    // From three bands on, one removal leaves two; a second removal by the second click of the
    // double click would leave one.
    for (const auto* remove : { "bandRemove", "removeButton" })
    {
        SCOPED_TRACE (juce::String ("double click on ") + remove);
        setUpThreeBands();
        auto& button = childOf (panel(), remove);
        ASSERT_TRUE (button.isShowing());
        hand->doubleClick (button);
        EXPECT_EQ (bandsOn(), 2) << "the second click removed the band that came under it";
        EXPECT_FALSE (processor.engine->eqSettings.getReference (0).on);
    }

    {
        SCOPED_TRACE ("triple click on a handle");
        setUpThreeBands();
        auto& band = processor.engine->eqSettings.getReference (0);
        // The handle's point is band 0's frequency and gain mapped to the curve's coordinates; the
        // gain mapping is also given the band.
        const juce::Point<float> handle { curve().frequencyToX (band.frequency), curve().gainToY (band.gain, band) };
        // Expecting 2 bands on means three clicks on the handle act as a single double click,
        // which removes band 0 and adds nothing.
        hand->clicks (curve(), handle, 3);
        EXPECT_EQ (bandsOn(), 2) << "acts as one double click: the band goes, none comes";
        EXPECT_FALSE (band.on);
    }

    {
        SCOPED_TRACE ("triple click on empty space");
        setUpThreeBands();
        // Half the width and 80% of the height, taken as empty space: three bands plus the one the
        // clicks add gives the 4 expected.
        hand->clicks (curve(), { (float) curve().getWidth() * 0.5f, (float) curve().getHeight() * 0.8f }, 3);
        EXPECT_EQ (bandsOn(), 4) << "acts as one double click: one band comes and stays";
    }
}

TEST_F (ShownEditorTest, EscapeClosesThePresetBrowser)
{
    auto& toolbar = childOf (panel(), "toolbar");

    // Escape is tried once just after the browser opens and once while the search field holds
    // typed text.
    for (const auto typing : { false, true })
    {
        SCOPED_TRACE (typing ? "while typing a search" : "just opened");
        hand->click (childOf (toolbar, "openBrowser"));
        // findChild returns a pointer, null when no browser is found.
        auto* browser = findChild<VyrPresetBrowserComponent> (panel());
        ASSERT_NE (browser, nullptr);
        ASSERT_TRUE (browser->isOpen());

        if (typing)
        {
            hand->click (childOf (*browser, "search"));
            hand->type ("a");
        }

        EXPECT_TRUE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (browser->isOpen());
        // A second Escape after closing must not be consumed.
        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed, the browser leaves Escape to the host";
    }
}

//==============================================================================
namespace
{
/** The editor embedded in a host's window, as the formats show it. */
class EmbeddedEditorTest : public EditorFixture
{
protected:
    // The host window is shown first so that it has a window handle, and the editor's window is
    // then added with that handle as its parent.
    void SetUp() override
    {
        if (! displayAvailable())
            GTEST_SKIP() << "no display";

        hostWindow.setSize (1200, 700);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        auto& window = openEditor();
        window.addToDesktop (0, hostWindow.getWindowHandle());
        window.setVisible (true);
        hand = std::make_unique<ScreenHand> (window);
    }

    void TearDown() override
    {
        hand.reset();
        closeEditor();
    }

    /** Handles messages until the window system reports the focus where expected, for at most a second. */
    static bool focusSettles (juce::ComponentPeer& peer, bool focused)
    {
        // Polls every 10 ms for up to 1000 ms, at most about 100 rounds, and returns as soon as
        // the peer's focus matches.
        for (int waited = 0; peer.isFocused() != focused && waited < 1000; waited += 10)
        {
            deliverPendingMessages();
            juce::Thread::sleep (10);
        }

        return peer.isFocused() == focused;
    }

    juce::Component hostWindow;
    std::unique_ptr<ScreenHand> hand;
};
} // namespace

TEST_F (EmbeddedEditorTest, AClickOnAControlLeavesTheHostWindowTheKeysAndAValueFieldTakesThem)
{
    // The host window takes focus, and both peers must report it before any click, so the checks
    // below start from a known state.
    auto& editorPeer = *editor->getPeer();
    hostWindow.getPeer()->grabFocus();
    ASSERT_TRUE (focusSettles (*hostWindow.getPeer(), true));
    ASSERT_TRUE (focusSettles (editorPeer, false));

    for (const auto* id : { "gainScaleSlider", "spectrumButton", "curve" })
    {
        SCOPED_TRACE (id);
        hand->click (childOf (panel(), id));
        // Passing here means the wait ran out, so each of the three controls costs about a second.
        EXPECT_FALSE (focusSettles (editorPeer, true)) << "the click took the keys from the host";
    }

    // A click on the volume value label opens a text field.
    hand->click (childOf (panel(), "volumeValueLabel"));
    EXPECT_TRUE (focusSettles (editorPeer, true)) << "the opened value field gets the keys";

    // Closed, the field hands the keys back to the window the editor is embedded in.
    hand->key (juce::KeyPress (juce::KeyPress::escapeKey));
    // Escape closes the field; focus must then leave the editor's peer and return to the host
    // window.
    EXPECT_TRUE (focusSettles (editorPeer, false)) << "the editor's window kept the keys";
    EXPECT_TRUE (focusSettles (*hostWindow.getPeer(), true));
}

//==============================================================================
namespace
{
// One typed-value case: which field to open, which parameter it sets, the text to type and the
// plain value expected.
struct FieldCase
{
    const char* name;
    juce::String parameter; ///< suffix of band 0's parameter, or a global parameter's ID
    bool bandParameter;
    const char* typed;
    float expected; ///< plain value
};
} // namespace

// Adds to ShownEditorTest the mapping from a case name to the field the user opens, and the full
// round of opening, typing, confirming and checking.
class TypedValueTest : public ShownEditorTest
{
protected:
    /** The field that the user opens for typing for the case's control, and how. */
    juce::Component& fieldOf (const juce::String& name)
    {
        // The band panel's fields sit in the curve's setting panel.
        auto& panelFields = *curve().settingPanel;

        if (name == "panel frequency") return childOf (panelFields, "frequencyEditor");
        if (name == "panel gain") return childOf (panelFields, "gainEditor");
        if (name == "panel Q") return childOf (panelFields, "qEditor");
        // The knob texts are the juce::Label children of the row's knobs.
        if (name == "FREQ text") return childOf<juce::Label> (childOf (row(), "frequencyKnob"));
        if (name == "GAIN text") return childOf<juce::Label> (childOf (row(), "gainKnob"));
        if (name == "Q text") return childOf<juce::Label> (childOf (row(), "qKnob"));
        if (name == "volume") return childOf (panel(), "volumeValueLabel");
        // Any other name is taken as a component name on the panel, as with gainScaleSlider or
        // panSlider.
        return childOf (panel(), name);
    }

    // Selects band 0, opens the field by click or double click, types and presses Return, then
    // checks the plain value, whether the host saw a change, and that the closed field gives up
    // the keys; with changes false the host must record no value for the parameter.
    void checkTyping (const FieldCase& c, bool doubleClick, bool changes = true)
    {
        SCOPED_TRACE (juce::String (c.name) + (doubleClick ? ", double click" : ", click") + ", typed \"" + c.typed + "\"");
        selectBand();
        // The mid and side sliders take the pan slider's place while M/S is on.
        const auto midSide = juce::String (c.name).startsWith ("mid") || juce::String (c.name).startsWith ("side");
        // M/S is set on or off for every case, so a mid or side case finds its slider and any
        // other finds the pan slider.
        setAsHost (processor.params->paramMiddleSideVolumeEnabled, midSide ? 1.0f : 0.0f);
        const auto id = c.bandParameter ? bandParameterId (0, c.parameter) : c.parameter;

        // Global parameters start each case at their default, so a value left by an earlier case
        // cannot pass for a kept one.
        if (! c.bandParameter)
            setAsHost (id, parameter (id).getDefaultValue());

        auto& field = fieldOf (c.name);
        host.clear();

        if (dynamic_cast<ImageSlider*> (&field) != nullptr)
        {
            // The bar sliders open their text with the right button.
            if (doubleClick)
                hand->doubleClick (field, ScreenHand::centreOf (field), juce::ModifierKeys::rightButtonModifier);
            else
                hand->rightClick (field);
        }
        else if (doubleClick)
        {
            hand->doubleClick (field);
        }
        else
        {
            hand->click (field);
        }

        hand->type (c.typed);
        hand->key (juce::KeyPress (juce::KeyPress::returnKey));
        // The tolerance is 0.1% of the expected value plus 0.001: for 500 Hz that is 0.501 Hz.
        EXPECT_NEAR (plainValueOf (id), c.expected, std::abs (c.expected) * 1.0e-3f + 1.0e-3f);
        // The host must have seen values for the parameter exactly when a change is expected.
        EXPECT_EQ (host.valuesOf (id).empty(), ! changes);

        // Closed, the field gives up the keys.
        host.clear();
        // Once the field is closed, Up must pass to the host and cause no event.
        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_TRUE (host.events.empty());
    }
};

TEST_F (TypedValueTest, AClickOrADoubleClickIntoAValueFieldThenTypingReplacesTheValue)
{
    const FieldCase cases[] = {
        { "panel frequency", Handler::paramBandFrequency, true, "500", 500.0f },
        { "panel gain", Handler::paramBandGain, true, "-3", -3.0f },
        { "panel Q", Handler::paramBandQ, true, "2", 2.0f },
        { "FREQ text", Handler::paramBandFrequency, true, "500", 500.0f },
        { "GAIN text", Handler::paramBandGain, true, "-3", -3.0f },
        { "Q text", Handler::paramBandQ, true, "2", 2.0f },
        { "volume", "volume", false, "-6", 0.0f },
        { "gainScaleSlider", "gainScale", false, "50", 0.0f },
        { "panSlider", "pan", false, "25", 0.0f },
        { "midSlider", "middleVolume", false, "-6", 0.0f },
        { "sideSlider", "sideVolume", false, "-6", 0.0f },
    };

    // Every case runs twice, once opened by a click and once by a double click.
    for (const auto doubleClick : { false, true })
        for (auto c : cases)
        {
            // For a global parameter the expected value is what the parameter itself reads from
            // the typed text, in plain units, so the check follows the host's reading of "-6" or
            // "50".
            if (! c.bandParameter)
            {
                auto& p = parameter (c.parameter);
                c.expected = p.convertFrom0to1 (p.getValueForText (c.typed));
            }

            checkTyping (c, doubleClick);
        }
}

TEST_F (TypedValueTest, KiloAndADecimalCommaAreReadAndAnythingElseThatIsNotWhollyANumberKeepsTheValue)
{
    // selectBand leaves band 0 at 1234.56 Hz, +4.5 dB and Q 1.5; the others start at their defaults.
    constexpr float kept = std::numeric_limits<float>::quiet_NaN();
    // For frequency, "1k" is 1000 Hz and "1,5k" is 1500 Hz with the comma read as a decimal point;
    // "12abc" and "inf" keep 1234.56 Hz, and any negative number stops at
    // EqSetting::minFrequencyHz.
    const FieldCase cases[] = {
        { "panel frequency", Handler::paramBandFrequency, true, "1k", 1000.0f },
        { "panel frequency", Handler::paramBandFrequency, true, "2.5k", 2500.0f },
        { "panel frequency", Handler::paramBandFrequency, true, "1,5k", 1500.0f },
        { "panel frequency", Handler::paramBandFrequency, true, "12abc", kept },
        { "panel frequency", Handler::paramBandFrequency, true, "inf", kept },
        { "panel frequency", Handler::paramBandFrequency, true, "-20000", EqSetting::minFrequencyHz },
        { "panel frequency", Handler::paramBandFrequency, true, "-999999", EqSetting::minFrequencyHz },
        { "FREQ text", Handler::paramBandFrequency, true, "1k", 1000.0f },
        { "FREQ text", Handler::paramBandFrequency, true, "2.5 kHz", 2500.0f },
        { "FREQ text", Handler::paramBandFrequency, true, "12abc", kept },
        { "FREQ text", Handler::paramBandFrequency, true, "inf", kept },
        { "FREQ text", Handler::paramBandFrequency, true, "-20000", EqSetting::minFrequencyHz },
        { "panel Q", Handler::paramBandQ, true, "2,5", 2.5f },
        { "panel Q", Handler::paramBandQ, true, "-3", EqSetting::minQ },
        { "panel Q", Handler::paramBandQ, true, "inf", kept },
        { "panel Q", Handler::paramBandQ, true, "3x", kept },
        { "Q text", Handler::paramBandQ, true, "2,5", 2.5f },
        { "Q text", Handler::paramBandQ, true, "-3", EqSetting::minQ },
        { "Q text", Handler::paramBandQ, true, "inf", kept },
        { "panel gain", Handler::paramBandGain, true, "-3,5", -3.5f },
        { "panel gain", Handler::paramBandGain, true, "-999", -EqSetting::MaximalDbGain },
        { "panel gain", Handler::paramBandGain, true, "6dbx", kept },
        { "GAIN text", Handler::paramBandGain, true, "-3,5", -3.5f },
        { "GAIN text", Handler::paramBandGain, true, "-999", -EqSetting::MaximalDbGain },
        { "GAIN text", Handler::paramBandGain, true, "12abc", kept },
        { "volume", "volume", false, "-6,5", -6.5f },
        { "volume", "volume", false, "inf", kept },
        { "volume", "volume", false, "12abc", kept },
        { "panSlider", "pan", false, "-999", -100.0f },
        { "panSlider", "pan", false, "12abc", kept },
        { "panSlider", "pan", false, "inf", kept },
    };

    for (auto c : cases)
    {
        const auto id = c.bandParameter ? bandParameterId (0, c.parameter) : c.parameter;
        auto& p = parameter (id);
        // A NaN expected marks a case that must keep the value, and so must also send the host no
        // change.
        const auto changes = ! std::isnan (c.expected);

        // The level and pan texts are the parameter's own units (dB, %): compared as the host reads them.
        if (! c.bandParameter)
        {
            // For a change the expected number is turned into text and read back by the parameter,
            // so -6.5 becomes "-6.5"; for a kept value the default's text is read back, since
            // checkTyping resets global parameters to their default.
            const auto shown = changes ? juce::String (c.expected) : p.getText (p.getDefaultValue(), 64);
            c.expected = p.convertFrom0to1 (p.getValueForText (shown));
        }
        else if (! changes)
        {
            // Kept band values are those selectBand set: 1234.56 Hz for frequency, 1.5 for Q, and
            // otherwise +4.5 dB for gain.
            c.expected = c.parameter == Handler::paramBandFrequency ? 1234.56f : c.parameter == Handler::paramBandQ ? 1.5f : 4.5f;
        }

        // Each case here runs with a single click.
        checkTyping (c, false, changes);
    }
}
