/*
 * Implements the hidden type strip: eight equal cells, each painted with a filter-type icon.
 * mouseMove records the pointer's x so paint can highlight the cell beneath it. mouseDown turns
 * that last recorded x into the value through cellAt, hides the strip and calls onTypePicked.
 * Showing the strip makes it take the keyboard focus, so Escape, the only key it handles, can hide
 * it again.
 */
#include "FilterTypeSlider.h"

#include "FilterTypeComboBoxItem.h"

#include <cmath>

FilterTypeSlider::FilterTypeSlider()
    : juce::Slider (juce::Slider::RotaryHorizontalDrag, juce::Slider::NoTextBox)
{
    // The range 0 to 7 in steps of 1 matches the eight cells and types.
    setRange (0.0, 7.0, 1.0);
    setSliderSnapsToMousePosition (true);
    // Focused only while shown, and only by itself: a click must not move the focus here.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

//==============================================================================
int FilterTypeSlider::cellAt (int x, int width, int cells) noexcept
{
    // A zero-width strip has no cells, and -1 then ends up as type 0 through the range.
    if (width <= 0)
        return -1;

    // With width 336 and 8 cells, x = 100 gives floor(800 / 336) = floor(2.38) = 2. x = -1 gives
    // -1 for any width of at least 8.
    return (int) std::floor ((float) x * (float) cells / (float) width);
}

juce::Rectangle<float> FilterTypeSlider::iconArea (int cell, float w, float h, int cells) noexcept
{
    const auto cellWidth = w / (float) cells;
    // The margin grows with the smaller side. In a 336 x 42 strip the margin is 8.2 and the cell
    // width 42, so the icon box is 42 - 8 - 8.4 = 25.6 square, centred in its cell.
    const auto margin = 0.1f * juce::jmin (w, h) + 4.0f;
    return { (float) cell * cellWidth + margin, margin,
             juce::jmax (0.0f, cellWidth - 8.0f - 0.2f * juce::jmin (w, h)),
             juce::jmax (0.0f, h - 8.0f - 0.2f * juce::jmin (w, h)) };
}

void FilterTypeSlider::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);
    // Kept for mouseDown, which picks the last hovered cell rather than reading the press
    // position.
    hoverX = e.x;
    repaint();
}

void FilterTypeSlider::mouseExit (const juce::MouseEvent& e)
{
    // Clears the highlight. A press with no move since then gives cellAt an x of -1.
    hoverX = -1;
    juce::Slider::mouseExit (e);
}

void FilterTypeSlider::mouseDown (const juce::MouseEvent& e)
{
    // The last hovered cell, which is the one highlighted; the range limits an unhovered press to type 0.
    setValue (cellAt (hoverX, getWidth(), numCells), juce::sendNotificationAsync);
    juce::Slider::mouseDown (e);
    // The strip is hidden before the callback, so onTypePicked already sees it closed.
    setVisible (false);

    if (onTypePicked)
        onTypePicked();
}

void FilterTypeSlider::paint (juce::Graphics& g)
{
    if (numCells < 1)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cellWidth = w / (float) numCells;
    // The same arithmetic as cellAt, done with the float cell width.
    const auto hovered = hoverX == -1 ? -1 : (int) std::floor ((float) hoverX / cellWidth);
    const auto text = findColour (juce::PopupMenu::textColourId);
    // The hovered cell blends the highlighted background 20% towards the text colour. The other
    // cells use the plain background, brightened and at alpha 0xcc.
    const auto highlighted = findColour (juce::PopupMenu::highlightedBackgroundColourId).interpolatedWith (text, 0.2f);
    const auto plain = findColour (juce::PopupMenu::backgroundColourId).brighter (0.1f).withAlpha ((juce::uint8) 0xcc);

    for (int cell = 0; cell < numCells; ++cell)
    {
        g.setColour (cell == hovered ? highlighted : plain);
        g.fillRect ((float) cell * cellWidth, 0.0f, juce::jmax (0.0f, cellWidth), juce::jmax (0.0f, h));
        // The cell index is the type, so cell 3 shows type 3's icon.
        FilterTypeComboBoxItem::paintType (g, static_cast<EqSetting::Type> (cell), iconArea (cell, w, h, numCells), text);
    }
}

void FilterTypeSlider::visibilityChanged()
{
    // Hidden, the framework gives the focus away; shown on screen, the strip takes it for Escape.
    if (isShowing())
        grabKeyboardFocus();
}

bool FilterTypeSlider::keyPressed (const juce::KeyPress& key)
{
    // Returning false for every other key lets the host receive it.
    if (key != juce::KeyPress::escapeKey)
        return false;

    setVisible (false);
    return true;
}
