#pragma once

#include "CustomItemComboBox.h"
#include "EqButton.h"
#include "FilterTypeSlider.h"
#include "IParamChangedCallback.h"
#include "ValueTextEditor.h"
#include "VyrEqComboBoxComponent.h"
#include "core/EqSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The floating panel of one band beside its handle on the response curve: filter type (icon box
    with a strip of type icons), frequency, Q and gain or slope typed into fields, and glyph buttons
    to invert the gain, solo, enable and remove the band.

    Every edit goes through the band record's setters, typed values inside the band's gestures, so
    the host, the group and the engine follow; the curve view hears of each through
    IParamChangedCallback. The view creates, places, shows and hides the panel and chooses its band
    (showBand). Message thread only.
*/
class VyrGraphicEqSetting : public juce::Component,
                            public juce::TextEditor::Listener
{
public:
    /** Look-and-feel of the two combo boxes and their pop-up menus: borderless, at the panel's text size. */
    class CustomLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
        juce::Font getPopupMenuFont() override { return juce::Font (14.0f).withPointHeight (popupPointHeight); }
        int getPopupMenuBorderSize() override { return 0; }
        int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override { return 0; }
        void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}

        float popupPointHeight = 17.0f;
    };

    /** callback: the curve view, told of every edit; scale: the layout unit (20 in the editor). */
    VyrGraphicEqSetting (IParamChangedCallback& callback, float scale);
    ~VyrGraphicEqSetting() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Return or leaving a value field applies what the user typed (see applyTypedValues). */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    //==============================================================================
    /** From now on the panel edits band; the enable switch shows its state. When another band takes
        over while solo is on, the band shown so far stops being soloed. */
    void showBand (EqSetting& band);
    /** The band being edited, null before the first showBand. */
    [[nodiscard]] EqSetting* getEditedBand() const noexcept { return editedBand; }
    /** Shows the edited band's type, slope and values, then updateVisibility. */
    void updateValues();
    /** Gain field or slope box by the band's type. */
    void updateVisibility();
    /** The colour of every text, glyph and pop-up text of the panel. */
    void setTextColor (juce::Colour);
    void setLabelText();
    /** The three value fields give away the keyboard focus. */
    void releaseValueFieldFocus();
    /** Sets the edited band's type, with the gain reset it may bring, inside the band's gestures. */
    void setTypeInGestures (int type);

    //==============================================================================
    CustomLookAndFeel menuLookAndFeel;
    IParamChangedCallback* changeCallback; ///< not owned: the curve view
    ValueTextEditor frequencyEditor;
    ValueTextEditor gainEditor;
    ValueTextEditor qEditor;
    VyrEqComboBoxComponent slopeBox;
    std::unique_ptr<EqButton> enabledButton;
    std::unique_ptr<EqButton> removeButton;
    std::unique_ptr<EqButton> soloButton;
    std::unique_ptr<EqButton> invertButton;
    /** Strip of the type icons: a child of the curve view, which places it by the panel. */
    std::unique_ptr<FilterTypeSlider> typePicker;
    juce::TextEditor frequencyUnit, gainUnit, qUnit;
    juce::Colour panelColour { 0x88323232 };
    float panelScale;
    std::unique_ptr<CustomItemComboBox> typeBox;

private:
    /** Applies each field whose text the user changed and that reads as a number (limited to the
        band's range), inside the band's gestures; then every field shows the stored value again.
        A field the user did not change writes nothing, so a click, a hover, a band switch or a
        focus change leaves a value shown rounded exact, and a typo keeps the old value. */
    void applyTypedValues();
    /** The number a field holds when the user changed its text and it reads as one. */
    [[nodiscard]] static std::optional<float> typedValue (const juce::TextEditor& field, const juce::String& shown);
    [[nodiscard]] bool hasBand() const noexcept { return editedBand != nullptr; }

    EqSetting* editedBand = nullptr; ///< not owned: an engine band record
    /** The texts updateValues put into the value fields. */
    juce::String shownFrequency, shownQ, shownGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrGraphicEqSetting)
};
