/*
 * Checks that the editor writes parameters only when the user means to. CurveViewIntentTest puts
 * the curve view alone over a real processor, with band menus recorded instead of shown, and with
 * two bell bands whose values lie off the panel's display grid. Any write-back of a rounded
 * display value would therefore show as a change. PanelIntentTest opens the whole editor. Both
 * fixtures set values as a host would and then clear the recording host. Each test then acts
 * through Hand, flushes messages, and compares the host's recorded events and the band values.
 */
#include "EditorFixture.h"

#include "core/VyrEqStateHandler.h"
#include "editor/FilterTypeSlider.h"
#include "editor/ImageSlider.h"
#include "editor/VyrGraphicEqCustom.h"
#include "editor/VyrSubComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace editor_test;

// The editor changes only what the user meant: a click, a hover, a band switch, a focus change or
// a key the editor does not use writes nothing; a typo keeps the value; every value the editor
// sends arrives inside a gesture.

namespace
{
using Handler = VyrEqStateHandler;

/** The curve view with its band menu recorded rather than shown: menus are desktop windows. */
class ViewWithRecordedMenu final : public VyrGraphicEqCustom
{
public:
    using VyrGraphicEqCustom::VyrGraphicEqCustom;

    // Holds the bands a menu was requested for, in request order.
    std::vector<int> menuBands;

protected:
    // Records the request instead of opening a desktop menu window.
    void showBandMenu (int band, juce::Point<int>) override { menuBands.push_back (band); }
};

/** Sets a band parameter's plain value as a host does, inside a gesture. */
void setBandAsHost (VyrCore& processor, int band, const juce::String& suffix, float plain)
{
    auto* p = processor.params->treeState.getParameter (bandParameterId (band, suffix));
    // The gesture wraps the single write so a host sees it as one complete change. The flush then
    // lets asynchronous UI updates land before the caller reads the view.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
    p->endChangeGesture();
    deliverPendingMessages();
}

/** The curve view alone over a real processor, with two bands whose values lie off the panel's
    display grid (the panel shows 1235 Hz, 1.235 and 3.33 dB for band 0). */
class CurveViewIntentTest : public EditorFixture
{
protected:
    CurveViewIntentTest()
    {
        // A fixed 1000 by 600 view makes the pixel positions of handles predictable for the tests
        // below.
        view.setBounds (0, 0, width, height);
        // A 12 dB range across the 300 pixels from centre to edge is what turns 120 pixels into
        // the 4.8 dB used in the new-band test.
        band (0).visibleDecibelRange = 12.0f;
        setBand (0, 1234.56f, 1.23456f, 3.333f);
        setBand (1, 602.57f, 2.71828f, -4.444f);
        view.selectEqWhenPossible (0);
        // Drops the events produced by the setup writes, so each test starts with an empty
        // recording.
        host.clear();
    }

    void setBand (int i, float frequency, float q, float gain)
    {
        setBandAsHost (processor, i, Handler::paramBandOn, 1.0f);
        setBandAsHost (processor, i, Handler::paramBandEnabled, 1.0f);
        setBandAsHost (processor, i, Handler::paramBandType, (float) EqSetting::Bell);
        setBandAsHost (processor, i, Handler::paramBandFrequency, frequency);
        setBandAsHost (processor, i, Handler::paramBandQ, q);
        setBandAsHost (processor, i, Handler::paramBandGain, gain);
    }

    EqSetting& band (int i) { return processor.engine->eqSettings.getReference (i); }

    // The gain maps to y through the band itself, because the vertical scale depends on that
    // band's visible range.
    juce::Point<float> handleOf (int i) { return { view.frequencyToX (band (i).frequency), view.gainToY (band (i).gain, band (i)) }; }

    juce::TextEditor& field (const juce::String& id) { return childOf<juce::TextEditor> (panel, id); }

    /** The keyboard focus leaves every value field of the panel, as when the user clicks elsewhere. */
    void focusMovesAway()
    {
        // Calls the panel's focus-lost handler for each field directly, since that handler is
        // where a typed value is committed when focus leaves.
        for (const auto* id : { "frequencyEditor", "qEditor", "gainEditor" })
            panel.textEditorFocusLost (field (id));
    }

    static void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        // Selecting all first makes the insertion replace the whole field instead of adding to its
        // old text.
        field.selectAll();
        field.insertTextAtCaret (text); // the field refuses what its restriction forbids
    }

    static constexpr int width = 1000;
    static constexpr int height = 600;
    ViewWithRecordedMenu view { processor };
    // Declared after view so that view exists when the reference is bound to its setting panel.
    VyrGraphicEqSetting& panel = *view.settingPanel;
};

struct BandValues
{
    float frequency, q, gain;

    // Copies the three values out, so later changes to the band cannot alter the snapshot.
    static BandValues of (const EqSetting& b) { return { b.frequency, b.q, b.gain }; }
};

void expectSame (const BandValues& before, const EqSetting& after)
{
    EXPECT_EQ (after.frequency, before.frequency);
    EXPECT_EQ (after.q, before.q);
    EXPECT_EQ (after.gain, before.gain);
}
} // namespace

//==============================================================================
TEST_F (CurveViewIntentTest, AClickAHoverOrABandSwitchSendsNothing)
{
    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        { "left click on the handle", [this] { Hand::click (view, handleOf (0)); } },
        { "right click on the handle", [this] { Hand::click (view, handleOf (0), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)); } },
        { "hover over the other handle and back", [this] { Hand::move (view, handleOf (1)); Hand::move (view, handleOf (0)); } },
        { "band switch and back", [this] { view.selectEqWhenPossible (1); view.selectEqWhenPossible (0); } },
        { "click on the other handle", [this] { Hand::click (view, handleOf (1)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case takes fresh snapshots and clears the host, so one case's events cannot leak
        // into the next.
        const auto before0 = BandValues::of (band (0));
        const auto before1 = BandValues::of (band (1));
        host.clear();

        c.act();
        focusMovesAway();
        deliverPendingMessages();

        // On failure, the first recorded event is printed to show what was written.
        EXPECT_TRUE (host.events.empty()) << (host.events.empty() ? RecordingHost::Event {} : host.events.front());
        expectSame (before0, band (0));
        expectSame (before1, band (1));
    }
}

TEST_F (CurveViewIntentTest, TypedTextThatIsNoNumberKeepsTheValueAndShowsItAgain)
{
    const struct
    {
        const char* field;
        juce::String suffix;
        const char* typed;
        bool changes;
        // The numbers show the clamps: frequency 1e9 becomes 30000 and 5 becomes 10; Q 1e9 and 99
        // become 40; gain 1e9 becomes 36 and -40 becomes -36.
        float stored; ///< when it changes
    } cases[] = {
        { "frequencyEditor", Handler::paramBandFrequency, "abc", false, 0.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "", false, 0.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "-", false, 0.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "1e9", true, 30000.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "12abc", false, 0.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "inf", false, 0.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "5", true, 10.0f },
        { "frequencyEditor", Handler::paramBandFrequency, "2500", true, 2500.0f },
        { "qEditor", Handler::paramBandQ, "abc", false, 0.0f },
        { "qEditor", Handler::paramBandQ, "", false, 0.0f },
        { "qEditor", Handler::paramBandQ, "-", false, 0.0f },
        { "qEditor", Handler::paramBandQ, ".", false, 0.0f },
        { "qEditor", Handler::paramBandQ, "1e9", true, 40.0f },
        { "qEditor", Handler::paramBandQ, "inf", false, 0.0f },
        { "qEditor", Handler::paramBandQ, "99", true, 40.0f },
        { "qEditor", Handler::paramBandQ, "2.5", true, 2.5f },
        { "gainEditor", Handler::paramBandGain, "abc", false, 0.0f },
        { "gainEditor", Handler::paramBandGain, "", false, 0.0f },
        { "gainEditor", Handler::paramBandGain, "-", false, 0.0f },
        { "gainEditor", Handler::paramBandGain, "+", false, 0.0f },
        { "gainEditor", Handler::paramBandGain, "1e9", true, 36.0f },
        { "gainEditor", Handler::paramBandGain, "6dbx", false, 0.0f },
        { "gainEditor", Handler::paramBandGain, "-40", true, -36.0f },
        { "gainEditor", Handler::paramBandGain, "-4.5", true, -4.5f },
    };

    // Each case runs twice: once committed by Return followed by focus loss, once by focus loss
    // alone.
    for (const bool withReturn : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.field + juce::String (" \"") + c.typed + "\"" + (withReturn ? " Return" : " focus lost"));
            // Band 0 is reset and shown again for each case, because an earlier case may have
            // written a new value.
            setBand (0, 1234.56f, 1.23456f, 3.333f);
            view.selectEqWhenPossible (0);
            view.showDisplay();
            const auto before = BandValues::of (band (0));
            // The shown text is captured so a refused entry can be checked to have restored all
            // three fields.
            const juce::String shownBefore[] { field ("frequencyEditor").getText(), field ("qEditor").getText(), field ("gainEditor").getText() };
            host.clear();

            auto& edited = field (c.field);
            typeInto (edited, c.typed);

            if (withReturn)
                panel.textEditorReturnKeyPressed (edited);

            focusMovesAway();

            const auto id = bandParameterId (0, c.suffix);

            if (c.changes)
            {
                const auto& b = band (0);
                const auto value = c.suffix == Handler::paramBandFrequency ? b.frequency
                                 : c.suffix == Handler::paramBandQ       ? b.q
                                                                         : b.gain;
                // The tolerance scales with the size of the value, with a floor of 1: 2.5 allows
                // 0.001, while 30000 allows 30.
                EXPECT_NEAR (value, c.stored, 1.0e-3f * std::max (1.0f, std::abs (c.stored)));
                EXPECT_TRUE (host.everyChangeInsideGesture (id));
            }
            else
            {
                expectSame (before, band (0));
                EXPECT_TRUE (host.events.empty());
                EXPECT_EQ (field ("frequencyEditor").getText(), shownBefore[0]);
                EXPECT_EQ (field ("qEditor").getText(), shownBefore[1]);
                EXPECT_EQ (field ("gainEditor").getText(), shownBefore[2]);
            }

            // Only the typed field writes: the others keep their exact values.
            for (const auto& other : { Handler::paramBandFrequency, Handler::paramBandQ, Handler::paramBandGain })
            {
                if (other != c.suffix)
                {
                    EXPECT_TRUE (host.valuesOf (bandParameterId (0, other)).empty()) << other;
                }
            }
        }
    }
}

TEST_F (CurveViewIntentTest, ARefreshWhileTypingDropsTheTypedText)
{
    view.showDisplay();
    typeInto (field ("frequencyEditor"), "50");

    // The mouse moves over the other band's handle: the panel shows that band.
    Hand::move (view, handleOf (1));
    focusMovesAway();

    EXPECT_TRUE (host.events.empty());
    EXPECT_FLOAT_EQ (band (0).frequency, 1234.56f);
    EXPECT_EQ (field ("frequencyEditor").getText(), "603"); // 602.57 Hz, rounded as the band row rounds it
}

TEST_F (CurveViewIntentTest, ATypeChangeResetsTheGainInsideAGesture)
{
    const struct
    {
        const char* name;
        std::function<void()> pick;
    } cases[] = {
        { "type box", [this] { childOf<juce::ComboBox> (panel, "Filter Type").setSelectedId (EqSetting::LowPass + 1, juce::sendNotificationSync); } },
        { "type strip", [this] {
              auto& strip = *panel.typePicker;
              strip.setVisible (true);
              // Treats the strip as eight equal cells and aims at the centre of the LowPass cell.
              const juce::Point<float> cell ((float) strip.getWidth() * (EqSetting::LowPass + 0.5f) / 8.0f, (float) strip.getHeight() * 0.5f);
              Hand::move (strip, cell);
              Hand::press (strip, cell);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setBand (0, 1000.0f, 1.0f, 6.0f);
        view.selectEqWhenPossible (0);
        view.showDisplay();
        host.clear();

        c.pick();
        deliverPendingMessages();

        // Switching from a bell to a low-pass sets the gain to 0. Both the type write and the gain
        // write arrive inside gestures.
        EXPECT_EQ (band (0).type, EqSetting::LowPass);
        EXPECT_FLOAT_EQ (band (0).gain, 0.0f);
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, Handler::paramBandGain)));
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, Handler::paramBandType)));
    }
}

TEST_F (CurveViewIntentTest, ANewBandKeepsItsLevelAcrossAStateRoundTrip)
{
    for (const auto percent : { 50.0f, 100.0f, 150.0f })
    {
        SCOPED_TRACE (percent);
        setBandAsHost (processor, 0, Handler::paramBandOn, 0.0f);
        setBandAsHost (processor, 1, Handler::paramBandOn, 0.0f);
        // The scale is written in normalized terms as percent / 200: 50 gives 0.25 and 150 gives
        // 0.75.
        setAsHost (processor.params->paramGainScale, percent / 200.0f);
        // With both bands off and nothing selected, the double click creates a new band in slot 0.
        view.selectEqWhenPossible (-1);

        // A bell in the middle, 120 pixels above the centre: +4.8 dB on the display at range 12.
        const juce::Point<float> at (500.0f, 180.0f);
        const auto displayed = view.yToGain (at.y);
        Hand::doubleClick (view, at);

        ASSERT_TRUE (band (0).on);
        EXPECT_FLOAT_EQ (band (0).gainScale, percent / 100.0f);
        // The level shown is the gain times the scale. So at 150 % a displayed +4.8 dB is stored
        // as about 3.2 dB, and the round trip must keep that product.
        EXPECT_NEAR (band (0).gain * band (0).gainScale, displayed, 0.02f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_NEAR (band (0).gain * band (0).gainScale, displayed, 0.02f);
    }
}

TEST_F (CurveViewIntentTest, ADraggedHandleStaysInsideTheView)
{
    // Dragging past either edge clamps the gain to the ±36 dB limits instead of following the
    // pointer out of the view.
    const struct { const char* name; float toY; float gain; } cases[] = {
        { "down past the bottom edge", (float) height + 200.0f, -36.0f },
        { "up past the top edge", -200.0f, 36.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setBand (0, 1000.0f, 1.0f, 0.0f);
        band (0).visibleDecibelRange = 12.0f;
        const auto start = handleOf (0);

        Hand::press (view, start);
        Hand::drag (view, { start.x, c.toY });
        Hand::release (view, { start.x, c.toY });

        EXPECT_FLOAT_EQ (band (0).gain, c.gain);
        const auto centre = handleOf (0);
        // The whole handle, centre plus or minus its radius, stays inside the view's height.
        EXPECT_GE (centre.y - (float) ViewWithRecordedMenu::handleRadius, 0.0f);
        EXPECT_LE (centre.y + (float) ViewWithRecordedMenu::handleRadius, (float) height);
        // A hit test at the clamped centre, with zero tolerance, still finds band 0.
        EXPECT_EQ (view.getSelectedFilterIndex (centre, 0.0f, 0), 0); // still grabbable
    }
}

TEST_F (CurveViewIntentTest, AModifierHeldAtThePressGroupsTheBandAndTheDragDrawsNoRectangle)
{
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier })
    {
        SCOPED_TRACE (mods);
        view.selectEqWhenPossible (0);
        const auto before = BandValues::of (band (1));
        const auto start = handleOf (1);
        host.clear();

        // A modifier held at the press adds band 1 to the group. The lasso stays at most 1 pixel
        // wide, the selected band stays 0, and band 1's values do not move.
        Hand::press (view, start, juce::ModifierKeys (mods));
        Hand::drag (view, start + juce::Point<float> (150.0f, 100.0f), juce::ModifierKeys (mods));
        EXPECT_LE (view.lassoRect.getWidth(), 1.0f);
        Hand::release (view, start + juce::Point<float> (150.0f, 100.0f), juce::ModifierKeys (mods));

        EXPECT_EQ (view.multiSelectionHandler.selectedBands, std::vector<int> { 1 });
        EXPECT_EQ (view.selectedBand, 0);
        expectSame (before, band (1));
        EXPECT_TRUE (host.events.empty());
    }
}

//==============================================================================
namespace
{
/** The whole editor, band 0 a +3.333 dB bell at 1234.56 Hz, selected, and the volume at -6 dB. */
class PanelIntentTest : public OpenPanelFixture
{
protected:
    void SetUp() override
    {
        // Band 0 is written through the host path after the base fixture has opened the panel.
        OpenPanelFixture::SetUp();
        setBandAsHost (processor, 0, Handler::paramBandOn, 1.0f);
        setBandAsHost (processor, 0, Handler::paramBandFrequency, 1234.56f);
        setBandAsHost (processor, 0, Handler::paramBandQ, 1.23456f);
        setBandAsHost (processor, 0, Handler::paramBandGain, 3.333f);
        auto& volume = *processor.params->treeState.getParameter ("volume");
        // The text "-6" is converted to the parameter's normalized value before it is written as a
        // host would.
        setAsHost ("volume", volume.getValueForText ("-6"));
        // The panel's action callback is called directly with an empty message before the host
        // recording is cleared.
        dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ({});
        host.clear();
    }

    juce::Component& child (const juce::String& id) { return childOf (panel(), id); }
    VyrGraphicEqCustom& curve() { return childOf<VyrGraphicEqCustom> (panel(), "curve"); }
    EqSetting& band0() { return processor.engine->eqSettings.getReference (0); }
};

struct TypedCase
{
    const char* typed;
    bool changes;
    const char* expectedText; ///< the parameter's own text for the value expected, when it changes
};
} // namespace

TEST_F (PanelIntentTest, EveryTypedValueKeepsTheOldOneWhenTheTextIsNoNumber)
{
    const struct
    {
        const char* control;
        const char* parameterId;
        std::vector<TypedCase> cases;
    } controls[] = {
        { "frequencyKnob", "Eq00BandFrequency", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "1e9", true, "30000" }, { "2000", true, "2000" } } },
        { "gainKnob", "Eq00BandGain", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "1e9", true, "36" }, { "-4.5", true, "-4.5" } } },
        { "qKnob", "Eq00BandQ", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "1e9", true, "40" }, { "2.5", true, "2.5" } } },
        { "volumeValueLabel", "volume", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "1e9", true, "1e9" }, { "-3", true, "-3" } } },
        { "gainScaleSlider", "gainScale", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "1e9", true, "1e9" }, { "SCALE 150", true, "150" }, { "50", true, "50" } } },
        { "panSlider", "pan", { { "abc", false, "" }, { "", false, "" }, { "-", false, "" }, { "-1e9", true, "-100" }, { "20", true, "20" } } },
    };

    for (const auto& control : controls)
    {
        for (const auto& c : control.cases)
        {
            SCOPED_TRACE (juce::String (control.control) + " \"" + c.typed + "\"");
            auto& parameter = *processor.params->treeState.getParameter (control.parameterId);
            auto& target = child (control.control);
            // The text label is found in one of three ways: the control is itself a Label, it is
            // an ImageSlider's text box, or it is a Label child of the control.
            auto* label = dynamic_cast<juce::Label*> (&target);

            if (auto* slider = dynamic_cast<ImageSlider*> (&target))
                label = &slider->getTextBox();
            else if (label == nullptr)
                label = &childOf<juce::Label> (target);

            const auto before = parameter.getValue();
            const auto shownBefore = label->getText();
            host.clear();

            Hand::type (*label, c.typed);
            deliverPendingMessages();

            if (c.changes)
            {
                // The expected value goes through the parameter's own text conversion, so "1e9" on
                // volume checks whatever that conversion yields.
                EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getValueForText (c.expectedText));
                EXPECT_TRUE (host.everyChangeInsideGesture (control.parameterId));
            }
            else
            {
                EXPECT_EQ (parameter.getValue(), before);
                EXPECT_TRUE (host.events.empty());
                EXPECT_EQ (label->getText(), shownBefore);
            }

            // Back to where the next case starts.
            setAsHost (control.parameterId, before);
        }
    }
}

TEST_F (PanelIntentTest, KeysReachNoTypeBoxWhileThePanelShows)
{
    auto& view = curve();
    // Hovering over band 0's handle is what makes the curve's setting panel visible.
    Hand::move (view, { view.frequencyToX (band0().frequency), view.gainToY (band0().gain, band0()) });
    ASSERT_TRUE (view.settingPanel->isVisible());

    auto& panelTypeBox = childOf<juce::ComboBox> (*view.settingPanel, "Filter Type");
    auto& rowTypeBox = childOf<juce::ComboBox> (panel(), "typeComboBox");
    host.clear();

    for (auto* box : { &panelTypeBox, &rowTypeBox })
    {
        SCOPED_TRACE (box->getName() + box->getComponentID());
        EXPECT_FALSE (box->getWantsKeyboardFocus());

        // Hand::key returning false means the box did not consume the key, so the band type stays
        // a bell.
        for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
            EXPECT_FALSE (Hand::key (*box, juce::KeyPress (key))) << key;
    }

    deliverPendingMessages();
    EXPECT_EQ (band0().type, EqSetting::Bell);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (PanelIntentTest, TheRowsTypeStripResetsTheGainInsideAGesture)
{
    auto& strip = childOf<FilterTypeSlider> (panel(), "typePopup");
    strip.setVisible (true);
    // The same eight-cell aim as the curve-view case, here on the row's own type strip.
    const juce::Point<float> cell ((float) strip.getWidth() * (EqSetting::LowPass + 0.5f) / 8.0f, (float) strip.getHeight() * 0.5f);

    Hand::move (strip, cell);
    Hand::press (strip, cell);
    deliverPendingMessages();

    EXPECT_EQ (band0().type, EqSetting::LowPass);
    EXPECT_FLOAT_EQ (band0().gain, 0.0f);
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, Handler::paramBandGain)));
}

TEST_F (PanelIntentTest, DefaultGivesANewInstancesSettingsWhenNoDefaultPresetExists)
{
    // A fresh install: the factory bank is in place, no "default.vyreq" of the user's.
    Hand::click (child ("defaultButton"));
    deliverPendingMessages();

    VyrCore fresh;

    // Each parameter is compared with a newly built VyrCore and with its own default value.
    // Parameters whose IDs start with "midi" are skipped.
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);

        if (withId->paramID.startsWith ("midi"))
            continue;

        SCOPED_TRACE (withId->paramID);
        EXPECT_EQ (parameter->getValue(), fresh.params->treeState.getParameter (withId->paramID)->getValue());
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue());
    }

    // After Default, band 0 is off again, even though SetUp switched it on.
    EXPECT_FALSE (band0().on);
}

TEST_F (PanelIntentTest, AClickOnAnotherBandSelectsItAndWritesNothingElse)
{
    setBandAsHost (processor, 1, Handler::paramBandOn, 1.0f);
    setBandAsHost (processor, 1, Handler::paramBandFrequency, 602.57f);
    setBandAsHost (processor, 1, Handler::paramBandGain, -4.444f);
    auto& view = curve();
    auto& band1 = processor.engine->eqSettings.getReference (1);
    host.clear();

    // The click lands on band 1's handle. The three focus losses that follow would commit any
    // field the click had changed.
    Hand::click (view, { view.frequencyToX (band1.frequency), view.gainToY (band1.gain, band1) });
    for (auto* id : { "frequencyEditor", "qEditor", "gainEditor" })
        view.settingPanel->textEditorFocusLost (childOf<juce::TextEditor> (*view.settingPanel, id));
    deliverPendingMessages();

    EXPECT_EQ (view.selectedBand, 1);

    // The selected-band parameter is the one kind of event allowed here; any other recorded event
    // fails the test.
    for (const auto& e : host.events)
        EXPECT_EQ (e.parameterId, processor.params->paramSelectedBand) << e;
}
