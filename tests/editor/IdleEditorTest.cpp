#include "../PendingMessages.h"
#include "../ScopedTemporaryHome.h"
#include "EditorFixture.h"
#include "ScreenHand.h"
#include "core/VyrCore.h"
#include "editor/VyrSubComponent.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>

// Windows on a real display: these run under a virtual X display (see tests/e2e), and skip
// without one.
namespace
{
/** How often the calling thread has slept and been woken so far. */
long wakeUpsOfThisThread()
{
    std::ifstream status ("/proc/thread-self/status");
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (key.size()));

    return -1;
}

/** Handles messages for ms, sleeping while there are none, as a host's event loop does. */
void handleMessagesFor (int ms)
{
    bool done = false;
    juce::Timer::callAfterDelay (ms, [&done] { done = true; });

    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Handles messages until done() holds, for at most maxMs (a loaded machine runs timers late);
    returns done(). */
template <typename Done>
bool handleMessagesUntil (Done&& done, int maxMs)
{
    constexpr int slice = 10;
    for (int waited = 0; ! done() && waited < maxMs; waited += slice)
        handleMessagesFor (slice);
    return done();
}

using editor_test::displayAvailable;

class PaintCounter final : public juce::Component
{
public:
    PaintCounter() { setOpaque (true); }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::black);
    }

    int paints = 0;
};
} // namespace

TEST (IdleEditor, AWindowWithNothingToPaintLetsTheLoopSleepAndARepaintIsPaintedPromptly)
{
    if (! displayAvailable())
        GTEST_SKIP() << "no display";

    PaintCounter window;
    window.setSize (300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    handleMessagesFor (500);
    ASSERT_GT (window.paints, 0) << "mapped and painted";

    // The framework woke every window at the display rate (100 times a second under Xvfb), with
    // or without anything to paint. An idle loop still wakes now and then (the timer that ends the
    // wait, events other clients of a shared display cause): half the display rate separates them.
    const auto paints = window.paints;
    const auto before = wakeUpsOfThisThread();
    handleMessagesFor (1000);
    EXPECT_LT (wakeUpsOfThisThread() - before, 50);
    EXPECT_EQ (window.paints, paints);

    // A change is painted at the next display frame, without anything else waking the loop.
    window.repaint();
    EXPECT_TRUE (handleMessagesUntil ([&] { return window.paints > paints; }, 1000));
}

TEST (IdleEditor, TheTickKeepsItsFastPaceWhileAudioBlocksArriveAndSlowsOnceTheyStop)
{
    if (! displayAvailable())
        GTEST_SKIP() << "no display";

    ScopedTemporaryHome home;
    VyrCore processor;
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& panel = editor_test::childOf<VyrSubComponent> (*editor, "VyrSubComponent");

    const auto tickIs = [&panel] (int ms) { return [&panel, ms] { return panel.getTimerInterval() == ms; }; };

    // Opened without audio: the spectrum settles, then the tick slows down.
    EXPECT_TRUE (handleMessagesUntil (tickIs (VyrSubComponent::idleTickMs), 5000));
    EXPECT_TRUE (processor.engine->editorShowing.load());

    // The host starts processing: at its next (idle) tick the editor follows at the fast pace.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto process = [&] {
        block.clear();
        processor.processBlock (block, midi);
    };
    process();
    EXPECT_TRUE (handleMessagesUntil (tickIs (VyrSubComponent::tickMs), 1000));

    for (int i = 0; i < 40; ++i)
    {
        process();
        handleMessagesFor (VyrSubComponent::tickMs);
    }
    EXPECT_EQ (panel.getTimerInterval(), VyrSubComponent::tickMs) << "silence still counts as audio running";

    EXPECT_TRUE (handleMessagesUntil (tickIs (VyrSubComponent::idleTickMs), 5000));

    editor.reset();
    deliverPendingMessages();
    EXPECT_FALSE (processor.engine->editorShowing.load());
}
