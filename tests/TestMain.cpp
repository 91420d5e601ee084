/*
 * Runs every test with HOME pointed at a temporary folder and the framework initialised.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ScopedTemporaryHome.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Declared before the initialiser, so HOME is restored only after the framework shuts down.
    const ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
