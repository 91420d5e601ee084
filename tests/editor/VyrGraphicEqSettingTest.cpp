/*
 * Drives the band panel that the curve view shows over a selected band: typed values, buttons, the
 * type box, the type strip and the layout. Each test checks both the stored band values and the
 * host log. Every test starts from band 0 as a +4.5 dB bell at 1 kHz, selected and displayed, with
 * the log cleared so only the test's own writes are seen. Text is typed through the editor's caret
 * insertion and applied through the panel's focus-lost handler, which applies all three fields at
 * once.
 */
#include "EditorFixture.h"

#include "core/VyrEqStateHandler.h"
#include "editor/VyrGraphicEqCustom.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
/** The band panel as the curve view shows it over band 0, a +4.5 dB bell at 1 kHz. */
class VyrGraphicEqSettingTest : public EditorFixture
{
protected:
    VyrGraphicEqSettingTest()
    {
        // The 1000 x 600 area fixes where band 0's handle lands, and so where the panel above it
        // sits in the layout test.
        view.setBounds (0, 0, 1000, 600);
        auto& b = band();
        b.setOn (true);
        b.setEnabled (true);
        b.setFrequency (1000.0f);
        b.setGain (4.5f);
        view.selectEqWhenPossible (0);
        view.showDisplay();
        // Clearing after setup keeps the setters' own parameter writes out of every test's host
        // checks.
        host.clear();
    }

    // Band 0 of the engine's list is the band the panel edits in every test here.
    EqSetting& band() { return processor.engine->eqSettings.getReference (0); }

    /** Types text into a field as a user does (the field refuses what its restriction forbids). */
    static void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        // Clearing first makes the inserted text replace the old value rather than join it.
        field.clear();
        field.insertTextAtCaret (text);
    }

    /** The user leaves the field: all three fields are applied. */
    void leave (juce::TextEditor& field) { panel.textEditorFocusLost (field); }

    VyrGraphicEqCustom view { processor };
    // Declared after view, so the view exists when this reference to its panel is bound.
    VyrGraphicEqSetting& panel = *view.settingPanel;
};
} // namespace

//==============================================================================
TEST_F (VyrGraphicEqSettingTest, TypedValuesAreLimitedAndReachTheHostInsideGestures)
{
    // Each row names a field, its parameter, the text typed, the text expected back, the band
    // member read through a pointer-to-member, and the stored result. Frequency clamps to
    // 10..30000 Hz and accepts a k suffix, Q clamps to 0.025..40, and gain stops at -36 dB.
    const struct { const char* field; juce::String parameter; const char* typed; const char* shown; RelaxedAtomic<float> EqSetting::* value; float stored; } cases[] = {
        { "frequencyEditor", VyrEqStateHandler::paramBandFrequency, "25000", "25000", &EqSetting::frequency, 25000.0f },
        { "frequencyEditor", VyrEqStateHandler::paramBandFrequency, "123456", "123456", &EqSetting::frequency, 30000.0f },
        { "frequencyEditor", VyrEqStateHandler::paramBandFrequency, "5", "5", &EqSetting::frequency, 10.0f },
        { "frequencyEditor", VyrEqStateHandler::paramBandFrequency, "2.5k", "2.5k", &EqSetting::frequency, 2500.0f },
        { "frequencyEditor", VyrEqStateHandler::paramBandFrequency, "-20000", "-20000", &EqSetting::frequency, 10.0f },
        { "qEditor", VyrEqStateHandler::paramBandQ, "0", "0", &EqSetting::q, 0.025f },
        { "qEditor", VyrEqStateHandler::paramBandQ, "99", "99", &EqSetting::q, 40.0f },
        { "qEditor", VyrEqStateHandler::paramBandQ, "0.02", "0.02", &EqSetting::q, 0.025f },
        { "qEditor", VyrEqStateHandler::paramBandQ, "-3", "-3", &EqSetting::q, 0.025f },
        { "qEditor", VyrEqStateHandler::paramBandQ, "2.5", "2.5", &EqSetting::q, 2.5f },
        { "gainEditor", VyrEqStateHandler::paramBandGain, "-40", "-40", &EqSetting::gain, -36.0f },
        { "gainEditor", VyrEqStateHandler::paramBandGain, "+6", "+6", &EqSetting::gain, 6.0f },
        { "gainEditor", VyrEqStateHandler::paramBandGain, "-3.25", "-3.25", &EqSetting::gain, -3.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.field) + " " + c.typed);
        // Leaving one field applies all three, so each case first refreshes every field from the
        // band; otherwise stale text from an earlier case would be written again.
        panel.updateValues();
        host.clear();

        auto& field = childOf<juce::TextEditor> (panel, c.field);
        typeInto (field, c.typed);
        // The field keeps the text exactly as typed; limiting happens only when it is applied.
        EXPECT_EQ (field.getText(), juce::String (c.shown));
        leave (field);

        // The tolerance is 0.1% of the stored value, so 30000 Hz may be off by 30 and 0.025 by
        // 0.000025.
        EXPECT_NEAR (band().*c.value, c.stored, std::abs (c.stored) * 1.0e-3f);
        // Only the parameter of the edited field is checked, and each of its changes must fall
        // inside a begin/end gesture pair.
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, c.parameter)));
    }

    // The fields then show what the band stores.
    auto& gain = childOf<juce::TextEditor> (panel, "gainEditor");
    typeInto (gain, "-1");
    leave (gain);
    // Gain shows two decimals and Q three; Q reads 2.500 because the last Q case stored 2.5.
    EXPECT_EQ (gain.getText(), "-1.00");
    EXPECT_EQ (childOf<juce::TextEditor> (panel, "qEditor").getText(), "2.500");
}

TEST_F (VyrGraphicEqSettingTest, InvertNegatesTheGainOfBellsAndShelves)
{
    auto& invert = childOf<juce::Button> (panel, "invertButton");
    // Zero checks that inverting 0 dB stays at 0 dB, and -36 that the lower limit maps to +36.
    const struct { float gain; float inverted; } cases[] = { { 4.5f, -4.5f }, { -36.0f, 36.0f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        band().setGain (c.gain);
        host.clear();
        Hand::click (invert);
        EXPECT_FLOAT_EQ (band().gain, c.inverted);
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandGain)));
        // The gain field follows the inverted value at once, formatted with two decimals.
        EXPECT_EQ (childOf<juce::TextEditor> (panel, "gainEditor").getText(), juce::String (c.inverted, 2));
    }
}

TEST_F (VyrGraphicEqSettingTest, ShowsGainOrSlopeByTheBandType)
{
    auto& typeBox = childOf<juce::ComboBox> (panel, "Filter Type");
    auto& slope = childOf<juce::ComboBox> (panel, "slopeBox");
    auto& gain = childOf<juce::TextEditor> (panel, "gainEditor");
    auto& invert = childOf<juce::Button> (panel, "invertButton");

    // Slope index 3 is stored before the loop, so pass types show it as combo id 4.
    band().setDbOctave (3);
    panel.updateValues();

    const struct { int type; bool gainShown; bool slopeShown; bool slopeEnabled; int slopeId; bool invertShown; } cases[] = {
        { EqSetting::Bell, true, false, true, 4, true },
        { EqSetting::LowPass, false, true, true, 4, false },
        { EqSetting::Notch, false, true, false, 1, false },
        { EqSetting::Tilt, true, false, true, 1, false },
        { EqSetting::HighShelf, true, false, true, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Combo ids are the type plus one because JUCE reserves id 0 for no selection; the
        // synchronous notification makes the type change land before the checks.
        typeBox.setSelectedId (c.type + 1, juce::sendNotificationSync);
        panel.updateValues();

        EXPECT_EQ (band().type, c.type);
        EXPECT_EQ (gain.isVisible(), c.gainShown);
        EXPECT_EQ (slope.isVisible(), c.slopeShown);
        EXPECT_EQ (slope.isEnabled(), c.slopeEnabled);
        // The combo id is the stored slope index plus one; from the Notch case on, the box reads
        // id 1.
        EXPECT_EQ (slope.getSelectedId(), c.slopeId);
        EXPECT_EQ (invert.isVisible(), c.invertShown);
    }

    // After the High Shelf case the slope box is fully opaque, and switching to Notch dims it.
    EXPECT_FLOAT_EQ (slope.getAlpha(), 1.0f);
    typeBox.setSelectedId (EqSetting::Notch + 1, juce::sendNotificationSync);
    EXPECT_NEAR (slope.getAlpha(), 0.3f, 0.01f); // alpha is kept in 8 bits
}

TEST_F (VyrGraphicEqSettingTest, ButtonsWriteTheBandOnClicksOnlyNeverOnHover)
{
    auto& enabled = childOf<EqButton> (panel, "enabledButton");
    auto& solo = childOf<EqButton> (panel, "soloButton");

    // Each button is hovered in and out first; the band values checked below must show that
    // hovering wrote nothing.
    for (auto* button : { &enabled, &solo })
    {
        Hand::enter (*button);
        Hand::exit (*button);
    }

    // Switching bands sets the switch without touching either band.
    auto& other = processor.engine->eqSettings.getReference (1);
    other.setOn (true);
    // The log is cleared after band 1 is switched on, so the empty-log check judges only the two
    // showBand calls.
    host.clear();
    panel.showBand (other);
    panel.showBand (band());

    EXPECT_TRUE (host.events.empty());
    EXPECT_TRUE (band().enabled);
    EXPECT_FALSE (band().solo);

    // Enabled starts true, so one click turns it off and the host receives exactly one value, 0.
    Hand::click (enabled);
    EXPECT_FALSE (band().enabled);
    EXPECT_EQ (host.valuesOf (bandParameterId (0, VyrEqStateHandler::paramBandEnabled)), std::vector<float> { 0.0f });
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandEnabled)));

    Hand::click (solo);
    EXPECT_TRUE (band().solo);
    // Hiding the panel (the mouse leaves the view) releases solo.
    Hand::exit (view, { 900.0f, 590.0f });
    EXPECT_FALSE (band().solo);
}

TEST_F (VyrGraphicEqSettingTest, RemoveSwitchesTheBandOffAndTheViewSelectsTheNextOne)
{
    // Band 3 is the only other band on, so it is the one the view must select once band 0 is
    // removed.
    auto& next = processor.engine->eqSettings.getReference (3);
    next.setOn (true);
    host.clear();

    Hand::click (childOf<juce::Button> (panel, "removeButton"));

    EXPECT_FALSE (band().on);
    EXPECT_EQ (host.valuesOf (bandParameterId (0, VyrEqStateHandler::paramBandOn)), std::vector<float> { 0.0f });
    EXPECT_EQ (view.selectedBand, 3);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (VyrGraphicEqSettingTest, LaysItsControlsOutOnTheScaleGrid)
{
    // The view placed the panel above the band's handle: 287 x 70 at scale 20.
    EXPECT_EQ (panel.getWidth(), 287);
    EXPECT_EQ (panel.getHeight(), 70);
    EXPECT_TRUE (panel.isVisible());

    const struct { const char* id; juce::Rectangle<int> bounds; } cases[] = {
        { "Filter Type", { 9, 17, 46, 35 } },
        { "frequencyEditor", { 64, 9, 76, 23 } },
        { "gainEditor", { 64, 36, 76, 23 } },
        { "slopeBox", { 58, 32, 124, 33 } },
        { "qEditor", { 174, 9, 76, 23 } },
        { "invertButton", { 175, 36, 23, 23 } },
        { "soloButton", { 201, 36, 23, 23 } },
        { "enabledButton", { 227, 36, 23, 23 } },
        { "removeButton", { 253, 36, 23, 23 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (childOf (panel, c.id).getBounds(), c.bounds);
    }

    // Centred on the handle horizontally, 12 px above it.
    const auto handle = juce::Point<int> ((int) view.frequencyToX (1000.0f), (int) view.gainToY (4.5f, band()));
    // 287 / 2 is 143 in integer division, so the panel's left edge sits 143 px left of the
    // handle's x.
    EXPECT_EQ (panel.getX(), handle.x - 287 / 2);
    EXPECT_EQ (panel.getBottom(), handle.y - 12);
    // The type strip sits directly under the panel, with the same x and width and a height of 36
    // px.
    EXPECT_EQ (view.settingPanel->typePicker->getBounds(), juce::Rectangle<int> (panel.getX(), panel.getBottom(), 287, 36));
}

TEST_F (VyrGraphicEqSettingTest, APickInTheTypeStripSetsTheTypeAndReportsTheSelectionAgain)
{
    // A local recorder for the view's selection callback, keeping every band number reported in
    // order.
    struct Selections final : ISelectionChangedCallback
    {
        void selectBand (int band) override { bands.push_back (band); }
        std::vector<int> bands;
    } selections;

    view.selectionCallback = &selections;
    auto& strip = *panel.typePicker;
    // The value is set without notification, and onTypePicked is called directly as the strip
    // would on a user's pick.
    strip.setValue (EqSetting::HighPass, juce::dontSendNotification);
    strip.onTypePicked();

    EXPECT_EQ (band().type, EqSetting::HighPass);
    // Switching the bell to a high-pass leaves the band with 0 dB gain.
    EXPECT_FLOAT_EQ (band().gain, 0.0f);
    // The view reports band 0 exactly once more after the type change.
    EXPECT_EQ (selections.bands, std::vector<int> { 0 });
    EXPECT_TRUE (childOf (panel, "slopeBox").isVisible());
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandType)));
    // Detached before the local recorder goes out of scope, since the fixture's view outlives it.
    view.selectionCallback = nullptr;
}

TEST_F (VyrGraphicEqSettingTest, SlopeReadsAsLargeAsTheValuesBesideIt)
{
    auto& slope = childOf<VyrEqComboBoxComponent> (panel, "slopeBox");
    const auto& frequency = childOf<juce::TextEditor> (panel, "frequencyEditor");
    // textFont is the slope box's own font member; its height must be no smaller than the
    // frequency field's.
    EXPECT_GE (slope.textFont.getHeight(), frequency.getFont().getHeight());
}

TEST_F (VyrGraphicEqSettingTest, TheFrequencyShowsRoundedAsTheBandRowShowsIt)
{
    // The frequency is rounded to the nearest whole hertz with halves going up, so 26493.6 shows
    // 26494 and 999.5 shows 1000, with no k suffix.
    for (const auto& [hz, shown] : { std::pair { 26493.6f, "26494" }, { 26493.4f, "26493" }, { 999.5f, "1000" } })
    {
        band().setFrequency (hz);
        panel.updateValues();
        EXPECT_EQ (childOf<juce::TextEditor> (panel, "frequencyEditor").getText(), shown);
    }
}
