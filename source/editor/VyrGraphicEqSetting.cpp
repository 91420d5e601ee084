/*
 * Builds and runs the floating panel for one band. The constructor wires each button, box and
 * value field to the edited band's setters and reports every edit through the callback's
 * parameterChanged. showBand chooses the band, updateValues refills the fields and remembers their
 * texts, and updateVisibility swaps the gain field and slope box by type. Typed values are applied
 * only on Return or focus loss, and only where the text differs from the remembered one and reads
 * as a number. Each handler returns early until a band has been shown.
 */
#include "VyrGraphicEqSetting.h"

#include "TypedNumber.h"

#include <cmath>

namespace
{
// Six labels for the slope box. Item id i + 1 stands for dbOctave index i, so "12 dB" is id 1 and
// dbOctave 0.
const juce::String slopeNames[] { "12 dB", "24 dB", "36 dB", "48 dB", "72 dB", "96 dB" };

// Length cap for each value field. No character set is passed with it, so any character may be
// typed.
constexpr int maxTypedLength = 12;

// Caps the length and drops the right-click menu. The character set stays open, so the whole text
// is judged later by TypedNumber::read.
void setUpValueField (juce::TextEditor& field, int maxLength)
{
    field.setInputRestrictions (maxLength);
    field.setPopupMenuEnabled (false);
}

// Makes a unit label display-only: not editable, never focused, and taking no clicks for itself or
// its children, so they reach what lies behind.
void setUpUnitField (juce::TextEditor& field)
{
    field.setReadOnly (true);
    field.setWantsKeyboardFocus (false);
    field.setInterceptsMouseClicks (false, false);
}

// True for the three types whose gain can be mirrored around 0 dB. updateValues shows the invert
// button only for these.
[[nodiscard]] bool invertsGain (int type)
{
    return type == EqSetting::Bell || type == EqSetting::LowShelf || type == EqSetting::HighShelf;
}
} // namespace

// Besides the callback and layout, scale becomes the pop-up menu text height and the point height
// of every field's font.
VyrGraphicEqSetting::VyrGraphicEqSetting (IParamChangedCallback& callback, float scale)
    : changeCallback (&callback),
      panelScale (scale)
{
    setName ("Band Settings");
    // Pop-up menus get a dark background with translucent white text and highlight, and the combo
    // outline is fully transparent.
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x44ffffff));
    menuLookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0x99ffffff));
    menuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff323232));
    menuLookAndFeel.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00ffffff));
    menuLookAndFeel.popupPointHeight = scale;

    // The switches act on clicks only: hovering or a state change made by the panel itself must
    // never write the band.
    enabledButton = std::make_unique<EqButton> (EqButton::power, false);
    // Writes the state the click left on the toggle to the band. Most edits report with
    // parameterChanged (false, false); only remove sets the first flag and only the type strip
    // sets the second.
    enabledButton->onClick = [this]
    {
        if (! hasBand())
            return;

        editedBand->setEnabled (enabledButton->getToggleState());
        changeCallback->parameterChanged (false, false);
    };

    typePicker = std::make_unique<FilterTypeSlider>();
    typePicker->setComponentID ("typePicker");
    // Picking from the icon strip sets the type inside gestures, then refills the fields so that a
    // gain reset by the new type is shown.
    typePicker->onTypePicked = [this]
    {
        if (! hasBand())
            return;

        setTypeInGestures ((int) typePicker->getValue());
        changeCallback->parameterChanged (false, true);
        updateValues();
    };

    // The type combo box wraps the icon strip. It and its menus use menuLookAndFeel, which the
    // destructor detaches again.
    typeBox = std::make_unique<CustomItemComboBox> ("Filter Type", *typePicker, scale);
    typeBox->setLookAndFeel (&menuLookAndFeel);
    typeBox->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    typeBox->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);

    removeButton = std::make_unique<EqButton> (EqButton::cross, true);
    removeButton->ignoresRepeatedClicks = true; // the panel may show the next band under it
    // Acts only when the click leaves the toggle on. The band is switched off with setOn (false),
    // not removed from its container here.
    removeButton->onClick = [this]
    {
        if (! hasBand() || ! removeButton->getToggleState())
            return;

        editedBand->setOn (false);
        changeCallback->parameterChanged (true, false);
    };

    soloButton = std::make_unique<EqButton> (EqButton::headphones, false);
    // Solo is written to the band's field directly, not through a setter. showBand clears this
    // toggle while editedBand still points at the old band, so the old band is the one unsoloed.
    soloButton->onClick = [this]
    {
        if (! hasBand())
            return;

        editedBand->solo = soloButton->getToggleState();
        changeCallback->parameterChanged (false, false);
    };

    invertButton = std::make_unique<EqButton> (EqButton::doubleArrow, true);
    invertButton->onClick = [this]
    {
        // Acts only when the click leaves the toggle on. The gain is flipped inside the band's
        // gestures and clamped to plus or minus MaximalDbGain, so 6 dB becomes -6 dB. The fields
        // are refilled before the callback hears of it.
        if (! hasBand() || ! invertButton->getToggleState())
            return;

        changeCallback->beginBandGestures (*editedBand);
        // 0 - g rather than -g: an inverted 0 dB stays +0 and never shows as "-0.00".
        editedBand->setGain (juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, 0.0f - editedBand->gain));
        changeCallback->endBandGestures (*editedBand);
        updateValues();
        changeCallback->parameterChanged (false, false);
    };

    // Item ids 1 to 6 follow slopeNames. slopeBox.onChange writes the id minus one as the dbOctave
    // index, and updateValues selects dbOctave + 1.
    for (int i = 0; i < 6; ++i)
        slopeBox.addItem (slopeNames[i], i + 1);

    slopeBox.setLookAndFeel (&menuLookAndFeel);
    // The slope reads as large as the values beside it.
    slopeBox.textFont = juce::Font (14.0f).withPointHeight (scale);
    slopeBox.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    slopeBox.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);

    // These IDs let each child be looked up by name.
    enabledButton->setComponentID ("enabledButton");
    removeButton->setComponentID ("removeButton");
    soloButton->setComponentID ("soloButton");
    invertButton->setComponentID ("invertButton");
    frequencyEditor.setComponentID ("frequencyEditor");
    gainEditor.setComponentID ("gainEditor");
    qEditor.setComponentID ("qEditor");
    slopeBox.setComponentID ("slopeBox");

    // Adds the twelve children of the panel. typePicker is not among them.
    for (auto* child : std::initializer_list<juce::Component*> { enabledButton.get(), removeButton.get(), soloButton.get(),
                                                                 invertButton.get(), &frequencyEditor, &gainEditor, &slopeBox,
                                                                 &qEditor, typeBox.get(), &frequencyUnit, &gainUnit, &qUnit })
        addAndMakeVisible (child);

    // Value fields and unit labels share a font at the panel scale, right alignment, and a
    // transparent fill and outline.
    for (auto* field : std::initializer_list<juce::TextEditor*> { &frequencyEditor, &gainEditor, &qEditor, &frequencyUnit, &gainUnit, &qUnit })
    {
        field->setFont (juce::Font (14.0f).withPointHeight (scale));
        field->setJustification (juce::Justification::centredRight);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    }

    setUpUnitField (frequencyUnit);
    setUpUnitField (gainUnit);
    setUpUnitField (qUnit);
    // Every character is taken as typed, and the whole text judged on Return: a filter that drops
    // what it does not expect turns "-20000" into 20000 and "12abc" into 12.
    for (auto* field : { &frequencyEditor, &gainEditor, &qEditor })
    {
        setUpValueField (*field, maxTypedLength);
        // Listening lets Return and focus loss apply the typed text.
        field->addListener (this);
    }

    // Ids are type + 1, as updateValues selects them.
    typeBox->onChange = [this]
    {
        if (! hasBand())
            return;

        setTypeInGestures (typeBox->getSelectedId() - 1);
        changeCallback->parameterChanged (false, false);

        // For a type without slope, the box is set back to id 1 (dbOctave 0) without notification,
        // so the slope handler does not write the band.
        if (! EqSetting::hasDbOctave (editedBand->type))
            slopeBox.setSelectedId (1, juce::dontSendNotification);

        updateVisibility();
    };

    slopeBox.onChange = [this]
    {
        if (! hasBand())
            return;

        // Id 3, for example, writes dbOctave 2, labelled "36 dB".
        editedBand->setDbOctave (slopeBox.getSelectedId() - 1);
        changeCallback->parameterChanged (false, false);
    };

    // Sets the colour and unit labels. updateVisibility returns early here because no band has
    // been shown yet.
    setTextColor (juce::Colour (0x99ffffff));
    setLabelText();
    updateVisibility();
}

VyrGraphicEqSetting::~VyrGraphicEqSetting()
{
    // Both boxes are set back to no look-and-feel, so neither still refers to menuLookAndFeel when
    // the panel's members are destroyed.
    typeBox->setLookAndFeel (nullptr);
    slopeBox.setLookAndFeel (nullptr);
}

//==============================================================================
void VyrGraphicEqSetting::showBand (EqSetting& band)
{
    // Solo follows the panel: the band shown so far is no longer auditioned alone.
    if (editedBand != &band && soloButton->getToggleState())
        soloButton->setToggleState (false, juce::sendNotification);

    // Only the enable switch is synced here. Solo keeps its state for the same band, and type,
    // slope, values and visibility come from updateValues.
    editedBand = &band;
    enabledButton->setToggleState (band.enabled, juce::dontSendNotification);
    updateValues();
}

void VyrGraphicEqSetting::updateValues()
{
    if (! hasBand())
        return;

    const auto& band = *editedBand;
    invertButton->setVisible (invertsGain (band.type));
    // Both selections are made without notification, so the boxes' handlers do not write the band
    // back.
    typeBox->setSelectedId (band.type + 1, juce::dontSendNotification);
    slopeBox.setSelectedId (band.dbOctave + 1, juce::dontSendNotification);

    // What the fields show is remembered: only a text the user changed is applied, so that a
    // value shown rounded keeps its exact value.
    shownFrequency = juce::String (juce::roundToInt (band.frequency)); // as the band row rounds it
    // Q shows three decimals and gain two, so a Q of 0.7071 reads "0.707" and a gain of 3.456
    // reads "3.46". A field left at that text writes nothing, so the band keeps its exact value.
    shownQ = juce::String (band.q, 3);
    shownGain = juce::String (band.gain, 2);
    // The false argument sets the text without a change notification.
    frequencyEditor.setText (shownFrequency, false);
    qEditor.setText (shownQ, false);
    gainEditor.setText (shownGain, false);

    updateVisibility();
}

void VyrGraphicEqSetting::updateVisibility()
{
    if (! hasBand())
        return;

    // Gain types show the gain field and its unit, and the other types show the slope box instead.
    // resized places the box over the gain field.
    const auto hasGain = EqSetting::hasGain (editedBand->type);
    slopeBox.setVisible (! hasGain);
    gainEditor.setVisible (hasGain);
    gainUnit.setVisible (hasGain);

    // A notch's slope is fixed: shown dimmed, not selectable.
    const auto isNotch = editedBand->type == EqSetting::Notch;
    slopeBox.setAlpha (isNotch ? 0.3f : 1.0f);
    slopeBox.setEnabled (! isNotch);
}

void VyrGraphicEqSetting::releaseValueFieldFocus()
{
    // Each field losing focus triggers textEditorFocusLost, which applies that field's text.
    frequencyEditor.giveAwayKeyboardFocus();
    gainEditor.giveAwayKeyboardFocus();
    qEditor.giveAwayKeyboardFocus();
}

//==============================================================================
void VyrGraphicEqSetting::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Applying comes before the focus is released. The focus-loss call that follows then finds
    // every text equal to the one just shown and writes nothing.
    applyTypedValues();
    releaseValueFieldFocus();
}

void VyrGraphicEqSetting::textEditorFocusLost (juce::TextEditor&)
{
    applyTypedValues();
}

std::optional<float> VyrGraphicEqSetting::typedValue (const juce::TextEditor& field, const juce::String& shown)
{
    const auto text = field.getText();

    // Unchanged text gives nothing even if it reads as a number. If "1000" is shown and typed
    // again, nothing is written.
    if (text == shown)
        return {};

    if (const auto number = TypedNumber::read (text))
        return (float) *number;

    return {};
}

void VyrGraphicEqSetting::applyTypedValues()
{
    if (! hasBand())
        return;

    auto& band = *editedBand;
    const auto frequency = typedValue (frequencyEditor, shownFrequency);
    const auto q = typedValue (qEditor, shownQ);
    const auto gain = typedValue (gainEditor, shownGain);

    // When no field holds a usable new value, nothing is written or reported, but the fields are
    // still refilled below.
    if (frequency || q || gain)
    {
        // Frequency and gain join the gestures of a drag; the Q setter opens its own.
        const auto inGestures = frequency || gain;

        if (inGestures)
            changeCallback->beginBandGestures (band);

        if (frequency)
            band.setFrequency (juce::jlimit (EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz, *frequency));

        if (q)
            // The record takes the minimum Q itself for no Q at all (0.1): the least it keeps lies just above.
            band.setQ (juce::jlimit (std::nextafter (EqSetting::minQ, EqSetting::maxQ), EqSetting::maxQ, *q));

        if (gain)
            band.setGain (juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, *gain));

        if (inGestures)
            changeCallback->endBandGestures (band);

        changeCallback->parameterChanged (false, false);
    }

    // The fields show the stored values again, also where the text was no number.
    updateValues();
}

void VyrGraphicEqSetting::setTypeInGestures (int type)
{
    // A type without gain resets the gain, which the host must see inside a gesture too.
    changeCallback->beginBandGestures (*editedBand);
    // editedBand must be set: the callers check hasBand before calling.
    editedBand->setType (type);
    changeCallback->endBandGestures (*editedBand);
}

//==============================================================================
void VyrGraphicEqSetting::setTextColor (juce::Colour c)
{
    // Value fields and unit labels all take the colour.
    for (auto* field : std::initializer_list<juce::TextEditor*> { &frequencyEditor, &gainEditor, &qEditor, &frequencyUnit, &gainUnit, &qUnit })
        field->setColour (juce::TextEditor::textColourId, c);

    typeBox->setColour (juce::ComboBox::textColourId, c);
    slopeBox.setColour (juce::ComboBox::textColourId, c);

    // The glyph buttons take it as their Label text colour.
    for (auto* button : { enabledButton.get(), removeButton.get(), soloButton.get(), invertButton.get() })
        button->setColour (juce::Label::textColourId, c);

    typePicker->setColour (juce::PopupMenu::textColourId, c);
    typePicker->setColour (juce::PopupMenu::highlightedTextColourId, c);
    // Pop-up text of both boxes follows the colour, highlighted or not.
    menuLookAndFeel.setColour (juce::PopupMenu::textColourId, c);
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, c);

    // Text keeps the colour it was typed in; refilling the fields applies the new one.
    setLabelText();
    frequencyEditor.clear();
    gainEditor.clear();
    qEditor.clear();
    updateValues();
    // The type box is told only after every colour above is set.
    typeBox->colorsUpdated();
}

void VyrGraphicEqSetting::setLabelText()
{
    // Clearing before setting redraws the unit text in the current text colour. Each unit starts
    // with a space to stand apart from its value.
    frequencyUnit.clear();
    gainUnit.clear();
    qUnit.clear();
    frequencyUnit.setText (" Hz", false);
    gainUnit.setText (" dB", false);
    qUnit.setText (" Q", false);
}

//==============================================================================
void VyrGraphicEqSetting::resized()
{
    const auto s = panelScale;
    // Lengths are given on a 17-unit grid scaled by panelScale and truncated. With scale 20: r =
    // (int) (20 / 17 * 20) = 23, m = 9, c = 35, p = 23 + 4 = 27 and b = 23 + 3 = 26.
    const auto scaled = [s] (float units) { return (int) (units / 17.0f * s); };
    const auto r = scaled (20.0f);
    const auto m = scaled (8.0f);
    const auto c = scaled (30.0f);
    const auto p = r + scaled (4.0f);
    const auto b = r + scaled (3.0f);
    const auto bounds = [] (juce::Component& child, int x, int y, int width, int height)
    {
        // A panel too small for its layout gets zero sizes instead of negative ones.
        child.setBounds (x, y, std::max (0, width), std::max (0, height));
    };

    // The type box sits at the left margin, centred vertically, with the value columns to its
    // right.
    bounds (*typeBox, m, (getHeight() - c) / 2, scaled (10.0f) + c, c);
    bounds (frequencyEditor, typeBox->getX() + m + typeBox->getWidth(), m, scaled (65.0f), r);
    bounds (frequencyUnit, frequencyEditor.getRight() - 2, m, scaled (28.0f), r);
    // The gain row lies p below the frequency row. The slope box covers the same spot, a little
    // larger on every side.
    bounds (gainEditor, frequencyEditor.getX(), frequencyEditor.getY() + p, frequencyEditor.getWidth(), r);
    bounds (slopeBox, gainEditor.getX() - 6, gainEditor.getY() - 4, gainEditor.getWidth() + 48, gainEditor.getHeight() + 10);
    bounds (gainUnit, frequencyUnit.getX(), frequencyUnit.getY() + p, frequencyUnit.getWidth(), r);
    // Q and its unit share the top row, shifted right by 110 pixels that do not scale.
    bounds (qEditor, frequencyEditor.getX() + 110, frequencyEditor.getY(), frequencyEditor.getWidth(), r);
    bounds (qUnit, frequencyUnit.getX() + 110, frequencyUnit.getY(), frequencyUnit.getWidth(), r);
    // The four glyph buttons lie b apart on the gain row. The first starts 4.6 button sizes left
    // of the Q unit's right edge: 105 pixels at r = 23.
    bounds (*invertButton, qUnit.getX() - (int) ((float) r * 4.6f) + qUnit.getWidth(), gainEditor.getY(), r, r);
    bounds (*soloButton, invertButton->getX() + b, invertButton->getY(), r, r);
    bounds (*enabledButton, soloButton->getX() + b, invertButton->getY(), r, r);
    bounds (*removeButton, enabledButton->getX() + b, invertButton->getY(), r, r);
    soloButton->setVisible (true);
}

void VyrGraphicEqSetting::paint (juce::Graphics& g)
{
    // Replaces panelColour's alpha of 0x88 with 0x99 after brightening it by 0.1.
    g.setColour (panelColour.brighter (0.1f).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}
