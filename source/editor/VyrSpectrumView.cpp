#include "VyrSpectrumView.h"

#include "engine/dsp/EqCalculationUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int tickMs = 20;
constexpr float cornerRadius = 40.0f;
constexpr juce::uint8 traceAlpha = 0x1a;
/** Smallest width with anything to draw. */
constexpr int minimumDrawnWidth = 5;
/** Bins from binCount - 4 on end a column run each. */
constexpr int runTailBins = 5;
/** A smoothing step that moves no trace by more than this many pixels leaves the picture as it is. */
constexpr double invisibleStepPixels = 0.05;
} // namespace

VyrSpectrumView::VyrSpectrumView (AnalyzerSet& analyzerSet)
    : analyzers (analyzerSet),
      outputBins (analyzerSet.getAnalyzer().getOutputBins()),
      inputBins (analyzerSet.getAnalyzer().getInputBins())
{
    setOpaque (true);
    clear();
    startTimer (tickMs);
}

VyrSpectrumView::~VyrSpectrumView()
{
    stopTimer();
}

//==============================================================================
int VyrSpectrumView::columnOf (double frequency, float width) noexcept
{
    if (frequency <= 0.0)
        return 0;

    // The curve view's axis: MIDI note 0..146 across the width (0.0022727272 = 1/440, 1/146).
    const auto note = (double) (12.0f * fastLog2 ((float) (frequency * 0.0022727272)) + 69.0f);
    const auto x = (float) (note * 0.00684931506849315) * width;
    return (int) std::floor (juce::jlimit (0.0f, width, x));
}

double VyrSpectrumView::targetLevel (double magnitude) noexcept
{
    return 1.0 + std::max (20.0 * std::log10 (magnitude), -90.0) / 90.0;
}

float VyrSpectrumView::liftedLevel (const std::vector<float>& columns, int column, int width) noexcept
{
    auto level = columns[(size_t) column];

    if (column <= width / 2)
        return level;

    static constexpr float weights[] = { 0.4f, 0.5f, 0.7f, 0.9f, 0.9f, 0.7f, 0.5f, 0.4f };
    static constexpr int offsets[] = { -4, -3, -2, -1, 1, 2, 3, 4 };

    for (size_t i = 0; i < std::size (weights); ++i)
    {
        const auto neighbour = column + offsets[i];

        if (neighbour >= 0 && neighbour < (int) columns.size())
            level = std::max (level, weights[i] * columns[(size_t) neighbour]);
    }

    return level;
}

//==============================================================================
void VyrSpectrumView::clear()
{
    // A request: the audio thread forgets its history before it feeds the next sample.
    analyzers.getAnalyzer().clear();
    const auto width = (size_t) std::max (0, getWidth());
    inputColumns.assign (width, -1.0f);
    outputColumns.assign (width, -1.0f);
    settled = false;
}

void VyrSpectrumView::collectColumns (int width, int height)
{
    paintedFrame = analyzers.getAnalyzer().getFrameCount(); // before the bins: a later frame repaints again
    const auto lastBin = analyzers.getAnalyzer().getBinCount() - 2; // each bin reads the next one's frequency
    const auto lastRunBin = lastBin + 1 - runTailBins;
    const auto widthF = (float) width;
    int column = 0;
    double inputMax = 0.0, outputMax = 0.0;
    double largestStep = 0.0;

    for (int k = 0; k <= lastBin; ++k)
    {
        auto& in = inputBins[k];
        auto& out = outputBins[k];
        const auto previousIn = in.displayLevel, previousOut = out.displayLevel;
        in.displayLevel = smoothedLevel (in.displayLevel, targetLevel (in.magnitude.load (std::memory_order_relaxed)));
        out.displayLevel = smoothedLevel (out.displayLevel, targetLevel (out.magnitude.load (std::memory_order_relaxed)));
        largestStep = std::max ({ largestStep, std::abs (in.displayLevel - previousIn), std::abs (out.displayLevel - previousOut) });

        const auto next = columnOf (inputBins[k + 1].frequency.load (std::memory_order_relaxed), widthF);
        inputMax = std::max (inputMax, in.displayLevel);
        outputMax = std::max (outputMax, out.displayLevel);

        if (next == column && k <= lastRunBin)
            continue;

        if (column + 1 >= width)
            break;

        inputColumns[(size_t) column] = (float) inputMax;
        outputColumns[(size_t) column] = (float) outputMax;
        column = next;
        inputMax = outputMax = 0.0;
    }

    settled = largestStep * height < invisibleStepPixels;
}

void VyrSpectrumView::paint (juce::Graphics& g)
{
    // Opaque whatever the theme's alpha: the panel does not paint behind an opaque child.
    g.fillAll (backgroundColour.withAlpha (1.0f));

    // The columns follow the width set in resized(); never index past them.
    const auto width = std::min (getWidth(), (int) inputColumns.size());

    if (! drawSpectrum || width < minimumDrawnWidth)
    {
        settled = true; // the background alone: the same picture until the size or the theme changes
        return;
    }

    collectColumns (width, getHeight());

    const auto height = (float) getHeight();
    const auto floor = height + 1.0f;
    juce::Path input, output;
    input.startNewSubPath (0.0f, floor);
    output.startNewSubPath (0.0f, floor);
    int lastDrawn = 0;

    for (int j = 0; j < width - 4; ++j)
    {
        if (inputColumns[(size_t) j] < 0.0f)
            continue;

        input.lineTo ((float) j, floor - liftedLevel (inputColumns, j, width) * height);
        output.lineTo ((float) j, floor - liftedLevel (outputColumns, j, width) * height);
        lastDrawn = j;
    }

    input.lineTo ((float) lastDrawn, floor);
    output.lineTo ((float) lastDrawn, floor);

    const auto roundedOutput = output.createPathWithRoundedCorners (cornerRadius);
    const auto roundedInput = input.createPathWithRoundedCorners (cornerRadius);
    g.setColour (traceColour.withAlpha (traceAlpha));
    g.fillPath (roundedOutput);
    g.fillPath (roundedInput);
}

void VyrSpectrumView::resized()
{
    clear();
}

void VyrSpectrumView::timerCallback()
{
    if (isShowing())
        refresh();
}

void VyrSpectrumView::refresh()
{
    if (const auto rate = analyzers.getSampleRate(); lastSampleRate != rate)
    {
        lastSampleRate = rate;
        clear();
    }

    // Switched off it shows only its background, which changes only with the theme.
    if (drawSpectrum && hasSomethingNewToShow())
        repaint();
}

bool VyrSpectrumView::hasSomethingNewToShow() const noexcept
{
    return ! settled || analyzers.getAnalyzer().getFrameCount() != paintedFrame;
}
