/*
 * Keeps one filter block's chips in an owned array and lays them out in wrapped rows.
 * initializeAllComponents rebuilds the array, carrying each selection over by filter string, then
 * calls getFilterStrings. getFilterStrings collects the selected strings and then, through
 * detachChips and showComponents, removes every chip and adds it again as a child with the change
 * listener registered once. showComponents finally sizes the list to the rows it used.
 */
#include "VyrFilterViewList.h"

#include <map>

VyrFilterViewList::VyrFilterViewList (juce::ChangeListener& listener, float scale)
    : changeListener (listener), scaling (scale)
{
}

VyrFilterViewList::~VyrFilterViewList()
{
    detachChips();

    while (! chips.isEmpty())
        chips.removeLast();
}

void VyrFilterViewList::detachChips()
{
    for (auto* chip : chips)
    {
        chip->removeChangeListener (&changeListener);
        removeChildComponent (chip);
    }
}

void VyrFilterViewList::initializeAllComponents (const juce::StringArray& filterStrings, const juce::StringArray& displayTexts)
{
    // Selections are saved by filter string before the old chips are destroyed.
    std::map<juce::String, bool> remembered;

    for (auto* chip : chips)
        remembered[chip->filterString] = chip->selected;

    detachChips();
    chips.clear();

    for (int i = 0; i < filterStrings.size(); ++i)
    {
        auto text = displayTexts[i];

        // Example: a 30-character text becomes "..." followed by its last 28 characters, trimmed,
        // so at most 31 characters are shown.
        if (text.length() >= 29)
            text = "..." + text.getLastCharacters (28).trim();

        auto* chip = chips.add (std::make_unique<FilterComponent> (filterStrings[i], text, scaling));

        if (const auto found = remembered.find (filterStrings[i]); found != remembered.end())
            chip->selected = found->second;
    }

    // Called for its layout; the selection it returns is not needed here.
    getFilterStrings();
}

juce::StringArray VyrFilterViewList::getFilterStrings()
{
    juce::StringArray selected;

    for (auto* chip : chips)
        if (chip->selected)
            selected.add (chip->filterString);

    detachChips();
    showComponents();
    return selected;
}

void VyrFilterViewList::showComponents()
{
    const auto s = scaling;
    // The gap is at least one pixel at any zoom. pitch is the row height plus the gap: 34 at scale
    // 1.
    const auto gap = std::max ((int) (2.0f * s), 1);
    const auto pitch = (int) ((float) gap + 32.0f * s);
    int x = 0, y = 0;

    for (auto* chip : chips)
    {
        // A chip moves to a new row when it would pass availableWidth once 20 scaled units are
        // kept free, the scroll bar thickness VyrFilterView sets.
        if (20.0f * s + (float) x + (float) chip->getWidth() > (float) availableWidth)
        {
            x = 0;
            y += pitch;
        }

        chip->setTopLeftPosition (x, y);
        chip->removeChangeListener (&changeListener); // registered once, however often this runs
        chip->addChangeListener (&changeListener);
        addAndMakeVisible (chip);
        x += gap + chip->getWidth();
    }

    // A size change re-enters here through resized() and finds the bounds already right.
    setBounds (getX(), getY(), availableWidth, y + pitch);
}

void VyrFilterViewList::setScaling (float scale)
{
    scaling = scale;

    for (auto* chip : chips)
        chip->setScaling (scale);

    showComponents();
}
