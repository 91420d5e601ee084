#include "EditorFixture.h"

#include "core/EqSetting.h"
#include "core/VyrEqStateHandler.h"
#include "editor/VyrGraphicEqCustom.h"
#include "editor/VyrSubComponent.h"

using namespace editor_test;

// The band-controls row follows the selected band by replacing its attachments. However the
// selection moves, the row shows the new band and writes nothing: an attachment of the band left
// behind must never hear the controls being set to the new band's values.
namespace
{
using Handler = VyrEqStateHandler;

/** One band parameter as the host set it, normalised. */
struct BandValue
{
    int band;
    const juce::String& suffix;
    float normalised;
};

class BandRowSwitchTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        closeEditor();
        selectedBand = processor.params->treeState.getParameter (processor.params->paramSelectedBand);

        // Three bands on, each control of the row at a value of its own on each band (type, frequency,
        // gain, slope, Q and every dynamics control), so that a value carried across bands shows.
        const auto type = [this] (int t) { return typeParameter().convertTo0to1 ((float) t); };
        const BandValue bands[] = {
            { 0, Handler::paramBandOn, 1.0f }, { 0, Handler::paramBandType, type (EqSetting::HighPass) },
            { 0, Handler::paramBandFrequency, 0.2f }, { 0, Handler::paramBandQ, 0.3f }, { 0, Handler::paramBandOctave, 0.6f },
            { 1, Handler::paramBandOn, 1.0f }, { 1, Handler::paramBandType, type (EqSetting::Bell) },
            { 1, Handler::paramBandFrequency, 0.45f }, { 1, Handler::paramBandGain, 0.6f }, { 1, Handler::paramBandQ, 0.7f },
            { 1, Handler::paramDynamicEnabled, 1.0f }, { 1, Handler::paramDynamicSideChain, 1.0f },
            { 1, Handler::paramDynamicRange, 0.3f }, { 1, Handler::paramDynamicThreshold, 0.7f },
            { 1, Handler::paramDynamicAttack, 0.6f }, { 1, Handler::paramDynamicRelease, 0.8f },
            { 2, Handler::paramBandOn, 1.0f }, { 2, Handler::paramBandType, type (EqSetting::LowShelf) },
            { 2, Handler::paramBandFrequency, 0.8f }, { 2, Handler::paramBandGain, 0.35f }, { 2, Handler::paramBandQ, 0.1f },
            { 2, Handler::paramDynamicEnabled, 1.0f }, { 2, Handler::paramDynamicAutoThreshold, 1.0f },
            { 2, Handler::paramDynamicRange, 0.7f }, { 2, Handler::paramDynamicAttack, 0.2f }, { 2, Handler::paramDynamicRelease, 0.1f },
        };

        for (const auto& value : bands)
            setAsHost (Handler::getBandPrefix (value.band) + value.suffix, value.normalised);

        before = bandValues();
    }

    juce::RangedAudioParameter& typeParameter()
    {
        return *processor.params->treeState.getParameter (Handler::getBandPrefix (0) + Handler::paramBandType);
    }

    /** Every parameter but "selectedband", which the selection itself moves. */
    std::vector<float> bandValues()
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            if (parameter != selectedBand)
                values.push_back (parameter->getValue());

        return values;
    }

    VyrSubComponent& panelObject() { return dynamic_cast<VyrSubComponent&> (panel()); }

    /** Opens the editor as a host does once "selectedband" already names the band. */
    void openEditorOn (int band)
    {
        closeEditor();
        setAsHost (processor.params->paramSelectedBand, selectedBand->convertTo0to1 ((float) band));
        openEditor();
        layOutPanelAt (1600, 844);
        deliverPendingMessages();
    }

    void hostSelects (int band)
    {
        setAsHost (processor.params->paramSelectedBand, selectedBand->convertTo0to1 ((float) band));
    }

    /** A click on the band's handle in the curve view. */
    void curveSelects (int band)
    {
        panelObject().selectBand (band);
        deliverPendingMessages();
    }

    juce::RangedAudioParameter* selectedBand = nullptr;
    std::vector<float> before;
};
} // namespace

TEST_F (BandRowSwitchTest, NoWayOfSelectingABandWritesAnyParameter)
{
    struct Way
    {
        const char* name;
        std::function<void (int band)> select;
    };

    const Way ways[] = {
        { "editor opened on the band", [this] (int band) { openEditorOn (band); } },
        { "host sets selectedband", [this] (int band) { hostSelects (band); } },
        { "click in the curve view", [this] (int band) { curveSelects (band); } },
    };

    // From the high-pass to the bells with and without dynamics, through an off band, and back.
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        openEditor();
        layOutPanelAt (1600, 844);

        for (const auto band : { 1, 0, 2, 5, 1, 2, 0 })
        {
            SCOPED_TRACE ("band " + juce::String (band));
            host.clear();
            way.select (band);
            panelObject().timerCallback(); // the tick lays the row out again from "selectedband"
            deliverPendingMessages();

            for (const auto& e : host.events)
                if (e.parameterId != processor.params->paramSelectedBand)
                    ADD_FAILURE() << "the host heard " << e.parameterId << " = " << e.value;

            EXPECT_EQ (bandValues(), before);

            if (band != 5)
            {
                // The row shows the band now selected.
                auto& frequency = childOf<juce::Slider> (panel(), "frequencyKnob");
                auto* parameter = processor.params->treeState.getParameter (Handler::getBandPrefix (band) + Handler::paramBandFrequency);
                EXPECT_FLOAT_EQ ((float) frequency.getValue(), parameter->convertFrom0to1 (parameter->getValue()));
            }
        }
    }
}

TEST_F (BandRowSwitchTest, TheEditorOpensOnTheNamedBandOrTheFirstThatIsOn)
{
    struct Case
    {
        const char* name;
        int named;
        std::vector<int> switchedOff;
        int selected; ///< -1: none, the row hidden
    };

    const Case cases[] = {
        { "named band on", 1, {}, 1 },
        { "another named band on", 2, {}, 2 },
        { "named band off", 5, {}, 0 },
        { "named band switched off", 0, { 0 }, 1 },
        { "every band off", 1, { 0, 1, 2 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto band : c.switchedOff)
            setAsHost (Handler::getBandPrefix (band) + Handler::paramBandOn, 0.0f);

        openEditorOn (c.named);

        EXPECT_EQ (childOf<VyrGraphicEqCustom> (panel(), "curve").selectedBand, c.selected);
        EXPECT_EQ (childOf (panel(), "bandControls").isVisible(), c.selected >= 0);

        if (c.selected >= 0)
        {
            // The row is on that band, and "selectedband" names it now.
            auto* frequency = processor.params->treeState.getParameter (Handler::getBandPrefix (c.selected) + Handler::paramBandFrequency);
            EXPECT_FLOAT_EQ ((float) childOf<juce::Slider> (panel(), "frequencyKnob").getValue(),
                             frequency->convertFrom0to1 (frequency->getValue()));
            EXPECT_EQ ((int) selectedBand->convertFrom0to1 (selectedBand->getValue()), c.selected);
        }

        for (const auto band : c.switchedOff)
            setAsHost (Handler::getBandPrefix (band) + Handler::paramBandOn, 1.0f);
    }
}
