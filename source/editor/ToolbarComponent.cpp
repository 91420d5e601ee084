/*
 * Builds the preset toolbar's icon buttons and preset strip, lays them out from the scale and
 * strip position the panel sets, and routes button presses to the browser, to preset saving, or to
 * the processor's undo and redo. Every button reports to buttonClicked with the toolbar as its
 * listener, and only a press that leaves a button toggled on does anything. The browser is created
 * up front, shown only on demand, and destroyed before the strip.
 */
#include "ToolbarComponent.h"

#include <BinaryData.h>

ToolbarComponent::ToolbarComponent (IVyrProcessorInterface& core, VyrPropertiesBase& properties,
                                    IVyrPresetPopupMenu& presetMenu, IVyrLookAndFeel& lookAndFeel)
    : processor (&core)
{
    const auto normal = lookAndFeel.getActualTextColour (*this);
    const auto on = normal.darker (0.4f);

    const auto makeButton = [&] (const char* svg, int size, const char* id)
    {
        auto button = std::make_unique<VyrIconButtonComponent> (juce::String::createStringFromData (svg, size), on, normal, true);
        button->setComponentID (id);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    browserButton = makeButton (BinaryData::insert_drive_file24px_svg, BinaryData::insert_drive_file24px_svgSize, "openBrowser");
    saveButton = makeButton (BinaryData::save24px_svg, BinaryData::save24px_svgSize, "savePreset");
    undoButton = makeButton (BinaryData::undo24px_svg, BinaryData::undo24px_svgSize, "undo");
    redoButton = makeButton (BinaryData::redo24px_svg, BinaryData::redo24px_svgSize, "redo");

    presetStrip = std::make_unique<PresetComponent> (presetMenu, lookAndFeel, core);
    addAndMakeVisible (*presetStrip);

    browser = std::make_unique<VyrPresetBrowserComponent> (*this, core, properties, properties.getDefaultPresetDirectory());

    // Clicks outside the strip and the buttons reach the panel below.
    setInterceptsMouseClicks (false, true);
    setComponentID ("toolbar");
}

// The browser goes first: it may hold a chooser parented to the toolbar.
ToolbarComponent::~ToolbarComponent()
{
    browser.reset();
    presetStrip.reset();
}

//==============================================================================
void ToolbarComponent::resized()
{
    browser->resized();

    // The strip is inset 14 px on each side of its slot; its height is 26 px times scale, so 31 at
    // the default 1.2.
    presetStrip->setBounds (presetStripX + 14, 6, (int) presetStripWidth - 28, (int) (scale * 26.0f));
    // At scale 1.2, d is 36. Save is 4 px larger and 2 px higher, so it stays centred on the same
    // line; undo and redo are 5/6 of d wide, which is 30 at that scale.
    const auto d = (int) (scale * 30.0f);
    browserButton->setBounds (presetStrip->getRight() + 5, 4, d, d);
    saveButton->setBounds (browserButton->getRight(), browserButton->getY() - 2, d + 4, d + 4);
    undoButton->setBounds (saveButton->getRight() + 7, browserButton->getY(), (int) (d * 0.8333333333333334), d);
    redoButton->setBounds (undoButton->getRight() + 3, undoButton->getY(), undoButton->getWidth(), d);
}

void ToolbarComponent::buttonClicked (juce::Button* button)
{
    if (! button->getToggleState())
        return;

    if (button == browserButton.get())
    {
        setAlwaysOnTop (true);
        browser->showInParent();
    }
    else if (button == saveButton.get())
    {
        browser->presetAccessUtility->savePreset();
    }
    else if (button == undoButton.get())
    {
        processor->undo();
    }
    else if (button == redoButton.get())
    {
        processor->redo();
    }
}
