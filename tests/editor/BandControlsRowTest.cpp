/*
 * Drives the editor's band-controls row through band parameters set as a host would set them and
 * checks the row's bounds, which controls it shows or enables, and which parameter changes reach
 * the host. The fixture's select turns a band on, lays the panel's row out again and then sets the
 * selected-band parameter, in that order, as a click on a curve handle does. Tests that change a
 * band's type, dynamics or automatic threshold while it is selected expect the row to reshape
 * without another layout call. The last test sets up bands with the editor closed and checks that
 * opening it writes nothing back.
 */
#include "EditorFixture.h"

#include "core/EqSetting.h"
#include "core/VyrEqStateHandler.h"
#include "editor/VyrSubComponent.h"

using namespace editor_test;

namespace
{
using Handler = VyrEqStateHandler;

class BandControlsRowTest : public OpenPanelFixture
{
protected:
    // Looked up by component ID on each call, so it always finds the row currently in the panel.
    juce::Component& row() { return childOf (panel(), "bandControls"); }
    juce::Component& control (const juce::String& id) { return childOf (row(), id); }

    // The value is normalised, 0 to 1.
    void setBandParameter (int band, const juce::String& suffix, float normalised)
    {
        setAsHost (bandParameterId (band, suffix), normalised);
    }

    void setType (int band, int type)
    {
        auto* p = processor.params->treeState.getParameter (bandParameterId (band, Handler::paramBandType));
        // The plain type index is converted through the parameter's own range, so callers pass
        // EqSetting values.
        setBandParameter (band, Handler::paramBandType, p->convertTo0to1 ((float) type));
    }

    /** Switches the band on and selects it as the curve view does for a click on its handle. */
    void select (int band)
    {
        setBandParameter (band, Handler::paramBandOn, 1.0f);
        dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ({}); // lays the row out again
        auto* selected = processor.params->treeState.getParameter (processor.params->paramSelectedBand);
        setAsHost (processor.params->paramSelectedBand, selected->convertTo0to1 ((float) band));
    }
};

// row is the row's bounds in the panel; shown bounds are relative to the row; hidden controls are
// only checked for visibility.
struct RowCase
{
    const char* name;
    int type;
    bool dynamic;
    bool autoThreshold;
    juce::Rectangle<int> row;
    std::vector<std::pair<const char*, juce::Rectangle<int>>> shown;
    std::vector<const char*> hidden;
};
} // namespace

TEST_F (BandControlsRowTest, RowRectanglesByTypeAndDynamics)
{
    const juce::Rectangle<int> type (64, 10, 112, 112), frequency (184, 0, 120, 130);
    // Knobs step 120 from x 184 (184, 304, 424, 544); the DYNAMIC column sits at 544 + 120 + 10 =
    // 674 and the dynamic knobs follow from 794. The bell row ends at 1154 + 120 + 26 = 1300; the
    // notch row, without gain and slope, ends at 304 + 120 + 40 = 464. The two rows' x positions
    // differ by half their width difference, (1300 - 464) / 2 = 418 = 477 - 59, so the row keeps
    // one centre.
    const RowCase cases[] = {
        // With the dynamics off the row keeps their room, so that DYNAMIC stays where it was clicked.
        { "bell", EqSetting::Bell, false, false, { 59, 687, 1300, 130 },
          { { "typeComboBox", type }, { "frequencyKnob", frequency }, { "gainKnob", { 304, 0, 120, 130 } },
            { "slopeKnob", { 424, 0, 120, 130 } }, { "qKnob", { 544, 0, 120, 130 } },
            { "dynamicButton", { 674, 10, 120, 35 } }, { "sideChainButton", { 674, 49, 120, 35 } },
            { "autoButton", { 674, 88, 120, 35 } } },
          { "rangeKnob", "thresholdKnob", "attackKnob", "releaseKnob" } },
        { "bell with dynamics", EqSetting::Bell, true, false, { 59, 687, 1300, 130 },
          { { "qKnob", { 544, 0, 120, 130 } }, { "rangeKnob", { 794, 0, 120, 130 } }, { "thresholdKnob", { 914, 0, 120, 130 } },
            { "attackKnob", { 1034, 0, 120, 130 } }, { "releaseKnob", { 1154, 0, 120, 130 } } },
          {} },
        { "automatic threshold", EqSetting::Bell, true, true, { 59, 687, 1300, 130 },
          { { "rangeKnob", { 794, 0, 120, 130 } }, { "attackKnob", { 1034, 0, 120, 130 } }, { "releaseKnob", { 1154, 0, 120, 130 } } },
          { "thresholdKnob" } },
        { "notch", EqSetting::Notch, false, false, { 477, 687, 464, 130 },
          { { "typeComboBox", type }, { "frequencyKnob", frequency }, { "qKnob", { 304, 0, 120, 130 } } },
          { "gainKnob", "slopeKnob", "dynamicButton", "sideChainButton", "autoButton", "rangeKnob" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Band 3 serves every case, and each case sets type, dynamics and automatic threshold
        // anew, so nothing carries over from the case before it; selection comes last so the row
        // is laid out for the final state.
        setType (3, c.type);
        setBandParameter (3, Handler::paramDynamicEnabled, c.dynamic ? 1.0f : 0.0f);
        setBandParameter (3, Handler::paramDynamicAutoThreshold, c.autoThreshold ? 1.0f : 0.0f);
        select (3);

        EXPECT_TRUE (row().isVisible());
        EXPECT_EQ (row().getBounds(), c.row);

        for (const auto& [id, bounds] : c.shown)
        {
            SCOPED_TRACE (id);
            EXPECT_TRUE (control (id).isVisible());
            EXPECT_EQ (control (id).getBounds(), bounds);
        }

        for (const auto* id : c.hidden)
        {
            SCOPED_TRACE (id);
            EXPECT_FALSE (control (id).isVisible());
        }
    }
}

TEST_F (BandControlsRowTest, SideChainAndAutoAreDimmedUntilDynamicsAreOn)
{
    setType (1, EqSetting::Bell);
    select (1);
    // Out of use they are disabled and draw themselves set back (how far, the contrast test measures).
    EXPECT_FALSE (control ("sideChainButton").isEnabled());
    EXPECT_FALSE (control ("autoButton").isEnabled());

    // The host switches dynamics on: the row reshapes at once through the button's action.
    setBandParameter (1, Handler::paramDynamicEnabled, 1.0f);

    EXPECT_TRUE (control ("sideChainButton").isEnabled());
    EXPECT_TRUE (control ("autoButton").isEnabled());
    // The range knob appearing shows the row took on the dynamic layout, not just the buttons'
    // enabled state.
    EXPECT_TRUE (control ("rangeKnob").isVisible());
}

TEST_F (BandControlsRowTest, AttachmentsFollowTheSelectedBand)
{
    // Selecting band 2 and then band 5 makes the row's attachments move from one band to the
    // other; clearing the host drops the events the selection made.
    select (2);
    select (5);
    host.clear();

    auto& frequency = control ("frequencyKnob");
    // A press, a drag 40 pixels up and a release at that same point make one whole gesture.
    Hand::press (frequency, Hand::centreOf (frequency));
    Hand::drag (frequency, Hand::centreOf (frequency) - juce::Point<float> (0.0f, 40.0f));
    Hand::release (frequency, Hand::centreOf (frequency) - juce::Point<float> (0.0f, 40.0f));

    // Only band 5's frequency may be heard, all within a gesture; any event for band 2 would mean
    // an attachment still points at the earlier band.
    EXPECT_TRUE (host.everyChangeInsideGesture ("Eq05BandFrequency"));
    EXPECT_TRUE (host.eventsOf ("Eq02BandFrequency").empty());
    EXPECT_EQ (host.events.front().parameterId, "Eq05BandFrequency");
}

TEST_F (BandControlsRowTest, SwitchingTypeHidesWhatTheTypeLacks)
{
    // Changed by the host while the band is selected: the row reshapes at once.
    const struct { int type; bool gain; bool slope; bool dynamics; int qX; } cases[] = {
        { EqSetting::Bell, true, true, true, 544 },
        { EqSetting::Notch, false, false, false, 304 },
        { EqSetting::Tilt, true, false, false, 424 },
        { EqSetting::LowPass, false, true, false, 424 },
        { EqSetting::Bell, true, true, true, 544 },
    };

    select (4);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        setType (4, c.type);
        EXPECT_EQ (control ("gainKnob").isVisible(), c.gain);
        EXPECT_EQ (control ("slopeKnob").isVisible(), c.slope);
        EXPECT_EQ (control ("dynamicButton").isVisible(), c.dynamics);
        // Q moves left by 120 for each hidden knob before it: notch loses gain and slope (304),
        // tilt loses slope and low-pass loses gain (424 each).
        EXPECT_EQ (control ("qKnob").getX(), c.qX);
    }
}

TEST_F (BandControlsRowTest, NoSelectedBandHidesTheRow)
{
    select (6);
    ASSERT_TRUE (row().isVisible());

    // Turning the selected band off and laying the row out again leaves no selected band to show.
    setBandParameter (6, Handler::paramBandOn, 0.0f);
    dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ({});

    EXPECT_FALSE (row().isVisible());
}

TEST_F (BandControlsRowTest, TheHostSwitchingAutoThresholdHidesTheThresholdKnobAtOnce)
{
    setType (7, EqSetting::Bell);
    setBandParameter (7, Handler::paramDynamicEnabled, 1.0f);
    setBandParameter (7, Handler::paramDynamicAutoThreshold, 0.0f);
    select (7);
    ASSERT_TRUE (control ("thresholdKnob").isVisible());

    setBandParameter (7, Handler::paramDynamicAutoThreshold, 1.0f);
    // The row reacts to the host's change on its own, with no layout call in between.
    EXPECT_FALSE (control ("thresholdKnob").isVisible());

    setBandParameter (7, Handler::paramDynamicAutoThreshold, 0.0f);
    EXPECT_TRUE (control ("thresholdKnob").isVisible());
}

TEST_F (BandControlsRowTest, OpeningTheEditorOnAnotherBandThanTheFirstWritesNoParameter)
{
    // Band 0 a high-pass at 40 Hz, band 1 a bell at 250 Hz, and "selectedband" naming band 1: the
    // row is attached to band 1 while the curve view starts on band 0.
    closeEditor();
    setBandParameter (0, Handler::paramBandOn, 1.0f);
    setType (0, EqSetting::HighPass);
    setBandParameter (0, Handler::paramBandFrequency, 0.2f);
    setBandParameter (1, Handler::paramBandOn, 1.0f);
    setBandParameter (1, Handler::paramBandFrequency, 0.45f);
    setBandParameter (1, Handler::paramBandGain, 0.6f);
    auto* selected = processor.params->treeState.getParameter (processor.params->paramSelectedBand);
    setAsHost (processor.params->paramSelectedBand, selected->convertTo0to1 (1.0f));
    // The whole state is kept as text to compare after the editor opens.
    const auto before = processor.getCurrentProgramStateInformationAsXml (false)->toString();
    host.clear();

    openEditor();
    layOutPanelAt (1600, 844);
    // Pending messages are delivered so that any asynchronous first update of the attachments has
    // a chance to write.
    deliverPendingMessages();

    for (const auto& e : host.events)
        ADD_FAILURE() << "the host heard " << e;

    // The state must match the saved text exactly, and the selected band must still be 1 rather
    // than the curve view's starting band 0.
    EXPECT_EQ (processor.getCurrentProgramStateInformationAsXml (false)->toString(), before);
    EXPECT_EQ (processor.params->selectedBand.load(), 1);
}
