#include "WidgetTestSupport.h"

#include "editor/VyrColorPickerButton.h"
#include "editor/VyrDialogComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** A browser-like owner: it keeps the open dialog and replaces it when it shows the next. */
struct DialogOwner
{
    DialogOwner() { parent.setBounds (0, 0, 800, 600); }

    void show (std::function<void (int)> callback)
    {
        dialog = std::make_unique<VyrDialogComponent> (parent, "Delete the Preset \"Warm\" ?", 600, 300, 20.0f,
                                                       juce::StringArray { "CANCEL", "YES" }, std::move (callback));
        dialog->setBounds (parent.getLocalBounds());
        parent.addAndMakeVisible (*dialog);
    }

    juce::Component parent;
    std::unique_ptr<VyrDialogComponent> dialog;
};

void press (juce::Component& button) { button.mouseDown (mouseEventAt (button)); }
void release (juce::Component& button) { button.mouseUp (mouseEventAt (button)); }
} // namespace

TEST (VyrDialogComponent, LaysOutTheBoxAndButtonRow)
{
    DialogOwner owner;
    owner.show ([] (int) {});

    EXPECT_EQ (owner.dialog->getBox(), juce::Rectangle<int> (100, 150, 600, 300));
    ASSERT_EQ (owner.dialog->getButtons().size(), 2);
    // Button height: the font height times 2.4.
    EXPECT_EQ (owner.dialog->getButtons()[0]->getBounds(), juce::Rectangle<int> (100, 402, 299, 48));
    EXPECT_EQ (owner.dialog->getButtons()[1]->getBounds(), juce::Rectangle<int> (400, 402, 299, 48));

    // The answers are written as large as the question.
    for (const auto* button : owner.dialog->getButtons())
        EXPECT_FLOAT_EQ (button->fontHeight, 20.0f);

    // A dimmed overlay around an opaque box.
    const auto image = owner.dialog->createComponentSnapshot (owner.dialog->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0x66);
    EXPECT_EQ (image.getPixelAt (110, 160), juce::Colour (0xff121212));
}

TEST (VyrDialogComponent, PressReportsItsIndexOnceThenLeavesTheParent)
{
    for (const auto index : { 0, 1 })
    {
        SCOPED_TRACE (index);
        DialogOwner owner;
        std::vector<int> reported;
        bool shownDuringCallback = false;
        owner.show ([&] (int i)
                    {
                        reported.push_back (i);
                        shownDuringCallback = owner.dialog->getParentComponent() == &owner.parent;
                    });

        auto& button = *owner.dialog->getButtons()[index];
        press (button);

        EXPECT_EQ (reported, std::vector<int> { index });
        EXPECT_TRUE (shownDuringCallback);
        EXPECT_EQ (owner.dialog->getParentComponent(), nullptr);
        EXPECT_EQ (owner.parent.getNumChildComponents(), 0);

        // The release that follows the press reports nothing more; the owner still holds the dialog.
        release (button);
        EXPECT_EQ (reported.size(), 1u);

        owner.dialog.reset();
    }
}

TEST (VyrDialogComponent, OwnerReplacingTheDialogDeletesTheOldOneOnce)
{
    // Run under a memory checker: a double delete or a use after free shows up there.
    DialogOwner owner;
    int calls = 0;
    owner.show ([&] (int) { ++calls; });
    auto& first = *owner.dialog->getButtons()[1];
    press (first);
    release (first);

    owner.show ([&] (int) { ++calls; });
    EXPECT_EQ (owner.parent.getNumChildComponents(), 1);
    press (*owner.dialog->getButtons()[0]);
    EXPECT_EQ (calls, 2);
}

TEST (VyrDialogComponent, CallbackThatDeletesTheDialogIsSurvived)
{
    // Not the intended use, but a careless owner must not crash the host.
    DialogOwner owner;
    int calls = 0;
    owner.show ([&] (int) { ++calls; owner.dialog.reset(); });
    press (*owner.dialog->getButtons()[0]);

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (owner.dialog, nullptr);
    EXPECT_EQ (owner.parent.getNumChildComponents(), 0);
}

TEST (VyrColorPickerButton, ShowsTheSelectorBelowTheSwatchAtMost400High)
{
    const struct { int displayHeight; int selectorHeight; } cases[] = { { 844, 400 }, { 300, 256 }, { 2, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayHeight);
        juce::Component display;
        display.setBounds (0, 0, 1600, c.displayHeight);
        VyrColorPickerButton picker (display);
        picker.setCurrentColour (juce::Colour (0xff336699));
        picker.setBounds (1567, 4, 20, 34);

        picker.mouseDown (mouseEventAt (picker));

        EXPECT_EQ (picker.getSelector().getParentComponent(), &display);
        EXPECT_TRUE (picker.getSelector().isVisible());
        // Under the swatch (right edge 1587, bottom 38), leaving the top bar beside it readable.
        const auto shown = picker.getSelector().getBoundsInParent();
        EXPECT_EQ (shown.getTopLeft(), juce::Point<int> (1167, 42));
        EXPECT_NEAR (shown.getWidth(), 420, 1);
        EXPECT_NEAR (shown.getHeight(), c.selectorHeight, 1);
    }
}

TEST (VyrColorPickerButton, ReportsPickedColoursAndPaintsThem)
{
    juce::Component display;
    display.setBounds (0, 0, 400, 400);
    VyrColorPickerButton picker (display);
    picker.setBounds (0, 0, 20, 20);
    std::vector<juce::Colour> picked;
    picker.onColourPicked = [&] (juce::Colour c) { picked.push_back (c); };

    // Opening the selector sets it to the swatch's colour without reporting it.
    picker.setCurrentColour (juce::Colour (0xff102030));
    picker.mouseDown (mouseEventAt (picker));
    EXPECT_TRUE (picked.empty());

    auto* selector = dynamic_cast<juce::ColourSelector*> (&picker.getSelector());
    ASSERT_NE (selector, nullptr);
    // As after a user's edit: the selector holds the new colour and tells its listeners.
    selector->setCurrentColour (juce::Colour (0x80405060), juce::dontSendNotification);
    selector->sendSynchronousChangeMessage();

    ASSERT_EQ (picked.size(), 1u);
    EXPECT_EQ (picked[0], juce::Colour (0x80405060));
    EXPECT_EQ (picker.createComponentSnapshot (picker.getLocalBounds()).getPixelAt (10, 10).getAlpha(), 0x80);
}
