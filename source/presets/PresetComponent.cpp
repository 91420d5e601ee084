#include "PresetComponent.h"

#include "ChangePresetUtil.h"
#include "files/PresetLibrary.h"
#include "editor/VyrLookAndFeelBase.h"

PresetComponent::PresetComponent (IVyrPresetPopupMenu& menu, IVyrLookAndFeel& lookAndFeel, IVyrProcessorInterface& processor)
    : presetMenu (&menu), stripLookAndFeel (&lookAndFeel), stripProcessor (&processor)
{
    previousButton = std::make_unique<VyrArrowButtonComponent> (lookAndFeel, true, true);
    previousButton->setComponentID ("previousPreset");
    nextButton = std::make_unique<VyrArrowButtonComponent> (lookAndFeel, false, true);
    nextButton->setComponentID ("nextPreset");

    for (auto* button : { previousButton.get(), nextButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    setComponentID ("presetStrip");
    startTimer (10);

    // Listed in the background from now on, so that the first step finds the list ready.
    library = PresetLibrary::forFolder (juce::File (processor.getDefaultPresetDirectory()), presetFileNameExtension);
    library->prepare();
}

PresetComponent::~PresetComponent()
{
    stopTimer();
}

//==============================================================================
void PresetComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto background = stripLookAndFeel->getActualBackgroundColour (*this);

    g.setColour (background);
    g.fillRect (0, 0, w, h);

    g.setColour (stripLookAndFeel->getActualTextColour (*this));
    g.setFont (VyrLookAndFeelBase::getFont (0.7f * (float) h, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    const auto bw = previousButton->getWidth();
    // A name too long for the strip ends in an ellipsis, so the user sees it is cut.
    g.drawText (shownName, bw, 0, w - 2 * bw, h, juce::Justification::centred, true);

    g.setColour (background);
    g.fillRoundedRectangle (2.0f, 0.0f, (float) bw, (float) h, 5.0f);
    g.fillRoundedRectangle ((float) nextButton->getX() - 2.0f, 0.0f, (float) bw, (float) h, 5.0f);
}

void PresetComponent::resized()
{
    const auto h = getHeight();
    previousButton->setBounds (0, 0, h, h);
    nextButton->setBounds (getWidth() - h, 0, h, h);
}

void PresetComponent::mouseDown (const juce::MouseEvent&)
{
    presetMenu->getPopupMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                                              juce::ModalCallbackFunction::forComponent (optionsMenuStaticCallback, this));
}

void PresetComponent::optionsMenuStaticCallback (int result, PresetComponent* strip)
{
    if (strip != nullptr)
        strip->presetMenu->optionsMenuCallback (result);
}

void PresetComponent::timerCallback()
{
    if (pendingStep != 0)
    {
        // Held between ticks, so that the walk a step started is still there to be waited for.
        library = PresetLibrary::forFolder (juce::File (stripProcessor->getDefaultPresetDirectory()), presetFileNameExtension);

        if (ChangePresetUtil::nextPreset (*stripProcessor, stepRecursively, pendingStep))
            pendingStep = 0;
    }

    // A linear-phase mode is named beside the program: it delays the track, which the user
    // should never have to guess.
    auto name = stripProcessor->getProgramNameInternal();
    if (const auto mode = presetMenu->getProcessingModeText(); mode.isNotEmpty())
        name << " | " << mode;

    if (name != shownName)
    {
        shownName = name;
        repaint();
    }
}

void PresetComponent::buttonClicked (juce::Button* button)
{
    // While a large library is listed for the first time, the steps wait for the timer.
    if (button == nextButton.get() && button->getToggleState())
        ++pendingStep;
    else if (button == previousButton.get() && button->getToggleState())
        --pendingStep;

    timerCallback();
}
