#pragma once

#include "VyrFilterViewList.h"

/** A vertically scrolling view of one block of filter chips (soundbanks or tags). */
class VyrFilterView : public juce::Component
{
public:
    /** listener receives every chip's change messages (the browser). */
    VyrFilterView (juce::ChangeListener& listener, float scaling);
    ~VyrFilterView() override;

    /** Takes a zoom for the scroll bar and the chips, and lays the chips out again. */
    void setScaling (float scaling);

    /** The viewport fills the view; the chips wrap at its width and the view scrolls to the top. */
    void resized() override;

    juce::Viewport viewport;
    std::unique_ptr<VyrFilterViewList> filterList;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrFilterView)
};
