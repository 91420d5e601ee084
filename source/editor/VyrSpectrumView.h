#pragma once

#include "engine/dsp/AnalyzerSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** The live spectrum behind the response curve: the signal before the equalizer and after it, as two
    translucent filled traces on the curve view's logarithmic note axis.

    The analyser's bins are smoothed at paint time and reduced to one level per pixel column; the
    right half is lifted by its neighbours so that the sparse high-frequency columns read as a
    surface. Clearing only asks the analyser to forget (the audio thread carries it out); the
    column levels belong to the view. Opaque. Message thread only.
*/
class VyrSpectrumView : public juce::Component,
                        public juce::Timer
{
public:
    /** analyzers: the engine's analyser holder; it must outlive the view. */
    explicit VyrSpectrumView (AnalyzerSet& analyzers);
    ~VyrSpectrumView() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    /** Clears: the traces rebuild at the new width. */
    void resized() override;
    /** refresh(), unless the view is hidden. */
    void timerCallback() override;
    /** Clears on a rate change; repaints while there is something new to show (a frame the
        analyser delivered since the last paint, or traces still gliding toward it). Called by the
        main panel's tick, which has already found the editor showing. */
    void refresh();

    //==============================================================================
    /** Pixel column (floor) of a frequency on a view width wide, 0 .. width. */
    [[nodiscard]] static int columnOf (double frequency, float width) noexcept;
    /** A bin magnitude as a 0..1 level over a 90 dB range; 0 for silence. */
    [[nodiscard]] static double targetLevel (double magnitude) noexcept;
    /** One smoothing step: a sixth of the way from the previous display level to the target. */
    [[nodiscard]] static double smoothedLevel (double previous, double target) noexcept { return (5.0 * previous + target) / 6.0; }

    /** Whether a paint would show something new: the analyser delivered a frame since the last
        paint, or the traces still glide visibly toward it. */
    [[nodiscard]] bool hasSomethingNewToShow() const noexcept;

    /** Per column, the largest smoothed level of its bins; -1 where no bin ended a run. */
    [[nodiscard]] const std::vector<float>& getInputColumns() const noexcept { return inputColumns; }
    [[nodiscard]] const std::vector<float>& getOutputColumns() const noexcept { return outputColumns; }

    //==============================================================================
    /** The traces are drawn; the main panel keeps it equal to the "FFT" button. */
    bool drawSpectrum = true;
    /** Fill behind the traces (painted fully opaque). */
    juce::Colour backgroundColour = juce::Colours::black;
    /** Colour of both traces; its alpha is replaced when drawing. */
    juce::Colour traceColour = juce::Colours::blue;

private:
    void clear();
    /** Smooths the bins and stores each run's maxima in the columns of a view width wide; notes
        whether the traces, height pixels tall, still move visibly. */
    void collectColumns (int width, int height);
    /** A column's level, lifted by its weighted neighbours right of the middle. */
    [[nodiscard]] static float liftedLevel (const std::vector<float>& columns, int column, int width) noexcept;

    AnalyzerSet& analyzers;
    SpectrumBin* outputBins;
    SpectrumBin* inputBins;
    // Sized to the view's width, which zoom can make as wide as the user likes.
    std::vector<float> inputColumns;
    std::vector<float> outputColumns;
    float lastSampleRate = -1.0f;
    // Without audio nothing reaches the analyser: once the traces have settled on its last frame,
    // a repaint would draw the same picture.
    std::uint32_t paintedFrame = 0; ///< the analyser's frame count at the last collection
    bool settled = false;           ///< the last collection moved no trace by a visible amount

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrSpectrumView)
};
