/*
 * Builds the band strip's controls and wires the arrows and the remove button to the curve view's
 * selection and the engine's band settings. The arrows step through the bands that are on,
 * wrapping round; remove turns the selected band off and passes -1 to the view's
 * selectEqWhenPossible. Dragging moves the strip sideways, clamped to the view, and stores its x
 * in the processor's mainPosX. paint draws the translucent box, the band-coloured end stripes, the
 * framed button groups and a shadow clipped to outside the box.
 */
#include "TopMainComponent.h"

#include "core/VyrCore.h"
#include "engine/dsp/EqFilterAdvanced.h"

namespace
{
constexpr int bandCount = 16;
constexpr int boxInset = 15;
/** Where the pointer turns into the sideways-drag cursor: the box's ends. */
constexpr int dragHandleWidth = 40;

/** The first band that is on, stepping from selected by step with wrapping; selected (wrapped) when
    no other band is on. */
int firstBandOnFrom (int selected, int step, const std::function<bool (int)>& isOn)
{
    int band = selected;

    for (int j = 1; j <= bandCount; ++j)
    {
        // The double modulo keeps negative steps in range: with selected 0, step -1 and j 1, ((-1
        // % 16) + 16) % 16 gives 15.
        band = ((selected + step * j) % bandCount + bandCount) % bandCount;

        if (isOn (band))
            return band;
    }

    // After 16 steps the search has come back round to selected itself, which is returned whether
    // it is on or not.
    return band;
}
} // namespace

TopMainComponent::TopMainComponent (VyrCore& core, VyrGraphicEq<EqFilterAdvanced>& view)
    : processor (core), curveView (view)
{
    enabledButton = std::make_unique<EqButton> (EqButton::power, false);
    enabledButton->setClickingTogglesState (true);
    enabledButton->iconMargin = 10.0f;
    enabledButton->setWantsKeyboardFocus (false);
    enabledButton->setComponentID ("bandEnabled");
    addAndMakeVisible (*enabledButton);

    removeButton = std::make_unique<EqButton> (EqButton::cross, true);
    removeButton->iconMargin = 10.0f;
    removeButton->ignoresRepeatedClicks = true; // the next band's strip takes the removed one's place
    removeButton->setComponentID ("bandRemove");
    removeButton->onClick = [this] { if (removeButton->getToggleState()) removeSelectedBand(); };
    addAndMakeVisible (*removeButton);

    modeComboBox = std::make_unique<VyrComboBoxComponent>();
    modeComboBox->addItemList ({ "STEREO", "LEFT", "RIGHT", "MID", "SIDE" }, 1);
    // Transparent text and outline colours hide the combo box's own item text and border.
    modeComboBox->setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    modeComboBox->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    modeComboBox->setWantsKeyboardFocus (false);
    modeComboBox->setComponentID ("bandMode");
    addAndMakeVisible (*modeComboBox);

    bandLabel = std::make_unique<juce::Label> ("0", juce::String());
    bandLabel->setJustificationType (juce::Justification::centred);
    bandLabel->setComponentID ("bandNumber");
    addAndMakeVisible (*bandLabel);

    const auto addArrow = [this] (std::unique_ptr<VyrArrowButton>& arrow, bool pointsLeft, const char* id,
                                  int (*step) (int, const std::function<bool (int)>&))
    {
        arrow = std::make_unique<VyrArrowButton> (pointsLeft, true);
        arrow->setComponentID (id);
        // The lambda captures the arrow's unique_ptr by reference; that pointer is a member of the
        // strip, and the lambda reads it at click time.
        arrow->onClick = [this, &arrow, step]
        {
            // The step starts from the view's current selection and checks each band against the
            // engine's settings.
            if (arrow->getToggleState())
                curveView.selectEqWhenPossible (step (curveView.selectedBand, [this] (int b) { return isBandOn (b); }));
        };
        addAndMakeVisible (*arrow);
    };

    addArrow (previousButton, true, "previousBand", previousBand);
    addArrow (nextButton, false, "nextBand", nextBand);
}

TopMainComponent::~TopMainComponent() = default;

//==============================================================================
int TopMainComponent::draggedX (int startX, int distance, int stripWidth, int viewWidth) noexcept
{
    // For example, startX 100, distance 500, strip 300 and view 800 give min(600, 500) = 500. A
    // view width of 0 or less leaves only the clamp at 0.
    const auto x = startX + distance;
    return juce::jmax (0, viewWidth > 0 ? juce::jmin (x, viewWidth - stripWidth) : x);
}

int TopMainComponent::previousBand (int selected, const std::function<bool (int)>& isOn)
{
    return firstBandOnFrom (selected, -1, isOn);
}

int TopMainComponent::nextBand (int selected, const std::function<bool (int)>& isOn)
{
    return firstBandOnFrom (selected, 1, isOn);
}

bool TopMainComponent::isBandOn (int band) const
{
    // Band numbers outside the engine's settings count as off, so the arrows skip them.
    return juce::isPositiveAndBelow (band, processor.engine->eqSettings.size()) && processor.engine->eqSettings.getReference (band).on;
}

void TopMainComponent::removeSelectedBand()
{
    // A selection outside the engine's settings turns no band off; the view is still passed -1
    // below.
    if (const auto band = curveView.selectedBand; juce::isPositiveAndBelow (band, processor.engine->eqSettings.size()))
        processor.engine->eqSettings.getReference (band).setOn (false);

    curveView.selectEqWhenPossible (-1);
}

//==============================================================================
void TopMainComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Only the ends within 40 px of either edge show the sideways cursor; with a width of 200, x
    // from 40 to 160 keeps the normal one.
    const auto inMiddle = e.x >= dragHandleWidth && e.x <= getWidth() - dragHandleWidth;
    setMouseCursor (inMiddle ? juce::MouseCursor::NormalCursor : juce::MouseCursor::LeftRightResizeCursor);
}

void TopMainComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void TopMainComponent::mouseDown (const juce::MouseEvent&)
{
    // Records the strip's own x rather than the pointer's, so the drag adds the pointer's travel
    // to where the strip began.
    dragStartX = getX();
}

void TopMainComponent::mouseDrag (const juce::MouseEvent& e)
{
    setTopLeftPosition (draggedX (dragStartX, e.getDistanceFromDragStartX(), getWidth(), curveView.getWidth()), getY());
    processor.mainPosX = getX();
}

bool TopMainComponent::hitTest (int x, int y)
{
    // Accepts points 10 px in from the sides and 30 px in from the top and bottom; at a height of
    // 112, only y from 30 to 81 hits.
    return juce::Rectangle<int> (10, 30, getWidth() - 20, getHeight() - 60).contains (x, y);
}

//==============================================================================
void TopMainComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> box ((float) boxInset, (float) boxInset,
                                      (float) juce::jmax (0, getWidth() - 2 * boxInset),
                                      (float) juce::jmax (0, getHeight() - 2 * boxInset));

    g.setColour (backgroundColour.brighter (0.1f).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (box, 4.0f);

    const auto stripe = juce::jmin (5.0f, box.getWidth());
    g.setColour (bandColour.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (box.withWidth (stripe), 4.0f);
    g.fillRoundedRectangle (box.withX (box.getRight() - stripe).withWidth (stripe), 4.0f);

    const auto frameLine = textColour.interpolatedWith (backgroundColour, 0.5f);
    // One frame spans both arrows, inset by a pixel, with the band label laid out across the gap
    // between them.
    const juce::Rectangle<int> arrows (previousButton->getX() + 1, previousButton->getY() + 1,
                                       nextButton->getRight() - previousButton->getX() - 2, nextButton->getHeight() - 2);

    for (const auto& frame : { arrows, enabledButton->getBounds().reduced (1), removeButton->getBounds().reduced (1) })
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (frame.toFloat(), 4.0f);
        g.setColour (frameLine);
        g.drawRoundedRectangle (frame.toFloat(), 4.0f, 0.5f);
    }

    // The shadow shows only outside the translucent box, which would otherwise darken.
    juce::Path outline;
    outline.addRoundedRectangle (box, 4.0f);
    juce::Graphics::ScopedSaveState state (g);
    // The clip excludes the box's whole-pixel bounds, so the shadow is also kept out of the gaps
    // under the rounded corners.
    g.excludeClipRegion (box.getSmallestIntegerContainer());
    shadow.render (g, outline);
}

void TopMainComponent::resized()
{
    // The layout is fixed in strip pixels: arrows at 30 and 106, the label from 30 to 150 across
    // both, then the mode box at 158, enable at 286 and remove at 346.
    previousButton->setBounds (30, 30, 44, 52);
    nextButton->setBounds (previousButton->getRight() + 32, 30, 44, 52);
    bandLabel->setBounds (30, 30, 120, 52);
    modeComboBox->setBounds (bandLabel->getRight() + 8, 30, 120, 52);
    enabledButton->setBounds (modeComboBox->getRight() + 8, 30, 52, 52);
    removeButton->setBounds (enabledButton->getRight() + 8, 30, 52, 52);
}
