#pragma once

#include "VyrPropertiesBase.h"

/** The processor's user settings: the shared settings plus the editor-size keys. */
class VyrProperties : public VyrPropertiesBase
{
public:
    VyrProperties() = default;
    ~VyrProperties() override = default;

    /** Editor width / 1600 and editor height / 844, limited to 0.1 .. 6 by the editor. */
    const juce::String scaleWidthKey { "scaleWidth" };
    const juce::String scaleHeightKey { "scaleHeight" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrProperties)
};
