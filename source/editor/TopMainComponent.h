#pragma once

#include "EqButton.h"
#include "PathShadow.h"
#include "VyrArrowButton.h"
#include "VyrComboBoxComponent.h"
#include "VyrGraphicEq.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class VyrCore;
class EqFilterAdvanced;

/** The band strip: a small floating box over the top edge of the curve view with the selected
    band's number between previous/next arrows, its channel mode, an enable switch and a remove
    button. Its ends are drag handles that move it sideways; the position is kept in
    VyrCore::mainPosX and so in the saved state. Message thread only. */
class TopMainComponent : public juce::Component
{
public:
    /** processor and curveView must outlive the strip; the panel adds the strip to curveView. */
    TopMainComponent (VyrCore& processor, VyrGraphicEq<EqFilterAdvanced>& curveView);
    ~TopMainComponent() override;

    //==============================================================================
    /** The strip's x after a drag by distance from startX: flush with an edge it was dragged past,
        and 0 when the strip is wider than the view. */
    [[nodiscard]] static int draggedX (int startX, int distance, int stripWidth, int viewWidth) noexcept;
    /** The band the previous arrow selects: the first band that is on below selected, wrapping from
        0 to 15; selected itself when no other band is on. */
    [[nodiscard]] static int previousBand (int selected, const std::function<bool (int)>& isOn);
    /** The band the next arrow selects: the first band that is on above selected, wrapping from 15
        to 0; selected itself when no other band is on. */
    [[nodiscard]] static int nextBand (int selected, const std::function<bool (int)>& isOn);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    /** Only the box between the arrows' top and bottom takes the mouse; the rest reaches the curve. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    std::unique_ptr<VyrComboBoxComponent> modeComboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    std::unique_ptr<VyrArrowButton> previousButton;
    std::unique_ptr<VyrArrowButton> nextButton;
    std::unique_ptr<EqButton> enabledButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enabledAttachment;
    std::unique_ptr<EqButton> removeButton;
    std::unique_ptr<juce::Label> bandLabel;

    /** Theme colours and the selected band's colour; set by the panel. */
    juce::Colour textColour, backgroundColour, bandColour;

private:
    //==============================================================================
    [[nodiscard]] bool isBandOn (int band) const;
    void removeSelectedBand();

    VyrCore& processor;
    VyrGraphicEq<EqFilterAdvanced>& curveView;
    PathShadow shadow { { juce::Colour (0x33000000), 14, { 4, 4 } } };
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMainComponent)
};
