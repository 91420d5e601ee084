#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A strip of the eight filter-type icons, normally hidden. A press picks the type of the cell last
    hovered, hides the strip and runs onTypePicked; the value then holds the picked type (0 to 7).
    While shown it holds the keyboard focus for one key: Escape hides it without a change. Every
    other key passes on to the host.
    Colours: the strip's own PopupMenu background, highlighted background and text colour ids.
    Message thread only.
*/
class FilterTypeSlider : public juce::Slider
{
public:
    FilterTypeSlider();

    /** Runs after each pick, with getValue() already the picked type. Must be set before the strip shows. */
    std::function<void()> onTypePicked;

    /** The cell under x in a strip of the given width; -1 (outside) for x = -1. */
    [[nodiscard]] static int cellAt (int x, int width, int cells) noexcept;
    /** The icon rectangle of cell in a w x h strip of the given number of cells. */
    [[nodiscard]] static juce::Rectangle<float> iconArea (int cell, float w, float h, int cells) noexcept;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    const int numCells = 8;
    int hoverX = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTypeSlider)
};
