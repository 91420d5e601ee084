#pragma once

#include "FilterComponent.h"

/** The chips of one filter view, wrapped into rows as wide as the view (a flow layout). */
class VyrFilterViewList : public juce::Component
{
public:
    /** listener receives every chip's change messages. */
    VyrFilterViewList (juce::ChangeListener& listener, float scaling);
    ~VyrFilterViewList() override;

    /** Replaces all chips; a chip whose filter string was present before keeps its selection.
        Display texts of 29 characters or more are shortened to "..." and their last 28. */
    void initializeAllComponents (const juce::StringArray& filterStrings, const juce::StringArray& displayTexts);

    /** The filter strings of the selected chips in chip order; lays the chips out again. */
    juce::StringArray getFilterStrings();

    /** Places the chips in rows no wider than availableWidth and sizes the list to hold them. */
    void showComponents();

    /** Takes a zoom for every chip and lays them out again. */
    void setScaling (float scale);

    void resized() override { showComponents(); }

    juce::ChangeListener& changeListener;
    juce::OwnedArray<FilterComponent> chips;
    float scaling;
    int availableWidth = 100;

private:
    void detachChips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrFilterViewList)
};
