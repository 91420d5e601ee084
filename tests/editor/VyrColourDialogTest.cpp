/*
 * Tests the colour dialog's text format and behaviour. A static parser turns the editor's text
 * into a two-colour scheme. The dialog writes the scheme back as lower-case hex and shows it as
 * upper-case lines, and each change reaches an IColourChanged target that the fixture records.
 * Typed text takes effect only once pending messages are delivered, scheme buttons rewrite the
 * editor, and only the X button stores the scheme and takes the dialog off its parent. Further
 * tests pin the layout, the length cap and a reading time that grows in step with the text.
 */
#include "editor/VyrColourDialog.h"

#include "../ScopedTemporaryHome.h"
#include "core/VyrProperties.h"
#include "editor/VyrColourSchemes.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Keeps every updateColours call in order, so a test can check either the first call or the latest
// one. The flag is false for the call made while the dialog is built and true after typed text.
class RecordingColourTarget : public IColourChanged
{
public:
    void updateColours (juce::Array<juce::Colour> colours, bool fromDialog) override { calls.push_back ({ colours, fromDialog }); }

    std::vector<std::pair<juce::Array<juce::Colour>, bool>> calls;
};

class VyrColourDialogTest : public ::testing::Test
{
protected:
    // Declared before the properties, so the settings file they read and write lies in a temporary
    // home for this test.
    ScopedTemporaryHome home;
    VyrProperties properties;
    juce::Component parent;
    RecordingColourTarget target;

    // Takes the first child TextEditor that accepts input. It throws when there is none, so a test
    // fails loudly instead of touching a missing component.
    static juce::TextEditor& colourEditor (VyrColourDialog& dialog)
    {
        // The editable one of the two text editors.
        for (auto* child : dialog.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && ! editor->isReadOnly())
                return *editor;

        throw std::runtime_error ("no colour editor");
    }

    // Matches on the visible caption, so the layout and press tests break if a caption changes. It
    // throws when no child button carries that caption.
    static juce::Button& button (VyrColourDialog& dialog, const juce::String& caption)
    {
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == caption)
                return *b;

        throw std::runtime_error ("no button " + caption.toStdString());
    }

    /** A momentary press and release, as the mouse gives them. */
    static void press (juce::Button& b)
    {
        b.setToggleState (true, juce::sendNotification);
        // Ending on false leaves the button untoggled, so the same button can be pressed again
        // later in a test.
        b.setToggleState (false, juce::sendNotification);
    }
};

/** The editor's lines, each followed by "|" (the editor keeps "\r\n" as its own line breaks). */
juce::String lines (juce::TextEditor& editor)
{
    // For example, "FF222222\r\nFFCCCCCC\r\n" becomes "FF222222|FFCCCCCC|", which compares on one
    // line.
    return editor.getText().removeCharacters ("\r").replace ("\n", "|");
}

// Writes each colour as the JUCE hex of its ARGB value, in lower case with no leading zeros:
// 0x0000ff00 gives "ff00" and transparent black gives "0". Colours are joined by single spaces.
juce::String argb (const juce::Array<juce::Colour>& colours)
{
    juce::StringArray texts;
    for (const auto& c : colours)
        texts.add (juce::String::toHexString ((int) c.getARGB()));
    return texts.joinIntoString (" ");
}
} // namespace

TEST (VyrColourText, ReadRules)
{
    // Only a text that yields exactly two tokens is taken; any other count gives the default
    // ff222222 and ffcccccc. Within a token, characters that are not hex digits are skipped. The
    // value keeps its last eight digits and is read as ARGB, with the alpha as written.
    const struct { const char* text; const char* expected; } cases[] = {
        { "ff222222;ffcccccc;", "ff222222 ffcccccc" },
        { "FF000000;#ffFFffFF", "ff000000 ffffffff" },
        { "FF000000\r;FFFFFFFF\r;", "ff000000 ffffffff" },          // carriage returns are skipped
        { " ; ff27363f ;;\t; ffffffff ;  ", "ff27363f ffffffff" },   // blank tokens dropped
        { "12ff123456;ffcccccc", "ff123456 ffcccccc" },              // only the last eight digits count
        { "ff0g0x0;ffcccccc", "ff000 ffcccccc" },                    // non-hex skipped: 0x000ff000
        { "/ff11;22/;ffcccccc", "ff1122 ffcccccc" },                 // ";" inside "/.../" does not cut: 0x00ff1122
        { "ff000000;/x;y/;ffffffff", "ff222222 ffcccccc" },          // three tokens: default
        { "ff000000", "ff222222 ffcccccc" },                         // one token: default
        { "ff000000;ff111111;ff222222", "ff222222 ffcccccc" },       // three tokens: default
        { "ff000000\rffffffff\r", "ff222222 ffcccccc" },             // carriage returns alone: one token
        { "", "ff222222 ffcccccc" },
        { ";;  ;", "ff222222 ffcccccc" },
        { "222222;ffcccccc", "222222 ffcccccc" },                    // fully transparent, as written
        { "zz;ffcccccc", "0 ffcccccc" },                             // no digit at all: transparent black
        { "80123456;00ffffff", "80123456 ffffff" },                  // alpha as written
        { "ff00;ffcccccc;", "ff00 ffcccccc" },                       // 0x0000ff00 as the dialog writes it
    };

    for (const auto& c : cases)
    {
        // Carriage returns are shown as \r, so a failing case stays readable in the trace.
        SCOPED_TRACE (juce::String (c.text).replace ("\r", "\\r").toStdString());
        // parseColourText is static, so these cases need no dialog and no properties.
        EXPECT_EQ (argb (VyrColourDialog::parseColourText (c.text)), c.expected);
    }
}

TEST_F (VyrColourDialogTest, WritesLowerCaseHexAndShowsUpperCaseLines)
{
    VyrColourDialog dialog (properties, parent, target);

    // Lower-case hex, with each colour followed by ";", the last one included.
    EXPECT_EQ (dialog.getActualColoursAsString(), "ff222222;ffcccccc;");
    EXPECT_EQ (lines (colourEditor (dialog)), "FF222222|FFCCCCCC|");
    // Building the dialog applies the scheme to the target exactly once, with the flag false.
    ASSERT_EQ (target.calls.size(), 1u);
    EXPECT_FALSE (target.calls[0].second);

    // Setting the colours member directly changes what getActualColoursAsString writes, and the
    // alpha byte is kept: 0x80000000 becomes "80000000".
    dialog.colours = { juce::Colour (0x80000000), juce::Colour (0xff00ff00) };
    EXPECT_EQ (dialog.getActualColoursAsString(), "80000000;ff00ff00;");
}

TEST_F (VyrColourDialogTest, TypedTextAndSchemeButtonsReachTheTarget)
{
    VyrColourDialog dialog (properties, parent, target);
    auto& editor = colourEditor (dialog);

    // setText with a notification only queues the change. deliverPendingMessages runs it, after
    // which the target holds the typed colours with the flag true.
    editor.setText ("FF000000\r\nFFFFFFFF\r\n", true);
    editor_test::deliverPendingMessages();
    ASSERT_FALSE (target.calls.empty());
    EXPECT_EQ (argb (target.calls.back().first), "ff000000 ffffffff");
    EXPECT_TRUE (target.calls.back().second);

    // A single token is not a scheme, so the target falls back to the default colours.
    editor.setText ("FF000000", true);
    editor_test::deliverPendingMessages();
    EXPECT_EQ (argb (target.calls.back().first), "ff222222 ffcccccc");

    // A scheme button both sends its colours to the target and rewrites the editor's text.
    press (button (dialog, "BLUE"));
    editor_test::deliverPendingMessages();
    EXPECT_EQ (argb (target.calls.back().first), "ff27363f ffffffff");
    EXPECT_EQ (lines (editor), "FF27363F|FFFFFFFF|");
}

TEST_F (VyrColourDialogTest, OnlyXStoresTheScheme)
{
    // The stored "Colors" value must be in place before the dialog is built, because the
    // constructor reads it.
    properties.setProperty ("Colors", "ff3f3833;ffffffff;");

    {
        VyrColourDialog dialog (properties, parent, target);
        EXPECT_EQ (argb (target.calls.at (0).first), "ff3f3833 ffffffff"); // the stored scheme is applied

        // Choosing a scheme changes the colours shown but not the stored value.
        press (button (dialog, "BLUE"));
        editor_test::deliverPendingMessages();
        EXPECT_EQ (properties.getProperty ("Colors", {}), "ff3f3833;ffffffff;");
    }
    // Closing the editor without X leaves the stored scheme.
    EXPECT_EQ (properties.getProperty ("Colors", {}), "ff3f3833;ffffffff;");

    VyrColourDialog dialog (properties, parent, target);
    // The dialog needs a parent here, so that X can be seen taking it off.
    parent.addAndMakeVisible (dialog);
    press (button (dialog, "BLACK"));
    // X stores the current scheme, which BLACK set to the defaults, then removes the dialog from
    // its parent and hides it.
    press (button (dialog, "X"));

    EXPECT_EQ (properties.getProperty ("Colors", {}), "ff222222;ffcccccc;");
    EXPECT_EQ (parent.getIndexOfChildComponent (&dialog), -1);
    EXPECT_FALSE (dialog.isVisible());

    // Saved at once: another instance reading the settings file sees it.
    VyrProperties other;
    EXPECT_EQ (other.getProperty ("Colors", {}), "ff222222;ffcccccc;");
}

TEST_F (VyrColourDialogTest, FixedLayout)
{
    VyrColourDialog dialog (properties, parent, target);
    // The expected bounds below hold for this 460 by 400 size.
    dialog.setBounds (0, 0, 460, 400);

    // The scheme buttons sit in one column at x 330, each 110 by 30 and 34 pixels below the last.
    // LOAD and SAVE continue after a larger gap. X is a 30-pixel square at the top right, 2 pixels
    // in from both edges (428 + 30 = 458 of 460).
    const struct { const char* caption; juce::Rectangle<int> bounds; } cases[] = {
        { "X", { 428, 2, 30, 30 } },      { "BLACK", { 330, 52, 110, 30 } }, { "GRAY", { 330, 86, 110, 30 } },
        { "BEIGE", { 330, 120, 110, 30 } }, { "BROWN", { 330, 154, 110, 30 } }, { "BLUE", { 330, 188, 110, 30 } },
        { "WHITE", { 330, 222, 110, 30 } }, { "LOAD", { 330, 276, 110, 30 } },  { "SAVE", { 330, 310, 110, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        EXPECT_EQ (button (dialog, c.caption).getBounds(), c.bounds);
    }

    // The colour editor stands left of the buttons: 120 wide, from y 52 down to 352.
    EXPECT_EQ (colourEditor (dialog).getBounds(), juce::Rectangle<int> (190, 52, 120, 300));

    // Two pixels are compared as exact ARGB values: one in the dialog's margin and one inside the
    // colour editor.
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xff121212u);
    EXPECT_EQ (image.getPixelAt (230, 200).getARGB(), 0xff898989u);
}

TEST (VyrColourText, ReadsWhatTheDialogWritesEvenFullyTransparent)
{
    juce::Component parent;
    RecordingColourTarget target;
    const ScopedTemporaryHome home;
    VyrProperties properties;
    VyrColourDialog dialog (properties, parent, target);

    // Both colours have zero alpha, so their hex loses the alpha byte and the leading zeros. The
    // parser must read "ff00" and "0" back as written and not treat them as malformed text.
    dialog.colours = { juce::Colour (0x0000ff00), juce::Colour (0x00000000) };
    const auto text = dialog.getActualColoursAsString();
    EXPECT_EQ (text, "ff00;0;");
    EXPECT_EQ (argb (VyrColourDialog::parseColourText (text)), "ff00 0");
}

TEST (VyrColourText, ReadingTakesTimeInProportionToTheText)
{
    // Pieces that are dropped, before the two colours: every keystroke in the dialog reads it all.
    const auto textOf = [] (int pieces, const juce::String& piece) { return juce::String::repeatedString (piece, pieces) + "ff000000;ffffffff;"; };
    // Takes the fastest of three trials of four full reads each, so a single slow run does not
    // fail the test. Every read must still give the two colours.
    const auto millisecondsToRead = [] (const juce::String& text, bool lineFeedsEndTokens)
    {
        auto best = std::numeric_limits<double>::max();

        for (int trial = 0; trial < 3; ++trial)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (argb (VyrColourDialog::parseColourText (text, lineFeedsEndTokens)), "ff000000 ffffffff");
            best = std::min (best, juce::Time::getMillisecondCounterHiRes() - start);
        }

        return best;
    };

    // Two kinds of dropped piece: lone semicolons, and a blank with a carriage return and line
    // feed. The second is read with lineFeedsEndTokens set, since the piece holds a line feed.
    for (const auto* piece : { ";", " \r\n" })
    {
        SCOPED_TRACE (juce::String (piece).replace ("\r", "\\r").replace ("\n", "\\n").toStdString());
        const auto lineFeeds = juce::String (piece).contains ("\n");
        // 18 is the length of "ff000000;ffffffff;". The large text therefore stays within
        // maxColourTextLength, and the small one holds a tenth as many pieces.
        const auto pieces = (VyrColourDialog::maxColourTextLength - 18) / juce::String (piece).length();
        const auto small = millisecondsToRead (textOf (pieces / 10, piece), lineFeeds);
        const auto large = millisecondsToRead (textOf (pieces, piece), lineFeeds);
        // The large text is ten times the small one, so time in proportion gives about ten times
        // the duration. Twenty times plus 0.2 ms leaves room for noise and very short timings,
        // while a cost growing with the square of the length would give about a hundred times.
        EXPECT_LE (large, 20.0 * small + 0.2) << small << " ms for a tenth of the text";
    }
}

TEST_F (VyrColourDialogTest, ATextLongerThanTheCapIsRefusedAndSaysSo)
{
    // A text of maxColourTextLength spaces; after the 18 characters of a scheme it puts the stored
    // value 18 characters over the cap.
    const auto padding = juce::String::repeatedString (" ", VyrColourDialog::maxColourTextLength);
    properties.setProperty ("Colors", "ff27363f;ffffffff;" + padding);

    VyrColourDialog dialog (properties, parent, target);
    EXPECT_EQ (argb (target.calls.at (0).first), "ff222222 ffcccccc"); // not read: the default scheme
    // childOf finds the label by its name. The label must be visible and must quote the cap as a
    // number.
    auto& message = editor_test::childOf<juce::Label> (dialog, "colourMessage");
    EXPECT_TRUE (message.isVisible());
    EXPECT_TRUE (message.getText().contains (juce::String (VyrColourDialog::maxColourTextLength)));

    // Up to the cap the text is read, and the message goes away.
    auto& editor = colourEditor (dialog);
    // Exactly at the cap, with 18 characters of colours and maxColourTextLength - 18 spaces, so
    // this text is read.
    editor.setText ("ff27363f\nffffffff\n" + padding.substring (0, VyrColourDialog::maxColourTextLength - 18), true);
    editor_test::deliverPendingMessages();
    EXPECT_EQ (argb (target.calls.back().first), "ff27363f ffffffff");
    EXPECT_FALSE (message.isVisible());

    // The editor itself takes no more than the cap: a longer paste is cut where the user sees it.
    editor.setText ({}, false);
    // The editor's input filter is what cuts a paste: filtering twice the cap returns exactly the
    // cap's length.
    auto* restriction = editor.getInputFilter();
    ASSERT_NE (restriction, nullptr);
    EXPECT_EQ (restriction->filterNewText (editor, padding + padding).length(), VyrColourDialog::maxColourTextLength);
}
