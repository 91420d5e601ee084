/*
 * Shows the chip list in a viewport that scrolls vertically only. The view owns the list and the
 * viewport only shows it, so the destructor detaches the list before it is destroyed. resized
 * passes the view's width to the list for wrapping.
 */
#include "VyrFilterView.h"

VyrFilterView::VyrFilterView (juce::ChangeListener& listener, float scaling)
    : filterList (std::make_unique<VyrFilterViewList> (listener, scaling))
{
    addAndMakeVisible (*filterList);
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (filterList.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    setScaling (scaling);
}

VyrFilterView::~VyrFilterView()
{
    viewport.setViewedComponent (nullptr, false);
}

void VyrFilterView::setScaling (float scaling)
{
    viewport.setScrollBarThickness ((int) (20.0f * scaling));
    filterList->setScaling (scaling);
}

void VyrFilterView::resized()
{
    viewport.setBounds (getLocalBounds());
    viewport.setViewPosition (0, 0);
    filterList->setTopLeftPosition (0, 0);
    filterList->availableWidth = getWidth();
}
