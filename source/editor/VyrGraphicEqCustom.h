#pragma once

#include "VyrGraphicEq.h"
#include "engine/dsp/EqFilterAdvanced.h"

class VyrCore;

/** The response-curve editor as the main panel shows it: transparent, over the spectrum view, and
    laid out by its owner. Edits the processor's live band records. Message thread only.
*/
class VyrGraphicEqCustom : public VyrGraphicEq<EqFilterAdvanced>
{
public:
    /** processor must outlive the view. */
    explicit VyrGraphicEqCustom (VyrCore& processor);

    void resized() override {}
    void fillBackground (juce::Graphics&, juce::Component&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrGraphicEqCustom)
};
