/*
 * Draws an equaliser's response over a log-frequency, decibel grid and edits the shared band
 * records with the mouse. Each band gets two display filters at a fixed rate: one for its current
 * curve and one for its dynamic target. paint sums the band responses per channel mode into five
 * summed curves, then draws handles, grid, readout, panel shadow and lasso. The mouse handlers
 * select, group, drag, add, remove and duplicate bands inside host gestures, and a 30 ms timer
 * repaints only when a band differs from what was last drawn. Band 0's visibleDecibelRange scales
 * the whole view vertically.
 */
#include "VyrGraphicEq.h"

#include "PathShadow.h"
#include "PolylineArc.h"
#include "VyrLookAndFeelBase.h"
#include "core/VyrEqConstants.h"
#include "engine/dsp/EqCalculationUtility.h"
#include "engine/dsp/EqFilterAdvanced.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Display filters run at this rate, so the drawn response covers the whole audio range whatever
    the host's rate. */
constexpr float displaySampleRate = 100000.0f;
// The Q each band created by addBandAt starts with.
constexpr float defaultQ = 0.70710677f;
/** Wheel Q steps: the factor per event is limited so that rolling up and back down returns to the
    start, and Q never crosses zero however fast the wheel turns. */
constexpr float maxWheelDeltaPerEvent = 0.25f;

[[nodiscard]] juce::Colour withAlpha (juce::Colour c, juce::uint8 alpha)
{
    return c.withAlpha (alpha);
}

[[nodiscard]] juce::PathStrokeType curveStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::butt };
}

[[nodiscard]] float degrees (float d) { return juce::degreesToRadians (d); }

/** The frequency grid: lines at these frequencies, labels only at the round ones. */
struct GridLine
{
    float frequency;
    const char* label;
};

// The lines span 10 Hz to 20 kHz. Unlabelled entries get only the vertical line, because drawText
// with an empty label draws nothing.
constexpr GridLine frequencyGrid[] = {
    { 10.0f, "" }, { 20.0f, "20" }, { 30.0f, "" }, { 40.0f, "" }, { 50.0f, "50" }, { 60.0f, "" }, { 70.0f, "" },
    { 80.0f, "" }, { 90.0f, "" }, { 100.0f, "100" }, { 200.0f, "200" }, { 300.0f, "" }, { 400.0f, "" },
    { 500.0f, "500" }, { 600.0f, "" }, { 700.0f, "" }, { 800.0f, "" }, { 900.0f, "" }, { 1000.0f, "1k" },
    { 2000.0f, "2k" }, { 3000.0f, "" }, { 4000.0f, "" }, { 5000.0f, "5k" }, { 6000.0f, "" }, { 7000.0f, "" },
    { 8000.0f, "" }, { 9000.0f, "" }, { 10000.0f, "10k" }, { 20000.0f, "20k" }
};

/** Summed-curve colours of the channel modes stereo (replaced by the curve colour), left, right, mid, side. */
const juce::Colour modeColours[5] { juce::Colour (0xcccccccc), juce::Colour (0xccff6666), juce::Colour (0xcc6666ff),
                                    juce::Colour (0xcc66e666), juce::Colour (0xccffff66) };
} // namespace

//==============================================================================
template <typename Filter>
VyrGraphicEq<Filter>::VyrGraphicEq (juce::Array<EqSetting>& bandArray, std::function<bool()> isLoadingState)
    : multiSelectionHandler (bandArray, std::move (isLoadingState)),
      bands (bandArray)
{
    // Opaque is valid because paint starts by filling every pixel through fillBackground.
    setOpaque (true);

    // The setting panel starts hidden; hover, selection and edits show it through showDisplay.
    settingPanel = std::make_unique<VyrGraphicEqSetting> (*this, layoutScale);
    addChildComponent (*settingPanel);

    for (int i = 0; i < bands.size(); ++i)
    {
        auto& record = band (i);
        // The index is taken modulo nine, so colours repeat every nine bands.
        const juce::Colour colour ((juce::uint32) bandColours[i % 9].getHexValue32());
        // Both display filters read the same record; the second shows the dynamic target curve,
        // which only dynamic bands draw.
        auto* curve = bandDisplays.add (new BandDisplay { std::make_unique<Filter> (record), colour });
        auto* dynamicCurve = dynamicDisplays.add (new BandDisplay { std::make_unique<Filter> (record), colour });
        curve->filter->setSampleRate (displaySampleRate);
        dynamicCurve->filter->setSampleRate (displaySampleRate);
        // Marked dirty so the first paint designs every band's display filter and computes its
        // columns.
        record.dirty = true;
    }

    // One slot per band: paintBandCurves fills them and timerCallback compares the records against
    // them.
    drawnBands.resize ((size_t) bands.size());
    drawnResponses.resize ((size_t) bands.size());

    // Laid out once around the origin so the panel has its size before renderPanelShadow builds
    // the shadow image from it. The shadow is not rendered again, so it keeps this size.
    updateDisplayPosition (true);
    renderPanelShadow();
    // The type picker is this view's child, not the panel's, so updateDisplayPosition can place it
    // just outside the panel, above or below.
    addChildComponent (*settingPanel->typePicker);

    selectEqWhenPossible (0);
    // The timer only polls for stale drawings; every mouse edit also repaints directly.
    startTimer (30);
}

template <typename Filter>
VyrGraphicEq<Filter>::~VyrGraphicEq()
{
    // No band stays soloed once the editor has closed.
    settingPanel->soloButton->setToggleState (false, juce::sendNotification);
    // Gestures left open by a drag or a typed edit are ended, so the host sees every gesture
    // finished.
    closeGestures (gestureBands);
    closeGestures (typedGestureBands);
}

//==============================================================================
template <typename Filter>
float VyrGraphicEq<Filter>::frequencyToX (float frequencyHz) const noexcept
{
    const auto w = (float) getWidth();

    // Zero or negative frequencies sit at the left edge instead of taking a logarithm of them.
    if (frequencyHz <= 0.0f)
        return 0.0f;

    // The note number 12·log2(f/440)+69 maps linearly onto the width, note 0 at the left and note
    // 146 at the right (x = w·note/146), clamped to the view. Example: 440 Hz is note 69, at
    // 0.473·w; anything below about 8.2 Hz clamps to x = 0.
    const auto note = 12.0f * fastLog2 (frequencyHz * 0.0022727272f) + 69.0f;
    return juce::jlimit (0.0f, w, w * (float) ((double) note * 0.00684931506849315));
}

template <typename Filter>
float VyrGraphicEq<Filter>::xToFrequency (float x) const noexcept
{
    // Inverts the mapping: f = 440·2^((146·x/w − 69)/12), with 146/12 and 69/12 folded into the
    // constants. It uses the fast power approximation, so it lands beside the exact inverse of
    // frequencyToX.
    return 440.0f * fastPow2 (12.1666374f * x / (float) getWidth() - 5.74998617f);
}

template <typename Filter>
float VyrGraphicEq<Filter>::gainToY (float gainDb, const EqSetting& record) const noexcept
{
    const auto halfH = (float) getHeight() * 0.5f;
    // The view's centre is 0 dB and ±range reaches the edges. Example: h 400, range 24, gain 12 dB
    // and gainScale 1 give y = 200 − 100 = 100.
    return halfH - record.gainScale * gainDb * halfH / getRange();
}

template <typename Filter>
float VyrGraphicEq<Filter>::yToGain (float y) const noexcept
{
    const auto range = getRange();
    // Inverse of gainToY without gainScale: y 0 gives +range and y h gives −range. Callers divide
    // by the band's gainScale themselves.
    return range - 2.0f * range * y / (float) getHeight();
}

template <typename Filter>
float VyrGraphicEq<Filter>::getRange() const noexcept
{
    // The range for the whole view lives in band 0's record; with no bands the widest range
    // applies.
    return bands.isEmpty() ? maxVisibleDecibelRange : bands.getReference (0).visibleDecibelRange;
}

template <typename Filter>
float VyrGraphicEq<Filter>::rangeShowingHandleOf (const EqSetting& record) const noexcept
{
    // The handle's centre may come no closer to an edge than its radius and one pixel.
    const auto halfH = (float) getHeight() * 0.5f;
    // Example, if handleRadius were 20: h 400 leaves room 179 px, so a displayed 12 dB needs a
    // range of 12·200/179 ≈ 13.4 dB.
    const auto room = halfH - (float) handleRadius - 1.0f;

    // A view shorter than the handle cannot fit it at any range, so the widest range is used.
    if (room <= 0.0f)
        return maxVisibleDecibelRange;

    const auto displayed = std::abs (record.gainScale * record.gain);
    return juce::jlimit (minVisibleDecibelRange, maxVisibleDecibelRange, displayed * halfH / room);
}

template <typename Filter>
juce::Point<float> VyrGraphicEq<Filter>::handleCentre (const EqSetting& record) const noexcept
{
    return { frequencyToX (record.frequency), gainToY (record.gain, record) };
}

//==============================================================================
template <typename Filter>
int VyrGraphicEq<Filter>::getSelectedFilterIndex (juce::Point<float> position, float extraRadius, int startIndex) const
{
    const auto count = bands.size();

    for (int k = 0; k < count; ++k)
    {
        // The double modulo wraps any start, negative or past the end. With 8 bands, a start of 8
        // begins at 0 and a start of −1 at 7. It lets callers begin the search just after a given
        // band.
        const auto index = ((startIndex + k) % count + count) % count;
        const auto& record = band (index);

        if (! record.on)
            continue;

        const auto centre = handleCentre (record);
        // The hit area is a square of half-width reach around the handle centre, closed on the
        // left and top and open on the right and bottom. Bands that are off are never hit.
        const auto reach = (float) handleRadius + extraRadius;

        if (position.x >= centre.x - reach && position.x < centre.x + reach
            && position.y >= centre.y - reach && position.y < centre.y + reach)
            return index;
    }

    // Also the result when there are no bands, since the loop then does not run.
    return -1;
}

template <typename Filter>
int VyrGraphicEq<Filter>::getSelectedFilterIndex (const juce::MouseEvent& e, float extraRadius, int startIndex) const
{
    return getSelectedFilterIndex (e.position, extraRadius, startIndex);
}

template <typename Filter>
int VyrGraphicEq<Filter>::firstBandThatIsOff() const
{
    // Add and duplicate use this free slot; −1 means every band is on.
    for (int i = 0; i < bands.size(); ++i)
        if (! band (i).on)
            return i;

    return -1;
}

//==============================================================================
template <typename Filter>
void VyrGraphicEq<Filter>::selectEqWhenPossible (int index)
{
    // Any selection change through here drops the group.
    multiSelectionHandler.selectedBands.clear();

    // If the requested band cannot take the selection, the first band that is on does; with none
    // on, the selection and the panel go.
    if (isValidBand (index) && band (index).on)
    {
        setSelectedBand (index);
        return;
    }

    for (int i = 0; i < bands.size(); ++i)
    {
        if (band (i).on)
        {
            setSelectedBand (i);
            return;
        }
    }

    hidePanel();
    selectedBand = -1;
    multiSelectionHandler.primaryBand = -1;
    repaint();

    // The listener also hears about the empty selection, as index −1.
    if (selectionCallback != nullptr)
        selectionCallback->selectBand (-1);
}

template <typename Filter>
void VyrGraphicEq<Filter>::setSelectedBand (int index)
{
    // Unlike selectEqWhenPossible this keeps the group, so mouseDown can make a group member
    // primary without breaking the group.
    selectedBand = index;

    // The panel only switches to a band that is on.
    if (isValidBand (index) && band (index).on)
        settingPanel->showBand (band (index));

    multiSelectionHandler.primaryBand = index;
    repaint();

    if (selectionCallback != nullptr)
        selectionCallback->selectBand (index);
}

template <typename Filter>
void VyrGraphicEq<Filter>::hidePanel()
{
    // The solo button is switched off with notification, so hiding the panel also ends any solo it
    // held.
    settingPanel->setVisible (false);
    settingPanel->typePicker->setVisible (false);
    settingPanel->soloButton->setToggleState (false, juce::sendNotification);
}

template <typename Filter>
void VyrGraphicEq<Filter>::showDisplay()
{
    // With no selected band the panel cannot be shown, so it and the picker are hidden instead.
    if (selectedBand < 0)
    {
        hidePanel();
        return;
    }

    updateDisplayPosition (false);
    settingPanel->updateValues();
    settingPanel->setVisible (true);
    settingPanel->releaseValueFieldFocus();
}

template <typename Filter>
void VyrGraphicEq<Filter>::updateDisplayPosition (bool centred)
{
    auto& panel = *settingPanel;
    panel.setBounds (0, 0, 10, 10);

    const auto s = panel.panelScale;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto halfH = (float) h * 0.5f;

    int anchorX = 0, anchorY = 0;

    // The anchor is the handle of the band the panel edits, falling back to band 0. With centred
    // it stays at the view's origin.
    if (! centred && ! bands.isEmpty())
    {
        const auto* shown = panel.getEditedBand();
        const auto& record = shown != nullptr ? *shown : band (0);
        anchorX = (int) frequencyToX (record.frequency);
        anchorY = (int) gainToY (record.gain, record);
    }

    // The panel's width follows its remove button's right edge plus a margin; both sizes scale
    // with panelScale.
    const auto panelWidth = (int) ((float) panel.removeButton->getRight() + 0.5882353f * s);
    const auto panelHeight = (int) (3.5294118f * s);
    const auto x0 = std::max (0, anchorX - panelWidth / 2);
    // A handle in the upper half gets the panel above it and one in the lower half below it, 12 px
    // off. Example: anchorY 50, panelHeight 120 and s 100 give y −82, which is past the −58
    // allowed, so the panel flips below to 62 (50 + 12).
    auto y = halfH > (float) (anchorY - 1) ? anchorY - 12 - panelHeight : anchorY + 12;

    if (y < -(int) (0.5882353f * s))
        y += panelHeight + 24;

    // The panel may overhang the bottom edge by the same scaled margin it may overhang the top.
    const auto limit = h + (int) (0.5882353f * s);

    if (y + panelHeight > limit)
        y -= panelHeight + 24;

    // When neither side fits, the panel is pinned to the bottom limit even if it then covers the
    // handle.
    if (y + panelHeight > limit)
        y = limit - panelHeight;

    // The panel is centred on the anchor, kept off the left edge and pulled back from the right
    // edge. A panel wider than the view ends up at a negative x.
    const auto x = x0 + panelWidth > w ? w - panelWidth : x0;
    panel.setBounds (x, y, panelWidth, panelHeight);

    const auto quarter = panelHeight / 4;
    const auto pickerHeight = std::max (0, panelHeight - 2 * quarter);
    // The picker, about half the panel's height, goes below the panel unless that would reach the
    // view's bottom; otherwise it goes above.
    const auto pickerY = y + panelHeight + 2 * quarter >= h ? y - pickerHeight : y + panelHeight;
    panel.typePicker->setBounds (x, pickerY, std::max (0, panelWidth), pickerHeight);
}

template <typename Filter>
void VyrGraphicEq<Filter>::renderPanelShadow()
{
    const auto margin = (int) shadowMargin;
    // The panel rectangle is offset by the margin inside the image, so the shadow can spread on
    // all four sides; paint subtracts the same margin when drawing it.
    const auto panelArea = juce::Rectangle<float> (shadowMargin, shadowMargin, (float) settingPanel->getWidth(), (float) settingPanel->getHeight());

    panelShadow = std::make_unique<juce::Image> (juce::Image::ARGB, settingPanel->getWidth() + 2 * margin,
                                                 settingPanel->getHeight() + 2 * margin, true);
    juce::Graphics g (*panelShadow);
    // The panel's own area is excluded, so only the shadow around the panel is rendered.
    g.excludeClipRegion (panelArea.toNearestInt());

    juce::Path outline;
    outline.addRoundedRectangle (panelArea, 4.0f);
    PathShadow shadow { { juce::Colour (0x33000000), 14, { 4, 4 } } };
    shadow.render (g, outline);
}

//==============================================================================
template <typename Filter>
void VyrGraphicEq<Filter>::parameterChanged (bool deselect, bool notifySelection)
{
    // Without a selected band there is nothing to deselect or report.
    if (selectedBand < 0)
        return;

    if (deselect)
    {
        // Passing −1 moves the selection to the first band that is on (or to none) and clears the
        // group. The panel is hidden either way.
        selectEqWhenPossible (-1);
        hidePanel();
    }
    else if (notifySelection && selectionCallback != nullptr)
    {
        selectionCallback->selectBand (selectedBand);
    }

    repaint();
}

template <typename Filter>
std::vector<EqSetting*> VyrGraphicEq<Filter>::openGestures (EqSetting& record)
{
    // The record is always in the returned list, so closeGestures ends exactly what was begun
    // here.
    std::vector<EqSetting*> opened { &record };
    record.setFrequencyBeginGesture();
    record.setGainBeginGesture();

    // The members record their start gains for the group's gain rule, and their mirrored frequency
    // and gain moves reach the host inside gestures too.
    const auto primary = multiSelectionHandler.primaryBand;

    // Group members join only when the edited record is the primary band; editing any other band
    // opens gestures on it alone.
    if (isValidBand (primary) && &band (primary) == &record)
    {
        for (const auto member : multiSelectionHandler.selectedBands)
        {
            // The primary is skipped because it is already open, and stale indices in the group
            // are skipped too.
            if (member == primary || ! isValidBand (member))
                continue;

            auto& m = band (member);
            m.setFrequencyBeginGesture();
            m.setGainBeginGesture();
            opened.push_back (&m);
        }
    }

    return opened;
}

template <typename Filter>
void VyrGraphicEq<Filter>::closeGestures (std::vector<EqSetting*>& opened)
{
    for (auto* record : opened)
    {
        record->setFrequencyEndGesture();
        record->setGainEndGesture();
    }

    // Cleared so that a second call ends nothing twice; for example, mouseUp closes after
    // mouseDown has already closed any leftovers.
    opened.clear();
}

template <typename Filter>
void VyrGraphicEq<Filter>::beginBandGestures (EqSetting& record)
{
    // A typed edit that began without ending is closed before the next one opens, so begin and end
    // stay paired.
    closeGestures (typedGestureBands);
    typedGestureBands = openGestures (record);
}

template <typename Filter>
void VyrGraphicEq<Filter>::endBandGestures (EqSetting&)
{
    // The argument is not used: this ends every gesture the last beginBandGestures opened.
    closeGestures (typedGestureBands);
}

template <typename Filter>
void VyrGraphicEq<Filter>::timerCallback()
{
    // A band that is off keeps its dirty flag until it is drawn again, so it is no reason to
    // repaint; switching it on, enabling it or changing its channels raises no flag at all (host
    // automation), nor does a dynamic band's moving gain, so those are compared with what was drawn.
    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& record = band (i);

        // One stale band is enough: the tick repaints once and stops checking.
        if ((record.on && record.dirty) || ! (drawnBands[(size_t) i] == DrawnBand::of (record)))
        {
            repaint();
            return;
        }
    }
}

//==============================================================================
template <typename Filter>
void VyrGraphicEq<Filter>::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = getSelectedFilterIndex (e, 0.0f, 0);
    auto& panel = *settingPanel;

    if (hit >= 0)
    {
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);

        // The panel is rebuilt only when hovering a different band or when it is hidden, not on
        // every move over the same handle.
        if (! (panel.getEditedBand() == &band (hit) && panel.isVisible()))
        {
            panel.showBand (band (hit));
            showDisplay();
        }
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    if (panel.isVisible())
    {
        const juce::Point<int> centre (panel.getX() + panel.getWidth() / 2, panel.getY() + panel.getHeight() / 2);
        const auto distance = (int) centre.getDistanceFrom (e.getPosition());

        // The panel hides once the pointer is farther from its centre than 0.7 of its width: for a
        // 200 px panel, beyond 140 px.
        if (distance > (int) ((float) panel.getWidth() * 0.7f))
            hidePanel();
    }

    // hoverX places the frequency readout, so every move repaints.
    hoverX = e.position.x;
    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseExit (const juce::MouseEvent& e)
{
    // The 1 px margin counts leaving onto the panel's edge as staying on the panel. An open type
    // picker also keeps the panel up.
    const auto overPanel = settingPanel->getBounds().expanded (1).contains (e.getPosition());

    if (! overPanel && ! settingPanel->typePicker->isVisible())
    {
        hidePanel();
        hoverX = -1.0f;
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseDown (const juce::MouseEvent& e)
{
    // mouseDoubleClick compares against this time to reject double clicks whose first click landed
    // elsewhere.
    if (e.getNumberOfClicks() == 1)
        firstClickTime = e.eventTime;

    draggingHandle = false;
    auto hit = getSelectedFilterIndex (e, 0.0f, 0);
    auto& group = multiSelectionHandler;

    // Only a press on empty space starts a selection rectangle: a press on a handle with shift or
    // command held groups the band, and the drag that follows does nothing more.
    lassoFromPress = hit < 0;

    if (e.mods.isPopupMenu())
    {
        group.selectedBands.clear();

        // A right click on empty space fits the range to the bands; on a handle it opens that
        // band's menu.
        if (hit < 0)
            fitRangeToBands();
        else
            showBandMenu (hit, e.getScreenPosition());

        return;
    }

    if (hit < 0)
    {
        // Empty space: the lasso may start; the selected band stays selected and is not dragged.
        group.selectedBands.clear();
        repaint();
        return;
    }

    if (e.mods.isShiftDown() || e.mods.isCommandDown())
    {
        group.toggle (hit);
        repaint();
        return;
    }

    // Repeated presses on overlapping handles cycle through them: from under the selected band's
    // handle the search starts after it.
    if (isValidBand (selectedBand) && getSelectedFilterIndex (e, 0.0f, selectedBand) == selectedBand)
        hit = getSelectedFilterIndex (e, 0.0f, selectedBand + 1);
    else if (! group.contains (hit))
        group.selectedBands.clear();

    setSelectedBand (hit);

    // The gestures open with the first movement: a click without one sends the host nothing.
    closeGestures (gestureBands);
    draggingHandle = true;

    // A copy of the band at the press: the drag measures every move from it, so rounding does not
    // accumulate across events.
    dragStart = band (selectedBand);
    showDisplay();
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseDrag (const juce::MouseEvent& e)
{
    // A drag with nothing under the pointer and no selection does nothing.
    if (getSelectedFilterIndex (e, 0.0f, 0) < 0 && selectedBand == -1)
        return;

    if (! draggingHandle)
    {
        if (! lassoFromPress)
            return;

        const auto start = e.mouseDownPosition.roundToInt();
        const auto now = e.getPosition();
        // The lasso is built from the press and current positions in either order, so dragging up
        // or left still gives a positive width and height.
        lassoRect = juce::Rectangle<float> ((float) std::min (start.x, now.x), (float) std::min (start.y, now.y),
                                            (float) std::abs (now.x - start.x), (float) std::abs (now.y - start.y));
        repaint();
        return;
    }

    if (isValidBand (selectedBand))
        dragSelectedBand (e);
}

template <typename Filter>
void VyrGraphicEq<Filter>::dragSelectedBand (const juce::MouseEvent& e)
{
    auto& record = band (selectedBand);
    hoverX = e.position.x;

    // The start position comes from the snapshot, not the live record, which the drag itself keeps
    // changing.
    const auto startX = dragStart.frequency <= 0.0f ? 0.0f : frequencyToX (dragStart.frequency);
    const auto startY = gainToY (dragStart.gain, dragStart);
    const auto dx = std::round (e.position.x - e.mouseDownPosition.x);
    const auto dy = std::round (e.position.y - e.mouseDownPosition.y);

    // Gestures open on the first whole-pixel movement, so a still click sends the host nothing.
    if (gestureBands.empty())
    {
        if (dx == 0.0f && dy == 0.0f)
            return;

        gestureBands = openGestures (record);
    }

    // Command locks the gain, so only the frequency follows.
    if (! e.mods.isCommandDown())
    {
        auto gain = 0.0f;

        // Types without gain are held at 0 dB.
        if (EqSetting::hasGain (record.type))
        {
            const auto displayed = juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, yToGain (startY + dy));
            // The displayed gain is converted back to the stored one by dividing by gainScale; the
            // 1e-8 keeps a zero gainScale from dividing by zero.
            gain = juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, displayed / (record.gainScale + 1.0e-8f));
        }

        record.setGain (gain);

        // The range widens until the whole handle shows, for cuts as for boosts, so that the
        // dragged handle stays where the mouse can grab it again.
        if (const auto needed = rangeShowingHandleOf (record); needed > getRange())
            band (0).visibleDecibelRange = needed;
    }

    // As a ratio to the start column's frequency: the fast log and power approximations are not
    // exact inverses, so xToFrequency (frequencyToX (f)) lands beside f, and a click without
    // movement would otherwise shift the band (and its group).
    if (! e.mods.isShiftDown())
    {
        // With dx 0 the ratio is exactly 1, so the band keeps dragStart.frequency. Shift locks the
        // frequency.
        const auto frequency = dragStart.frequency * (xToFrequency (startX + dx) / xToFrequency (startX));
        record.setFrequency (juce::jlimit (EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz, frequency));
    }

    // The panel's values and position follow the handle on every step.
    settingPanel->updateValues();
    showDisplay();
    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseUp (const juce::MouseEvent&)
{
    draggingHandle = false;
    closeGestures (gestureBands);

    // Only a lasso wider than 5 px selects, so a plain click leaves the group as mouseDown set it.
    if (lassoRect.getWidth() > 5.0f)
        selectBandsInLasso();

    // The rectangle is parked outside the view; paint still fills it, but nothing visible is
    // drawn.
    lassoRect = { -1.0f, -1.0f, 1.0f, 1.0f };
    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::selectBandsInLasso()
{
    std::vector<int> enclosed;

    for (int i = 0; i < bands.size(); ++i)
        if (band (i).on && lassoRect.contains (handleCentre (band (i))))
            enclosed.push_back (i);

    // If the selected band is outside the lasso, the first enclosed band becomes primary.
    if (! enclosed.empty() && std::find (enclosed.begin(), enclosed.end(), selectedBand) == enclosed.end())
        setSelectedBand (enclosed.front());

    // An empty lasso clears the group.
    multiSelectionHandler.selectedBands = std::move (enclosed);
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The framework reports a triple click as a second double click: that one would add a band
    // where a handle was just removed, or remove the band just added. It also counts clicks on
    // from one component to the next: the first click of a double click on a band's X removes the
    // band and its panel, and the second one lands here.
    const auto firstClickHere = e.eventTime - firstClickTime <= juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout());

    // Only the first double click, and only one whose first click landed here, is acted on.
    if (e.getNumberOfClicks() != 2 || ! firstClickHere)
        return;

    // Taken before the selection changes, so a new band can copy the channel mode of the band
    // selected before the click.
    const auto previouslySelected = selectedBand;

    if (const auto hit = getSelectedFilterIndex (e, 0.0f, 0); hit >= 0)
    {
        // A double click on a handle removes that band by switching it off, then moves the
        // selection to the first band still on.
        band (hit).setOn (false);
        selectEqWhenPossible (-1);
        hidePanel();
        repaint();
        return;
    }

    // With every band in use nothing is added; the selection and panel are refreshed instead.
    if (firstBandThatIsOff() < 0)
    {
        selectEqWhenPossible (-1);
        showDisplay();
        repaint();
        return;
    }

    // Shift adds the band with dynamics switched on, where its type allows it.
    addBandAt (e.position, e.mods.isShiftDown(), previouslySelected);
}

template <typename Filter>
void VyrGraphicEq<Filter>::addBandAt (juce::Point<float> position, bool withDynamics, int modeSource)
{
    // The callers check first, so a free band exists here.
    const auto index = firstBandThatIsOff();
    auto& record = band (index);
    const auto w = (float) getWidth();
    const auto x = (int) position.x;

    // Gestures are opened before the reset, so the frequency and gain changes that follow reach
    // the host inside them.
    auto opened = openGestures (record);
    record.reset();
    record.setOn (true);
    record.setEnabled (true);
    record.setQ (defaultQ);
    record.setMode (EqSetting::Stereo);

    // A new band works on the channels of the band that was selected.
    if (isValidBand (modeSource))
        record.setMode (band (modeSource).mode);

    record.setFrequency (juce::jlimit (EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz, xToFrequency (position.x)));
    // The gain comes from the pressed row, divided by gainScale as in a drag.
    record.setGain (juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, yToGain (position.y) / (record.gainScale + 1.0e-8f)));

    // Far left a high-pass, then a low shelf; far right (above 10 kHz) a low-pass, then (above
    // 6 kHz) a high shelf; a bell in between.
    auto type = EqSetting::Bell;

    // The thresholds follow the frequency mapping. 0.1·w is about 19 Hz and 0.3·w about 103 Hz;
    // the right-hand fractions are the columns of 10 kHz and 6 kHz.
    if (x < (int) (0.1f * w))
        type = EqSetting::HighPass;
    else if (x < (int) (0.3f * w))
        type = EqSetting::LowShelf;
    else if (x > (int) (0.842988312f * w))
        type = EqSetting::LowPass;
    else if (x > (int) (0.782405853f * w))
        type = EqSetting::HighShelf;

    record.setType (type);
    // Dynamics are switched on only when asked for and supported by the chosen type.
    record.setDynamicEnabled (withDynamics && EqSetting::hasDynamics (type));
    closeGestures (opened);

    selectEqWhenPossible (index);
    showDisplay();
    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::duplicateBand (int source)
{
    const auto index = firstBandThatIsOff();

    // The menu answers late: the band it was opened on may have been removed meanwhile.
    if (index < 0 || ! isValidBand (source) || ! band (source).on)
        return;

    // The copy is taken whole before any setter runs. Each field then goes through the target's
    // setter, so the host sees every parameter change.
    const EqSetting from (band (source));
    auto& to = band (index);

    auto opened = openGestures (to);
    to.setType (from.type);
    to.setOn (from.on);
    to.setEnabled (from.enabled);
    to.setFrequency (from.frequency);
    to.setGain (from.gain);
    to.setQ (from.q);
    to.setDbOctave (from.dbOctave);
    to.setMode (from.mode);
    to.setDynamicEnabled (from.dynamicEnabled);
    to.setDynamicAutoThreshold (from.dynamicAutoThreshold);
    to.setDynamicRange (from.dynamicRange);
    to.setDynamicSideChain (from.dynamicSideChain);
    to.setDynamicThresholdDb (from.dynamicThresholdDb);
    to.setDynamicAttackSec (from.dynamicAttackSec);
    to.setDynamicReleaseSec (from.dynamicReleaseSec);
    closeGestures (opened);

    selectEqWhenPossible (index);
    showDisplay();
    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::showBandMenu (int bandIndex, juce::Point<int> screenPosition)
{
    constexpr int duplicateId = 1;
    juce::PopupMenu menu;
    menu.addItem (duplicateId, "Duplicate", true);

    // The menu is asynchronous: the view may be gone, and the selection changed, by the time it
    // answers, so the band is captured and the view guarded.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                  .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 0, 0 }),
                        [safeThis = juce::Component::SafePointer<VyrGraphicEq> (this), bandIndex] (int result)
                        {
                            if (result == duplicateId && safeThis != nullptr)
                                safeThis->duplicateBand (bandIndex);
                        });
}

template <typename Filter>
void VyrGraphicEq<Filter>::fitRangeToBands()
{
    // Starts from zero, so with no band on the range becomes the 6 dB headroom alone, clamped to
    // the minimum.
    auto largest = 0.0f;

    for (const auto& record : bands)
        if (record.on)
            largest = std::max (largest, std::abs (record.gain * record.gainScale));

    if (! bands.isEmpty())
        band (0).visibleDecibelRange = juce::jlimit (minVisibleDecibelRange, maxVisibleDecibelRange, largest + 6.0f);

    repaint();
}

template <typename Filter>
void VyrGraphicEq<Filter>::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto deltaY = wheel.deltaY;

    if (deltaY == 0.0f || bands.isEmpty())
        return;

    auto target = -1;

    // The selected band's handle takes the wheel first. Otherwise any band within 10 px beyond a
    // handle's radius does.
    if (isValidBand (selectedBand) && band (selectedBand).on && getSelectedFilterIndex (e, 0.0f, selectedBand) == selectedBand)
        target = selectedBand;
    else
        target = getSelectedFilterIndex (e, 10.0f, 0);

    if (target < 0)
    {
        hidePanel();
        // Off any handle the wheel zooms the view by 8 dB per unit of deltaY and hides the panel.
        band (0).visibleDecibelRange = juce::jlimit (minVisibleDecibelRange, maxVisibleDecibelRange, getRange() + 8.0f * deltaY);
        repaint();
        return;
    }

    auto& record = band (target);

    if (record.type == EqSetting::LowPass || record.type == EqSetting::HighPass)
    {
        // Up raises, as it turns every knob up.
        const auto slope = record.dbOctave + (deltaY >= 0.0f ? 1 : -1);

        // The slope index stays within 0..5; a step past either end is ignored.
        if (slope < 0 || slope > 5)
            return;

        record.setDbOctave (slope);
    }
    else
    {
        // Up raises Q, as it turns the Q knob up. exp(2d) matches 1 + 2d for small steps and is
        // exactly undone by the opposite step.
        const auto step = juce::jlimit (-maxWheelDeltaPerEvent, maxWheelDeltaPerEvent, deltaY);
        // Example: a step of 0.1 multiplies Q by e^0.2 ≈ 1.221, and the opposite step multiplies
        // it by 0.819, which restores the start.
        record.setQ (record.q * std::exp (2.0f * step));
    }

    showDisplay();
    repaint();
}

//==============================================================================
template <typename Filter>
void VyrGraphicEq<Filter>::fillBackground (juce::Graphics& g, juce::Component&)
{
    g.fillAll (fillColour);
}

template <typename Filter>
void VyrGraphicEq<Filter>::strokeMainCurve (juce::Graphics& g, juce::Path& path)
{
    // The summed curves are stroked 3 px wide, thicker than the 2.5 px band curves.
    g.strokePath (path, curveStroke (3.0f));
}

template <typename Filter>
void VyrGraphicEq<Filter>::paint (juce::Graphics& g)
{
    fillBackground (g, *this);

    // One entry per pixel column in each of the five sums; a zero width gives empty sums and no
    // columns.
    const auto n = std::max (0, getWidth());
    // The sums are indexed by channel mode, in the order of modeColours.
    std::vector<float> sums[5];
    bool contributed[5] {};

    for (auto& sum : sums)
        sum.assign ((size_t) n, 0.0f);

    paintBandCurves (g, sums, contributed);
    paintSummedCurves (g, sums, contributed);
    paintHandles (g);

    // The grid and readout texts are layoutScale pixels high.
    g.setFont (VyrLookAndFeelBase::getFont (layoutScale, juce::Font::plain, juce::Font::getDefaultSansSerifFontName()));

    const auto range = getRange();

    for (const auto v : { 48.0f, 36.0f, 24.0f, 12.0f })
        drawDbWithText (g, v);

    // The finer 3 dB lines appear only at ranges up to 22 dB; a ±24 dB view shows only the 12 dB
    // steps.
    if (range <= 22.0f)
        for (const auto v : { 18.0f, 15.0f, 9.0f, 6.0f, 3.0f })
            drawDbWithText (g, v);

    drawDbWithText (g, 0.0f);

    if (range <= 22.0f)
        for (const auto v : { -3.0f, -6.0f, -9.0f, -15.0f, -18.0f })
            drawDbWithText (g, v);

    for (const auto v : { -12.0f, -24.0f, -36.0f, -48.0f })
        drawDbWithText (g, v);

    paintFrequencyGrid (g);
    paintReadout (g);

    // The shadow is drawn only while the panel is visible, offset by the margin renderPanelShadow
    // left around it.
    if (settingPanel->isVisible() && panelShadow != nullptr)
        g.drawImageAt (*panelShadow, (int) ((float) settingPanel->getX() - shadowMargin), (int) ((float) settingPanel->getY() - shadowMargin));

    g.setColour (withAlpha (highlightColour, 0x33));
    g.fillRect (lassoRect);
}

template <typename Filter>
void VyrGraphicEq<Filter>::paintBandCurves (juce::Graphics& g, std::vector<float> (&sums)[5], bool (&contributed)[5])
{
    const auto w = (float) getWidth();
    const auto halfH = (float) getHeight() * 0.5f;
    const auto range = getRange();
    const auto n = (int) sums[0].size();

    // The column frequencies are computed once per paint and shared by every band and by the
    // dynamic curves.
    std::vector<float> columnFrequencies ((size_t) n);

    for (int x = 0; x < n; ++x)
        columnFrequencies[(size_t) x] = xToFrequency ((float) x);

    for (int i = 0; i < bands.size(); ++i)
    {
        auto& record = band (i);
        // The snapshot is taken for every band, including bands that are off, since timerCallback
        // compares them all.
        drawnBands[(size_t) i] = DrawnBand::of (record);

        if (! record.on)
            continue;

        // Taken before the band is read: a change landing during the read raises it again for the
        // next paint.
        const auto dirty = record.dirty.exchange (false);

        auto& curve = *bandDisplays[i]->filter;
        auto& dynamicCurve = *dynamicDisplays[i]->filter;
        const auto colour = bandDisplays[i]->colour;
        const auto dynamic = record.dynamicEnabled;

        // A dynamic band is redrawn every time with the gain the engine applies right now.
        const auto filterChanged = dirty || dynamic;

        if (filterChanged)
        {
            // The current curve adds the gain the engine's dynamics apply now to the displayed
            // static gain, clamped to the gain limits.
            curve.updateSettingsDirectViewEq (juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain,
                                                            record.gainScale * record.gain + record.currentDynamicGainDb));

            // The dynamic target curve is the band at its gain plus its dynamic range.
            if (dynamic)
                dynamicCurve.updateSettingsDirectViewEq (juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain,
                                                                       (record.dynamicRange + record.gain) * record.gainScale));
        }

        // An unchanged band keeps its columns: only a new design or width needs them computed again.
        auto& response = drawnResponses[(size_t) i];

        // A resize also recomputes, because the cached columns no longer match the width.
        if (filterChanged || response.size() != (size_t) n)
        {
            response.resize ((size_t) n);

            for (int x = 0; x < n; ++x)
                response[(size_t) x] = std::max (curve.getMagnitudeInDecibel (columnFrequencies[(size_t) x]), -120.0f);
        }

        juce::Path bandPath, dynamicPath;
        // Paths begin 10 px left of the view at 0 dB, so the fill's left edge stays off-screen.
        bandPath.startNewSubPath (-10.0f, halfH);
        dynamicPath.startNewSubPath (-10.0f, halfH);

        // Only enabled bands with a mode between 0 and 4 add to a summed curve. Disabled bands are
        // drawn but not summed.
        const auto contributes = record.enabled && juce::isPositiveAndBelow (record.mode, 5);

        for (int x = 0; x < n; ++x)
        {
            const auto m = response[(size_t) x];
            bandPath.lineTo ((float) x, halfH - halfH * m / range);

            // The dynamic curve's columns are not cached; they are evaluated on every paint.
            if (record.enabled && dynamic)
                dynamicPath.lineTo ((float) x, halfH - halfH * dynamicCurve.getMagnitudeInDecibel (columnFrequencies[(size_t) x]) / range);

            if (contributes)
                sums[record.mode][(size_t) x] += m;
        }

        if (contributes)
            contributed[record.mode] = true;

        if (record.enabled)
        {
            // The fill closes back to 0 dB at the right edge, so the area between curve and 0 dB
            // line is shaded.
            bandPath.lineTo (w - 2.0f, halfH);
            // A dynamic band's static fill is lighter, so its dynamic fill on top reads apart from
            // it.
            g.setColour (withAlpha (colour, dynamic ? 0x33 : 0x66));
            g.fillPath (bandPath);
            g.setColour (withAlpha (colour, 0x66));
            g.strokePath (bandPath, curveStroke (2.5f));

            if (dynamic)
            {
                dynamicPath.lineTo (w - 2.0f, halfH);
                g.setColour (withAlpha (colour, 0x33));
                g.fillPath (dynamicPath);
                g.setColour (withAlpha (colour, 0x66));
                g.strokePath (dynamicPath, curveStroke (2.5f));
            }
        }
        else
        {
            // A disabled band is outlined only, more opaque so it still shows without a fill.
            g.setColour (withAlpha (colour, 0xb2));
            g.strokePath (bandPath, curveStroke (2.5f));
        }
    }
}

template <typename Filter>
void VyrGraphicEq<Filter>::paintSummedCurves (juce::Graphics& g, const std::vector<float> (&sums)[5], const bool (&contributed)[5])
{
    const auto w = (float) getWidth();
    const auto halfH = (float) getHeight() * 0.5f;
    const auto range = getRange();
    const auto n = (int) sums[0].size();
    juce::Path paths[5];

    for (int mode = 0; mode < 5; ++mode)
        paths[mode].startNewSubPath (0.0f, halfH - halfH * (n > 0 ? sums[mode][0] : 0.0f) / range);

    // When no band contributes at all, the stereo curve is drawn as a flat 0 dB line.
    if (std::none_of (std::begin (contributed), std::end (contributed), [] (bool b) { return b; }))
        paths[EqSetting::Stereo].lineTo (w, halfH);

    for (int x = 0; x < n; ++x)
        for (int mode = 0; mode < 5; ++mode)
            if (contributed[mode])
                paths[mode].lineTo ((float) x, halfH - halfH * sums[mode][(size_t) x] / range);

    for (int mode = 0; mode < 5; ++mode)
    {
        // Stereo uses the theme's curve colour, while the other modes use their fixed colours.
        g.setColour (mode == EqSetting::Stereo ? withAlpha (curveColour, 0xcc) : modeColours[mode]);
        strokeMainCurve (g, paths[mode]);
    }
}

template <typename Filter>
void VyrGraphicEq<Filter>::paintHandles (juce::Graphics& g)
{
    const auto halfH = (float) getHeight() * 0.5f;
    const auto range = getRange();
    const auto r = (float) handleRadius;

    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& record = band (i);

        if (! record.on)
            continue;

        const auto c = bandDisplays[i]->colour;
        // left and top are the corner of the handle's 2r box; a zero frequency puts its centre on
        // the left edge, as frequencyToX would.
        const auto left = record.frequency <= 0.0f ? -r : frequencyToX (record.frequency) - r;
        const auto top = halfH - r - record.gainScale * record.gain * halfH / range;
        const juce::Point<float> centre (left + r, top + r);

        // Filters whose handle sits off their curve get a stem joining the disc to the curve.
        if (record.type != EqSetting::Bell && record.type != EqSetting::BandPass)
        {
            const auto fc = xToFrequency (left + r);
            const auto curveY = halfH - halfH * bandDisplays[i]->filter->getMagnitudeInDecibel (fc) / range;
            const auto edge = curveY > centre.y ? centre.y + 13.0f : centre.y - 13.0f;
            g.setColour (withAlpha (c, 0xcc));
            g.fillRect (left + 18.0f, std::min (curveY, edge), 4.0f, std::abs (curveY - edge));
        }

        // Left to side (1 to 4 in the mode order) get arcs on the disc's rim; stereo gets none.
        // Side shows both the left and right arcs.
        if (record.mode >= EqSetting::Left && record.mode <= EqSetting::Side)
        {
            juce::Path mark;

            if (record.mode == EqSetting::Left || record.mode == EqSetting::Side)
                PolylineArc::addTo (mark, centre, r, degrees (225.0f), degrees (315.0f));

            if (record.mode == EqSetting::Right || record.mode == EqSetting::Side)
                PolylineArc::addTo (mark, centre, r, degrees (45.0f), degrees (135.0f));

            if (record.mode == EqSetting::Mid)
                PolylineArc::addTo (mark, centre, r, degrees (-22.5f), degrees (22.5f));

            g.setColour (withAlpha (c, 0xff));
            g.strokePath (mark, curveStroke (3.0f));
        }

        // Ring colours are taken 80 % of the way toward the highlight colour.
        const auto ringColour = c.interpolatedWith (highlightColour, 0.8f);

        if (i == selectedBand)
        {
            g.setColour (withAlpha (ringColour, 0xb2));
            g.drawEllipse (left - 8.0f, top - 8.0f, 56.0f, 56.0f, 2.0f);
        }

        if (multiSelectionHandler.contains (i))
        {
            g.setColour (withAlpha (ringColour, 0x33));
            g.drawEllipse (left - 10.0f, top - 10.0f, 60.0f, 60.0f, 10.0f);
        }

        g.setColour (withAlpha (c, 0xff));

        // Enabled bands get a filled disc and disabled ones a ring of the same size.
        if (record.enabled)
            g.fillEllipse (left + 7.0f, top + 7.0f, 26.0f, 26.0f);
        else
            g.drawEllipse (left + 7.0f, top + 7.0f, 26.0f, 26.0f, 4.0f);

        g.setColour (juce::Colour (0x88121212));
        g.drawEllipse (left + 6.0f, top + 6.0f, 28.0f, 28.0f, 2.0f);
    }
}

template <typename Filter>
void VyrGraphicEq<Filter>::drawDbWithText (juce::Graphics& g, float decibels)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto halfH = h * 0.5f;
    // Example: h 400 and range 24 put the 12 dB line at y 100.
    const auto y = (int) (halfH - halfH * decibels / getRange());

    // Lines within 20 px of the top, or inside a bottom band scaled by panelScale, are skipped
    // along with their labels.
    if (y < 20 || y > (int) (h - 1.7647059f * settingPanel->panelScale))
        return;

    if (w - 40.0f > 0.0f)
    {
        g.setColour (withAlpha (gridColour, 0x40));
        // The line stops 40 px short of the right edge to leave room for its label.
        g.fillRect (0.0f, (float) y, w - 40.0f, 1.0f);
    }

    // The main panel lays the volume arrow over this view's top right corner, 40 pixels high; a
    // label there would be drawn through it.
    const juce::Rectangle<float> label (w - 42.0f, (float) y - 8.0f, 40.0f, 16.0f);

    if (label.getY() < 40.0f)
        return;

    // Texts in the full text colour: dimmed, they fall below 4.5:1 on the lighter schemes.
    g.setColour (withAlpha (gridColour, 0xff));
    // Labels are whole decibels, for example "-12".
    g.drawText (juce::String ((int) decibels), label, juce::Justification::centredRight, true);
}

template <typename Filter>
void VyrGraphicEq<Filter>::paintFrequencyGrid (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    for (const auto& line : frequencyGrid)
    {
        // The exact logarithm: the grid is fixed, so it needs no fast approximation.
        const auto r = (12.0 * std::log2 ((double) line.frequency / 440.0) + 69.0) / 146.0;
        // The same note mapping as frequencyToX: 1 kHz lands at about 0.570·w.
        const auto x = (int) juce::jlimit (0.0f, w, w * (float) r);

        if (h - 30.0f > 0.0f)
        {
            g.setColour (withAlpha (gridColour, 0x40));
            g.fillRect (juce::Rectangle<float> ((float) x, 0.0f, 1.0f, h - 30.0f));
        }

        g.setColour (withAlpha (gridColour, 0xff));
        // Labels sit in a 50 px box centred on the line, near the bottom edge and raised by the
        // text height.
        g.drawText (line.label, juce::Rectangle<int> (x - 25, (int) h - 20 - (int) layoutScale, 50, 50),
                    juce::Justification::centred, true);
    }
}

template <typename Filter>
void VyrGraphicEq<Filter>::paintReadout (juce::Graphics& g)
{
    // mouseExit sets hoverX to −1, which hides the readout.
    if (hoverX <= 0.0f)
        return;

    const auto f = std::min (xToFrequency (hoverX), 30000.0f);
    const auto semitones = 12.0f * fastLog2 (f * 0.0022727272f);
    // Adding 0.5 before the floor rounds to the nearest note. Example: 450 Hz is 0.389 semitones
    // above 440 Hz, so the note is 69 and the deviation −0.39. The deviation is the named note
    // minus the pitch.
    const auto note = juce::jlimit (0, 127, (int) std::floor (69.5f + semitones));
    const auto deviation = (float) note - (69.0f + semitones);

    const auto text = juce::String ((int) f) + " Hz " + VyrEqMidiNoteMap[note] + " "
                      + (deviation >= 0.0f ? "+" : "") + juce::String (deviation, 2);

    g.setColour (withAlpha (gridColour, 0xff));
    // A 200 px box centred on the pointer's column, 2.5 text heights above the bottom.
    g.drawFittedText (text, juce::Rectangle<int> ((int) hoverX - 100, getHeight() - (int) (2.5f * layoutScale), 200, 20),
                      juce::Justification::centred, 2, 0.0f);
}

// The members are defined only in this file, so this explicit instantiation is what makes
// VyrGraphicEq<EqFilterAdvanced> usable elsewhere.
template class VyrGraphicEq<EqFilterAdvanced>;
