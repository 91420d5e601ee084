#include "EditorFixture.h"
#include "ScreenHand.h"

#include "core/VyrEqStateHandler.h"
#include "editor/VyrGraphicEqCustom.h"
#include "editor/VyrSubComponent.h"

#include <gtest/gtest.h>

// The editor in a real window: clicks and keys enter through the window system's side of the
// framework. These run under a virtual X display (see tests/e2e) and skip without one.
using namespace editor_test;

namespace
{
using Handler = VyrEqStateHandler;

class ShownEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        if (! displayAvailable())
            GTEST_SKIP() << "no display";

        auto& window = openEditor();
        window.addToDesktop (0);
        window.setVisible (true);
        deliverPendingMessages();
        hand = std::make_unique<ScreenHand> (window);
    }

    void TearDown() override
    {
        hand.reset();
        closeEditor();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.params->treeState.getParameter (id); }

    void setPlain (const juce::String& id, float plain) { setAsHost (id, parameter (id).convertTo0to1 (plain)); }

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
        setPlain (processor.params->paramSelectedBand, 0.0f);
        curve().showDisplay(); // as the pointer over the band's handle does
        deliverPendingMessages();
    }

    VyrGraphicEqCustom& curve() { return childOf<VyrGraphicEqCustom> (panel(), "curve"); }
    juce::Component& row() { return childOf (panel(), "bandControls"); }

    std::unique_ptr<ScreenHand> hand;
};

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

    struct Case
    {
        const char* name;
        std::function<juce::Component&()> control;
        std::function<juce::Point<float> (juce::Component&)> at;
        bool twice;
    };
    const auto centre = [] (juce::Component& c) { return ScreenHand::centreOf (c); };
    const auto emptyCurve = [] (juce::Component& c) { return juce::Point<float> ((float) c.getWidth() * 0.85f, (float) c.getHeight() * 0.85f); };
    const auto dial = [] (juce::Component& c) { return ScreenHand::centreOf (c).translated (0.0f, 10.0f); };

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

        host.clear();
        EXPECT_EQ (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()), nullptr) << "no value field was opened";

        for (const auto& k : hostKeys)
            EXPECT_FALSE (hand->key (k)) << k.getTextDescription() << " was kept from the host";

        EXPECT_TRUE (host.events.empty()) << host.events.size() << " changes, the first of " << host.events.front().parameterId;
        // The curve's empty spot closes the type strip and any pop-up before the next case.
        hand->click (curve(), emptyCurve (curve()));
    }
}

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
        curve().showDisplay();
        hand->click (c.box());
        ASSERT_TRUE (c.strip().isVisible());
        host.clear();

        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::upKey))) << "only Escape is the strip's";
        EXPECT_TRUE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (c.strip().isVisible());
        EXPECT_TRUE (host.events.empty());
        EXPECT_EQ (plainValueOf (typeId), (float) EqSetting::Bell);
        EXPECT_FALSE (hand->key (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed, the strip leaves Escape to the host";
    }
}

//==============================================================================
namespace
{
/** The editor embedded in a host's window, as the formats show it. */
class EmbeddedEditorTest : public EditorFixture
{
protected:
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
    auto& editorPeer = *editor->getPeer();
    hostWindow.getPeer()->grabFocus();
    ASSERT_TRUE (focusSettles (*hostWindow.getPeer(), true));
    ASSERT_TRUE (focusSettles (editorPeer, false));

    for (const auto* id : { "gainScaleSlider", "spectrumButton", "curve" })
    {
        SCOPED_TRACE (id);
        hand->click (childOf (panel(), id));
        EXPECT_FALSE (focusSettles (editorPeer, true)) << "the click took the keys from the host";
    }

    hand->click (childOf (panel(), "volumeValueLabel"));
    EXPECT_TRUE (focusSettles (editorPeer, true)) << "the opened value field gets the keys";

    // Closed, the field hands the keys back to the window the editor is embedded in.
    hand->key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (focusSettles (editorPeer, false)) << "the editor's window kept the keys";
    EXPECT_TRUE (focusSettles (*hostWindow.getPeer(), true));
}

//==============================================================================
namespace
{
struct FieldCase
{
    const char* name;
    juce::String parameter; ///< suffix of band 0's parameter, or a global parameter's ID
    bool bandParameter;
    const char* typed;
    float expected; ///< plain value
};
} // namespace

class TypedValueTest : public ShownEditorTest
{
protected:
    /** The field that the user opens for typing for the case's control, and how. */
    juce::Component& fieldOf (const juce::String& name)
    {
        auto& panelFields = *curve().settingPanel;

        if (name == "panel frequency") return childOf (panelFields, "frequencyEditor");
        if (name == "panel gain") return childOf (panelFields, "gainEditor");
        if (name == "panel Q") return childOf (panelFields, "qEditor");
        if (name == "FREQ text") return childOf<juce::Label> (childOf (row(), "frequencyKnob"));
        if (name == "GAIN text") return childOf<juce::Label> (childOf (row(), "gainKnob"));
        if (name == "Q text") return childOf<juce::Label> (childOf (row(), "qKnob"));
        if (name == "volume") return childOf (panel(), "volumeValueLabel");
        return childOf (panel(), name);
    }

    void checkTyping (const FieldCase& c, bool doubleClick)
    {
        SCOPED_TRACE (juce::String (c.name) + (doubleClick ? ", double click" : ", click"));
        selectBand();
        // The mid and side sliders take the pan slider's place while M/S is on.
        const auto midSide = juce::String (c.name).startsWith ("mid") || juce::String (c.name).startsWith ("side");
        setAsHost (processor.params->paramMiddleSideVolumeEnabled, midSide ? 1.0f : 0.0f);
        const auto id = c.bandParameter ? bandParameterId (0, c.parameter) : c.parameter;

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
        EXPECT_NEAR (plainValueOf (id), c.expected, std::abs (c.expected) * 1.0e-3f + 1.0e-3f);
        EXPECT_FALSE (host.valuesOf (id).empty());

        // Closed, the field gives up the keys.
        host.clear();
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

    for (const auto doubleClick : { false, true })
        for (auto c : cases)
        {
            if (! c.bandParameter)
            {
                auto& p = parameter (c.parameter);
                c.expected = p.convertFrom0to1 (p.getValueForText (c.typed));
            }

            checkTyping (c, doubleClick);
        }
}
