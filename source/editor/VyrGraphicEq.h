#pragma once

#include "IParamChangedCallback.h"
#include "ISelectionChangedCallback.h"
#include "MultiSelectionHandler.h"
#include "VyrGraphicEqSetting.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The response-curve editor: the bands as coloured handles over their summed response.

    The mouse selects, adds (double click on empty space), removes (double click on a handle),
    duplicates (right click on a handle), moves (drag; shift pressed during the drag keeps the
    frequency, command the gain; held at the press they group the band instead) and reshapes
    bands (wheel: Q, or slope for pass filters), zooms the vertical range (wheel on empty space,
    right click fits it; a drag widens it so that the handle stays in view) and groups bands
    (shift/command click, lasso). A click without movement writes nothing. Every band edit
    goes through the band record's setters, inside the bands' gestures, so the host, the undo
    history, the engine and the group all follow.

    Filter is the display filter class; each band keeps two (its response, and its response at the
    full dynamic range). The vertical range is band 0's visibleDecibelRange, so it is saved with the
    state. Message thread only.
*/
template <typename Filter>
class VyrGraphicEq : public juce::Component,
                     public IParamChangedCallback,
                     public juce::Timer
{
public:
    /** bands must outlive the view; isLoadingState tells the group when a state read is under way. */
    VyrGraphicEq (juce::Array<EqSetting>& bands, std::function<bool()> isLoadingState);
    ~VyrGraphicEq() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    void parameterChanged (bool deselect, bool notifySelection) override;
    void beginBandGestures (EqSetting& band) override;
    void endBandGestures (EqSetting& band) override;

    /** Fills the whole view with fillColour. */
    virtual void fillBackground (juce::Graphics&, juce::Component&);
    /** Strokes a summed curve, 3 pixels wide, in the current colour. */
    virtual void strokeMainCurve (juce::Graphics&, juce::Path&);

    /** Repaints while a band that is on changes, is dynamic, or was switched, enabled or moved to
        other channels since the last paint; driven by the main panel's tick. */
    void timerCallback() override;

    //==============================================================================
    /** Empties the group and selects index when that band is on, else the lowest band that is on,
        else none (hiding the panel). */
    void selectEqWhenPossible (int index);
    /** Shows the panel at the band it edits, with fresh values; hides it when nothing is selected. */
    void showDisplay();
    /** Places the panel beside the handle of the band it shows (at the top left when centred) and
        its type strip below or above it. */
    void updateDisplayPosition (bool centred);
    /** The first band that is on, scanned from startIndex round to startIndex - 1, whose handle grown
        by extraRadius contains position; -1 when none does. */
    [[nodiscard]] int getSelectedFilterIndex (juce::Point<float> position, float extraRadius, int startIndex) const;
    [[nodiscard]] int getSelectedFilterIndex (const juce::MouseEvent& e, float extraRadius, int startIndex) const;
    /** Copies band source into the lowest band that is off and selects the copy; nothing when all
        are on or source is off (removed while its menu was open). */
    void duplicateBand (int source);

    //==============================================================================
    /** Pixel column of a frequency in Hz: its note number on a line from note 0 to note 146. */
    [[nodiscard]] float frequencyToX (float frequencyHz) const noexcept;
    [[nodiscard]] float xToFrequency (float x) const noexcept;
    /** Pixel row of a band's displayed gain (gain times gainScale). */
    [[nodiscard]] float gainToY (float gainDb, const EqSetting& band) const noexcept;
    /** Displayed gain at a pixel row. */
    [[nodiscard]] float yToGain (float y) const noexcept;
    /** Vertical range in dB: the view spans +range at the top to -range at the bottom. */
    [[nodiscard]] float getRange() const noexcept;

    //==============================================================================
    /** One display filter of a band, with the band's colour. */
    struct BandDisplay
    {
        std::unique_ptr<EqFilterBase> filter;
        juce::Colour colour;
    };

    static constexpr int handleRadius = 20;

    juce::String bandColours[9] { "0xFFee4035", "0xFF0392cf", "0xFFfdf498", "0xFF7bc043", "0xFFf37736",
                                  "0xFFe036f3", "0xFF6c36f3", "0xFF36f3ba", "0xFFf3f336" };
    float maxVisibleDecibelRange = 48.0f;
    float minVisibleDecibelRange = 4.0f;
    /** Mouse x over the view (-1 outside), for the frequency readout. */
    float hoverX = -1.0f;
    std::unique_ptr<VyrGraphicEqSetting> settingPanel;
    /** Told of every selection change; not owned. */
    ISelectionChangedCallback* selectionCallback = nullptr;
    MultiSelectionHandler multiSelectionHandler;
    juce::OwnedArray<BandDisplay> bandDisplays;
    juce::OwnedArray<BandDisplay> dynamicDisplays;
    juce::Colour fillColour { 0xff202020 };
    juce::Colour gridColour { 0x88ffffff };
    juce::Colour curveColour { 0xffcccccc };
    juce::Colour highlightColour { 0xffcccccc };
    int selectedBand = -1;
    float layoutScale = 20.0f;
    std::unique_ptr<juce::Image> panelShadow;
    float shadowMargin = 40.0f;
    /** The dragged band's values at the press. */
    EqSetting dragStart;
    bool draggingHandle = false;
    /** The current press started on empty space, so a drag draws the selection rectangle. */
    bool lassoFromPress = false;
    juce::Rectangle<float> lassoRect { -1.0f, -1.0f, 0.0f, 0.0f };
    /** When the last first click of a click sequence landed on this view. */
    juce::Time firstClickTime;

protected:
    /** Offers "Duplicate" for band at a screen position; the choice arrives asynchronously. */
    virtual void showBandMenu (int band, juce::Point<int> screenPosition);

    /** One horizontal grid line with its label. */
    void drawDbWithText (juce::Graphics&, float decibels);

private:
    //==============================================================================
    /** Selected band := index; the panel shows it when it is a band that is on; tells the callback. */
    void setSelectedBand (int index);
    /** Hides the panel and its type strip and switches solo off (through the solo button's action). */
    void hidePanel();
    /** Right click on empty space: the range covers the largest displayed gain plus 6 dB. */
    void fitRangeToBands();
    /** Sets up the lowest band that is off at position, its type chosen by the x position, its
        channel mode taken from modeSource when that is a band. */
    void addBandAt (juce::Point<float> position, bool withDynamics, int modeSource);
    void dragSelectedBand (const juce::MouseEvent&);
    void selectBandsInLasso();
    void renderPanelShadow();
    /** Opens band's frequency and gain gestures, and those of the other group members when band
        leads the group; returns the bands to close. */
    [[nodiscard]] std::vector<EqSetting*> openGestures (EqSetting& band);
    static void closeGestures (std::vector<EqSetting*>& opened);

    [[nodiscard]] bool isValidBand (int index) const noexcept { return juce::isPositiveAndBelow (index, bands.size()); }
    [[nodiscard]] EqSetting& band (int index) { return bands.getReference (index); }
    [[nodiscard]] const EqSetting& band (int index) const { return bands.getReference (index); }
    [[nodiscard]] int firstBandThatIsOff() const;
    [[nodiscard]] juce::Point<float> handleCentre (const EqSetting&) const noexcept;
    /** The smallest range (within the view's limits) in which the band's whole handle shows. */
    [[nodiscard]] float rangeShowingHandleOf (const EqSetting&) const noexcept;

    void paintBandCurves (juce::Graphics&, std::vector<float> (&sums)[5], bool (&contributed)[5]);
    void paintSummedCurves (juce::Graphics&, const std::vector<float> (&sums)[5], const bool (&contributed)[5]);
    void paintHandles (juce::Graphics&);
    void paintFrequencyGrid (juce::Graphics&);
    void paintReadout (juce::Graphics&);

    /** What the last paint showed of a band beyond its curve's dirty flag: a dynamic band's curve
        follows the gain the engine applies, which moves only while audio runs. */
    struct DrawnBand
    {
        bool on = false, enabled = false, dynamic = false;
        int mode = -1;
        float dynamicGainDb = 0.0f;

        static DrawnBand of (const EqSetting& b) noexcept
        {
            return { b.on, b.enabled, b.dynamicEnabled, b.mode, b.dynamicEnabled ? b.currentDynamicGainDb : 0.0f };
        }

        bool operator== (const DrawnBand& o) const noexcept
        {
            return on == o.on && enabled == o.enabled && dynamic == o.dynamic && mode == o.mode && dynamicGainDb == o.dynamicGainDb;
        }
    };

    juce::Array<EqSetting>& bands;
    std::vector<DrawnBand> drawnBands;
    /** Each band curve's dB at each pixel column (not below -120) as last drawn. */
    std::vector<std::vector<float>> drawnResponses;
    /** Bands whose gestures the current press opened, closed at the release whatever the selection
        has become meanwhile. */
    std::vector<EqSetting*> gestureBands;
    /** Bands whose gestures the panel's typed entry opened. */
    std::vector<EqSetting*> typedGestureBands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrGraphicEq)
};
