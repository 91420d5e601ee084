/*
 * Measures whether each text the editor paints stands out at least 4.5:1 from its background,
 * using the sRGB relative luminance and the contrast ratio of the WCAG formula. Each test paints
 * regions of the panel as snapshots at the editor's two zooms, under each of the six colour
 * schemes. The background is taken to be a region's most frequent pixel colour, and its contrast
 * with the most distinct pixel counts as the text's contrast. Setup such as band selection, M/S
 * mode, pan and the A/B toggle decides which texts appear and what lies behind them.
 */
#include "EditorFixture.h"

#include "core/EqSetting.h"
#include "core/VyrEqStateHandler.h"
#include "editor/ToolbarComponent.h"
#include "editor/VyrColourSchemes.h"
#include "editor/VyrGraphicEqCustom.h"
#include "editor/VyrMeterComponent.h"
#include "editor/VyrSubComponent.h"
#include "presets/VyrPresetBrowserComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace editor_test;

namespace
{
/** Relative luminance of an opaque colour (sRGB). */
double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) {
        // Linearises one sRGB channel: 0 gives 0 and 255 gives 1, with the linear segment used up
        // to 0.04045.
        const auto s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    // The three weights sum to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    // The darker colour goes below the line, so the order of the arguments does not matter: black
    // against white gives 1.05 / 0.05 = 21, and any colour against itself gives 1.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** In a painted area holding one text: its background is the most frequent colour, and the text's
    core the pixel that stands out most from it. Their contrast ratio. */
double textContrastIn (const juce::Image& image)
{
    // Counts pixels per exact ARGB value, so anti-aliased shades each form a separate entry.
    std::map<juce::uint32, int> counts;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    // Starts from the lowest ARGB key; since the comparison is strict, a tie in count keeps
    // whichever colour comes first in key order.
    auto background = counts.begin()->first;

    for (const auto& [argb, n] : counts)
        if (n > counts[background])
            background = argb;

    // Starting at 1 means a region of one colour scores 1 and fails the 4.5 check.
    double best = 1.0;

    // Only the single most distinct colour counts, so soft edge pixels around the glyphs do not
    // pull the result down.
    for (const auto& [argb, n] : counts)
        best = juce::jmax (best, contrast (juce::Colour (argb), juce::Colour (background)));

    return best;
}

/** The editor with band 0 selected (a bell with dynamics), painted in one colour scheme. */
class TextContrastTest : public OpenPanelFixture
{
protected:
    void selectBand()
    {
        // Turns on band 0 and its dynamics, refreshes the panel through its action callback, and
        // then selects band 0 so the knobs and dynamics buttons appear.
        setAsHost (bandParameterId (0, VyrEqStateHandler::paramDynamicEnabled), 1.0f);
        setAsHost (bandParameterId (0, VyrEqStateHandler::paramBandOn), 1.0f);
        dynamic_cast<VyrSubComponent&> (panel()).actionListenerCallback ({});
        setAsHost (processor.params->paramSelectedBand, 0.0f);
    }

    /** The panel painted at the editor's zoom in the area of a part of `component`. */
    juce::Image paintedArea (juce::Component& component, juce::Rectangle<int> partOfComponent)
    {
        // Converts the part from the component's coordinates into the panel's, then paints it at
        // `zoom` so the texts come out at the size they have on screen.
        return panel().createComponentSnapshot (panel().getLocalArea (&component, partOfComponent), true, zoom);
    }

    juce::Image painted (juce::Component& component) { return paintedArea (component, component.getLocalBounds()); }

    /** The editor's zooms: the default one and the smallest, where texts are smallest. */
    static constexpr float zooms[] { 0.59f, 0.52f };
    // Set by each loop to one of `zooms` before painting.
    float zoom = 1.0f;
};

// The references bind to the scheme arrays themselves, and the name only labels the trace.
const struct
{
    const char* name;
    const juce::Array<juce::Colour>& colours;
} schemes[] = { { "BLACK", VyrColourSchemes::DefaultColours }, { "BROWN", VyrColourSchemes::BrownColours },
                { "BLUE", VyrColourSchemes::BlueColours },     { "GRAY", VyrColourSchemes::GrayColours },
                { "BEIGE", VyrColourSchemes::BeigeColours },   { "WHITE", VyrColourSchemes::WhiteColours } };
} // namespace

// Runs six schemes, at two zooms, with M/S off and on, so every text is checked against every
// background it can meet.
TEST_F (TextContrastTest, EveryTextReadsAtLeastFourAndAHalfToOneInEveryScheme)
{
    selectBand();
    auto& sub = dynamic_cast<VyrSubComponent&> (panel());

    for (const auto& scheme : schemes)
    for (const auto scale : zooms)
    {
        SCOPED_TRACE (juce::String (scheme.name) + " at zoom " + juce::String (scale));
        zoom = scale;
        sub.updateColours (scheme.colours, true);

        for (const auto midSide : { false, true })
        {
            SCOPED_TRACE (midSide ? "M/S on" : "M/S off");
            setAsHost (processor.params->paramMiddleSideVolumeEnabled, midSide ? 1.0f : 0.0f);
            // Full right and a level above 0 dB: the bars reach under the value texts.
            setAsHost (processor.params->paramPan, 1.0f);
            setAsHost (processor.params->paramMiddleVolume, 1.0f);
            setAsHost (processor.params->paramSideVolume, 1.0f);

            const auto expectReadable = [&] (const juce::String& what, const juce::Image& area) {
                EXPECT_GE (textContrastIn (area), 4.5) << what;
            };

            for (const auto* id : { "panSlider", "midSlider", "sideSlider" })
            {
                auto& slider = childOf (panel(), id);

                // M/S mode decides which of these sliders are shown, and a hidden one is not
                // checked.
                if (! slider.isVisible())
                    continue;

                const auto w = slider.getWidth(), h = slider.getHeight();
                // Checks three quarter-width strips: the left end, the middle text over the bar,
                // and the right end. For w = 200 they are x 0..50, 100..150 and 150..200.
                expectReadable (juce::String (id) + " left end", paintedArea (slider, { 0, 0, w / 4, h }));
                expectReadable (juce::String (id) + " text over the bar", paintedArea (slider, { w / 2, 0, w / 4, h }));
                expectReadable (juce::String (id) + " right end, over the bar", paintedArea (slider, { 3 * w / 4, 0, w / 4, h }));
            }

            for (const auto* id : { "phaseButton", "midSideButton", "volumeValueLabel" })
                expectReadable (id, painted (childOf (panel(), id)));

            for (const auto* id : { "frequencyKnob", "gainKnob", "thresholdKnob" })
            {
                auto& knob = childOf (panel(), id);
                // The value text lies in the knob's top 22 px and the caption in its bottom 23 px.
                expectReadable (juce::String (id) + " value", paintedArea (knob, { 0, 0, knob.getWidth(), 22 }));
                expectReadable (juce::String (id) + " caption", paintedArea (knob, { 0, knob.getHeight() - 23, knob.getWidth(), 23 }));
            }

            for (const auto* id : { "dynamicButton", "sideChainButton" })
                expectReadable (id, painted (childOf (panel(), id)));
        }

        // The loudness readout runs up the meter over its bars.
        auto& meter = childOf<VyrMeterComponent> (panel(), "meter");
        // Levels of 0.5 put bars under the readout, which is read from a 100 px band ending 20 px
        // above the meter's bottom.
        meter.loudnessLeft = meter.loudnessRight = meter.outputPeakLeft = meter.outputPeakRight = 0.5f;
        meter.midSideLevels[0] = meter.midSideLevels[1] = meter.midSideLevels[2] = 0.5f;

        for (const auto midSide : { false, true })
        {
            meter.midSideMode = midSide;
            EXPECT_GE (textContrastIn (paintedArea (meter, { 0, meter.getHeight() - 120, meter.getWidth(), 100 })), 4.5)
                << (midSide ? "M/S " : "") << "meter readout";
        }
    }
}

TEST_F (TextContrastTest, TheCurvesScalesReadoutTheSearchHintAndThePanLettersReadInEveryScheme)
{
    auto& sub = dynamic_cast<VyrSubComponent&> (panel());
    auto& curve = childOf<VyrGraphicEqCustom> (panel(), "curve");
    auto& toolbar = childOf<ToolbarComponent> (panel(), "toolbar");
    auto& pan = childOf (panel(), "panSlider");
    // No band: the flat curve runs along 0 dB alone, clear of the scales' other texts.
    setAsHost (processor.params->paramMiddleSideVolumeEnabled, 0.0f);
    setAsHost (processor.params->paramPan, 0.5f);
    const auto w = curve.getWidth(), h = curve.getHeight();

    for (const auto& scheme : schemes)
    for (const auto scale : zooms)
    {
        SCOPED_TRACE (juce::String (scheme.name) + " at zoom " + juce::String (scale));
        zoom = scale;
        sub.updateColours (scheme.colours, true);

        // With `hoverX` at -1 no pointer readout is drawn, so only the scale texts lie in these
        // regions.
        curve.hoverX = -1.0f;
        // The frequency scale is a 24 px strip ending 2 px above the curve's bottom, leaving out
        // 100 px on the left and 200 on the right. The dB scale is the curve's rightmost 42 px.
        EXPECT_GE (textContrastIn (paintedArea (curve, { 100, h - 26, w - 300, 24 })), 4.5) << "frequency scale";
        EXPECT_GE (textContrastIn (paintedArea (curve, { w - 42, 40, 40, h / 2 - 50 })), 4.5) << "dB scale";

        // With the pointer at 40% of the width, the readout is looked for in a 200 px box centred
        // on it, 50 to 30 px above the bottom.
        curve.hoverX = (float) w * 0.4f;
        EXPECT_GE (textContrastIn (paintedArea (curve, { (int) curve.hoverX - 100, h - 50, 200, 20 })), 4.5) << "pointer readout";
        curve.hoverX = -1.0f;

        // The L and R beside the pan's centre, without its bar.
        EXPECT_GE (textContrastIn (paintedArea (pan, { 0, 0, pan.getWidth() / 4, pan.getHeight() })), 4.5) << "pan L";
        EXPECT_GE (textContrastIn (paintedArea (pan, { 3 * pan.getWidth() / 4, 0, pan.getWidth() / 4, pan.getHeight() })), 4.5) << "pan R";

        // The browser is shown for each scheme and closed again, so the next pass starts with it
        // closed.
        toolbar.browser->showInParent();
        auto& search = childOf (*toolbar.browser, "search");
        EXPECT_GE (textContrastIn (paintedArea (search, search.getLocalBounds())), 4.5) << "search hint";
        toolbar.browser->close();
    }
}

TEST_F (TextContrastTest, TheDimmedHalfOfABAndTheSwitchedOffDynamicsButtonsReadInEveryScheme)
{
    selectBand();
    auto& sub = dynamic_cast<VyrSubComponent&> (panel());
    auto& ab = childOf<juce::Button> (panel(), "abButton");
    // The letters lie left and right of the centred " / ", inside the button's face.
    const auto w = ab.getWidth(), h = ab.getHeight();
    // Each letter's box skips a 3 px border and keeps clear of the centred " / ". For w = 80 and h
    // = 30, A is {3, 3, 27, 24} and B is {50, 3, 27, 24}.
    const juce::Rectangle<int> letterA { 3, 3, w / 2 - 13, h - 6 }, letterB { w / 2 + 10, 3, w / 2 - 13, h - 6 };

    for (const auto& scheme : schemes)
    for (const auto scale : zooms)
    {
        SCOPED_TRACE (juce::String (scheme.name) + " at zoom " + juce::String (scale));
        zoom = scale;
        sub.updateColours (scheme.colours, true);

        for (const auto bActive : { false, true })
        {
            // Sets the toggle without notification, so only the painting changes and the
            // processor's A/B slots stay as they are.
            ab.setToggleState (bActive, juce::dontSendNotification);
            EXPECT_GE (textContrastIn (paintedArea (ab, bActive ? letterA : letterB)), 4.5) << "the side not live, " << (bActive ? "A" : "B");
            EXPECT_GE (textContrastIn (paintedArea (ab, bActive ? letterB : letterA)), 4.5) << "the live side, " << (bActive ? "B" : "A");
        }

        ab.setToggleState (false, juce::dontSendNotification);

        // The dynamics switched off: S-CHAIN and AUTO stay in view, dimmed and out of use.
        setAsHost (bandParameterId (0, VyrEqStateHandler::paramDynamicEnabled), 0.0f);
        sub.actionListenerCallback ({});

        for (const auto sideChainOn : { false, true })
        {
            setAsHost (bandParameterId (0, VyrEqStateHandler::paramDynamicSideChain), sideChainOn ? 1.0f : 0.0f);

            for (const auto* id : { "sideChainButton", "autoButton" })
            {
                auto& button = childOf (panel(), id);
                ASSERT_TRUE (button.isVisible() && ! button.isEnabled()) << id;
                // Trims 3 px so the button's border is not read as text.
                const auto inside = button.getLocalBounds().reduced (3);
                EXPECT_GE (textContrastIn (paintedArea (button, inside)), 4.5) << id << " dimmed" << (sideChainOn ? ", S-CHAIN on" : "");
            }
        }

        // Restores side chain off and dynamics on, so the next scheme starts from the same band
        // state.
        setAsHost (bandParameterId (0, VyrEqStateHandler::paramDynamicSideChain), 0.0f);
        setAsHost (bandParameterId (0, VyrEqStateHandler::paramDynamicEnabled), 1.0f);
        sub.actionListenerCallback ({});
    }
}
