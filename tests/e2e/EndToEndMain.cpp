#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorScreenshot.h"
#include "ScopedTemporaryHome.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Tests that open editors on a display: an X error must not end the whole run.
    vyrhost::installJuceXErrorHandlers();
    const ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
