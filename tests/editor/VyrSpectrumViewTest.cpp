#include "editor/VyrSpectrumView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
void setBins (SpectrumBin* bins, int count, double magnitude)
{
    for (int k = 0; k < count; ++k)
        bins[k].magnitude = magnitude;
}

int drawnColumns (const std::vector<float>& columns)
{
    return (int) std::count_if (columns.begin(), columns.end(), [] (float v) { return v >= 0.0f; });
}
} // namespace

//==============================================================================
TEST (VyrSpectrumViewTest, ColumnsFollowTheNoteAxis)
{
    // Notes 0..146 across the width: A440 is note 69, an octave is 12 notes.
    const struct { double frequency; float width; int column; } cases[] = {
        { 0.0, 1460.0f, 0 },
        { -5.0, 1460.0f, 0 },
        { 1.0, 1460.0f, 0 },         // below note 0: limited to the left edge
        { 440.0, 1460.0f, 690 },     // note 69
        { 880.0, 1460.0f, 810 },     // note 81
        { 220.0, 1460.0f, 570 },
        { 100000.0, 1460.0f, 1460 }, // above note 146: limited to the width
        { 440.0, 146.0f, 69 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        EXPECT_NEAR (VyrSpectrumView::columnOf (c.frequency, c.width), c.column, 1);
    }
}

TEST (VyrSpectrumViewTest, LevelsRiseASixthOfTheWayPerStepOverA90DbRange)
{
    const struct { double magnitude; double target; } targets[] = {
        { 1.0, 1.0 }, { 0.1, 1.0 - 20.0 / 90.0 }, { 1.0e-5, 0.0 }, { 1.0e-9, 0.0 }, { 0.0, 0.0 },
    };

    for (const auto& c : targets)
    {
        SCOPED_TRACE (c.magnitude);
        EXPECT_NEAR (VyrSpectrumView::targetLevel (c.magnitude), c.target, 1.0e-12);
    }

    double level = 0.0;
    const double expected[] = { 1.0 / 6.0, 11.0 / 36.0, 91.0 / 216.0 };

    for (const auto e : expected)
    {
        level = VyrSpectrumView::smoothedLevel (level, 1.0);
        EXPECT_NEAR (level, e, 1.0e-12);
    }
}

class SpectrumPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        analyzers.setSampleRate (48000.0f);
        deliverClearRequest();
    }

    /** The audio thread carries clear requests out before it feeds a sample. */
    void deliverClearRequest() { analyzers.getAnalyzer().pushSamples (0.0, 0.0, 0.0, 0.0); }

    void paint (VyrSpectrumView& view)
    {
        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
    }

    AnalyzerSet analyzers;
};

TEST_F (SpectrumPaint, FillsColumnsAndLiftsTheRightHalf)
{
    VyrSpectrumView view (analyzers);
    view.setSize (1000, 400);
    setBins (analyzers.getAnalyzer().getInputBins(), analyzers.getAnalyzer().getBinCount(), 1.0);
    setBins (analyzers.getAnalyzer().getOutputBins(), analyzers.getAnalyzer().getBinCount(), 0.1);

    paint (view);

    const auto& in = view.getInputColumns();
    const auto& out = view.getOutputColumns();
    ASSERT_EQ (in.size(), 1000u);
    EXPECT_GT (drawnColumns (in), 500);

    for (size_t j = 0; j < in.size(); ++j)
        if (in[j] >= 0.0f)
        {
            SCOPED_TRACE (j);
            EXPECT_NEAR (in[j], 1.0f / 6.0f, 1.0e-6f);
            EXPECT_NEAR (out[j], (1.0f - 20.0f / 90.0f) / 6.0f, 1.0e-6f);
        }
}

TEST_F (SpectrumPaint, AViewWiderThanTheOldFixedArraysStaysInsideItsColumns)
{
    // Zoomed far out, the panel can be wider than 16384 logical pixels.
    VyrSpectrumView view (analyzers);
    view.setSize (40000, 200);
    setBins (analyzers.getAnalyzer().getInputBins(), analyzers.getAnalyzer().getBinCount(), 0.5);

    paint (view);

    EXPECT_EQ (view.getInputColumns().size(), 40000u);
    EXPECT_GT (drawnColumns (view.getInputColumns()), 0);
}

TEST_F (SpectrumPaint, ResizingClearsTheTracesAndAsksTheAnalyserToForget)
{
    VyrSpectrumView view (analyzers);
    view.setSize (800, 300);
    auto* bins = analyzers.getAnalyzer().getInputBins();
    setBins (bins, analyzers.getAnalyzer().getBinCount(), 1.0);
    paint (view);
    ASSERT_GT (drawnColumns (view.getInputColumns()), 0);

    view.setSize (900, 300);

    EXPECT_EQ (drawnColumns (view.getInputColumns()), 0);
    EXPECT_DOUBLE_EQ (bins[100].magnitude.load(), 1.0); // only a request so far
    deliverClearRequest();
    EXPECT_DOUBLE_EQ (bins[100].magnitude.load(), 0.0);
}

TEST_F (SpectrumPaint, SwitchedOffOrTooNarrowItPaintsOnlyAnOpaqueBackground)
{
    const struct { int width; bool draw; } cases[] = { { 800, false }, { 4, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        VyrSpectrumView view (analyzers);
        view.setSize (c.width, 100);
        view.drawSpectrum = c.draw;
        view.backgroundColour = juce::Colour (0x00336699); // a theme colour with alpha 0
        view.traceColour = juce::Colours::white;
        setBins (analyzers.getAnalyzer().getInputBins(), analyzers.getAnalyzer().getBinCount(), 1.0);

        const auto image = view.createComponentSnapshot (view.getLocalBounds());

        EXPECT_TRUE (view.isOpaque());
        EXPECT_EQ (image.getPixelAt (c.width / 2, 99).getARGB(), 0xff336699u);
    }
}

TEST_F (SpectrumPaint, ClearingWhileTheAudioThreadFeedsTheAnalyser)
{
    // The view's clear is a request: run under a thread sanitizer, any write from the message
    // thread into the analyser's buffers shows up as a race.
    VyrSpectrumView view (analyzers);
    view.setSize (600, 200);
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        std::vector<float> block (256, 0.25f);
        FFTAnalyzerKiss::BlockInput input { block.data(), block.data(), nullptr, nullptr, block.data(), block.data() };

        while (! stop)
            analyzers.getAnalyzer().pushBlock (input, (int) block.size(), true);
    });

    for (int i = 0; i < 200; ++i)
    {
        view.setSize (600 + (i % 2), 200);
        paint (view);
    }

    stop = true;
    audio.join();
    SUCCEED();
}

TEST_F (SpectrumPaint, WithoutNewFramesItAsksForNoPaintOnceTheTracesHaveSettled)
{
    // An open editor without audio: nothing reaches the analyser, so once the smoothing has caught
    // up with the last frame every further paint would draw the same picture.
    VyrSpectrumView view (analyzers);
    view.setSize (800, 300);
    auto& analyzer = analyzers.getAnalyzer();
    std::vector<float> block ((size_t) analyzer.getHopSize(), 0.25f);
    const FFTAnalyzerKiss::BlockInput input { block.data(), block.data(), nullptr, nullptr, block.data(), block.data() };
    analyzer.pushBlock (input, (int) block.size(), true);
    ASSERT_TRUE (view.hasSomethingNewToShow());

    int paints = 0;
    while (view.hasSomethingNewToShow() && paints < 1000)
    {
        paint (view);
        ++paints;
    }
    EXPECT_GT (paints, 10) << "the traces glide toward a new frame over several paints";
    EXPECT_LT (paints, 200) << "and settle within seconds of 20 ms ticks";

    // A frame equal to the last (steady noise would differ; silence after silence does not) is no news.
    std::fill (block.begin(), block.end(), 0.0f);
    for (int i = 0; i < 4; ++i)
        analyzer.pushBlock (input, (int) block.size(), true);
    while (view.hasSomethingNewToShow() && paints < 2000)
    {
        paint (view);
        ++paints;
    }
    const auto settled = analyzer.getFrameCount();
    analyzer.pushBlock (input, (int) block.size(), true);
    EXPECT_EQ (analyzer.getFrameCount(), settled);
    EXPECT_FALSE (view.hasSomethingNewToShow());

    // A frame that differs is news again.
    std::fill (block.begin(), block.end(), 0.5f);
    for (int i = 0; i < 2; ++i)
        analyzer.pushBlock (input, (int) block.size(), true);
    EXPECT_TRUE (view.hasSomethingNewToShow());
}
