/*
 * Tests the plug-in editor's sizing. The editor holds a panel laid out at a logical 1600 by 844
 * and scaled by the zoom, and it stores its width and height factors in the properties after each
 * resize. Tests reopen editors on the same settings to check that stored factors are read back,
 * clamped and mended, and that the size limits follow the zoom. Others check that the
 * look-and-feel and fonts are set while an editor is open and restored once the last one closes,
 * and they check the painted background.
 */
#include "../ScopedTemporaryHome.h"

#include "core/VyrCore.h"
#include "core/VyrProperties.h"
#include "editor/IColourChanged.h"
#include "editor/VyrComponent.h"
#include "presets/VyrPresetPopupMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
class VyrComponentTest : public ::testing::Test
{
protected:
    /** A new processor's view of the settings file, as a reopened plug-in would see it. */
    std::unique_ptr<VyrProperties> openSettings() { return std::make_unique<VyrProperties>(); }

    // A missing key gives "missing", which reads as 0, so an absent value fails every comparison.
    double storedScale (VyrProperties& properties, const juce::String& key)
    {
        return properties.getProperty (key, "missing").getDoubleValue();
    }

    // Declared before the processor, so anything the processor reads or writes uses the temporary
    // home.
    ScopedTemporaryHome home;
    VyrCore processor;
};

// True when the component's look-and-feel, whether its own or inherited, is a VyrLookAndFeel.
bool usesVyrLookAndFeel (juce::Component& component)
{
    return dynamic_cast<VyrLookAndFeel*> (&component.getLookAndFeel()) != nullptr;
}

bool desktopUsesVyrLookAndFeel()
{
    return dynamic_cast<VyrLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()) != nullptr;
}

// The panel is the editor's child named "VyrSubComponent"; the function throws when the editor has
// none.
juce::Component& panelOf (VyrComponent& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == "VyrSubComponent")
            return *child;

    throw std::runtime_error ("no main panel");
}
} // namespace

//==============================================================================
TEST_F (VyrComponentTest, OpensAtTheDefaultSizeAndStoresItsFactors)
{
    auto properties = openSettings();
    VyrComponent editor (processor, *properties);

    // 943 by 497 is the logical 1600 by 844 at zoom 0.59, truncated.
    EXPECT_EQ (editor.getWidth(), 943);
    EXPECT_EQ (editor.getHeight(), 497);
    // Each factor is the editor's size over the logical size: 943 / 1600 = 0.589375 and 497 / 844
    // = 0.5888626.
    EXPECT_NEAR (storedScale (*properties, "scaleWidth"), 0.589375, 1.0e-6);
    EXPECT_NEAR (storedScale (*properties, "scaleHeight"), 0.5888626, 1.0e-6);

    auto& panel = panelOf (editor);
    // The panel is the editor's size divided by the zoom, so 943 / 0.59 gives 1598 and 497 / 0.59
    // gives 842. A uniform 0.59 transform with no shear scales it back down.
    EXPECT_EQ (panel.getWidth(), 1598);
    EXPECT_EQ (panel.getHeight(), 842);
    EXPECT_FLOAT_EQ (panel.getTransform().mat00, 0.59f);
    EXPECT_FLOAT_EQ (panel.getTransform().mat11, 0.59f);
    EXPECT_FLOAT_EQ (panel.getTransform().mat01, 0.0f);
}

TEST_F (VyrComponentTest, ReopensOnePixelNarrowerOnceAndThenKeepsItsSize)
{
    // The first opening stores its factors. The second, reading them, comes up one pixel narrower
    // at 942, and later openings keep 942.
    const struct { int width; int height; } openings[] = { { 943, 497 }, { 942, 497 }, { 942, 497 } };

    for (const auto& expected : openings)
    {
        SCOPED_TRACE (expected.width);
        auto properties = openSettings();
        VyrComponent editor (processor, *properties);
        EXPECT_EQ (editor.getWidth(), expected.width);
        EXPECT_EQ (editor.getHeight(), expected.height);
    }
}

TEST_F (VyrComponentTest, ResizingStoresClampedFactorsAndScalesThePanel)
{
    // The factors are the editor's size over 1600 and 844, kept between 0.1 and 6.0. So 1200 by
    // 600 gives 0.75 and 0.7109005, 20000 wide is held at 6.0, and 50 by 40 at 0.1. The panel is
    // not clamped: it stays the editor's size over the zoom, so 20000 / 0.59 gives 33898.
    const struct { int width; int height; double scaleWidth; double scaleHeight; int panelWidth; int panelHeight; } cases[] = {
        { 1200, 600, 0.75, 0.7109005, 2033, 1016 },
        { 20000, 600, 6.0, 0.7109005, 33898, 1016 },
        { 50, 40, 0.1, 0.1, 84, 67 },
    };

    auto properties = openSettings();
    VyrComponent editor (processor, *properties);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_NEAR (storedScale (*properties, "scaleWidth"), c.scaleWidth, 1.0e-6);
        EXPECT_NEAR (storedScale (*properties, "scaleHeight"), c.scaleHeight, 1.0e-6);
        EXPECT_EQ (panelOf (editor).getWidth(), c.panelWidth);
        EXPECT_EQ (panelOf (editor).getHeight(), c.panelHeight);

        // Another instance reading the file sees the same values: every resize is saved at once.
        auto reader = openSettings();
        EXPECT_NEAR (storedScale (*reader, "scaleWidth"), c.scaleWidth, 1.0e-6);
    }
}

TEST_F (VyrComponentTest, SizeLimitsFollowTheZoom)
{
    auto properties = openSettings();
    VyrComponent editor (processor, *properties);
    // At the default zoom, the minimum is the zoomed logical size, the maximum width is 5000 and
    // the aspect ratio is the logical one.
    auto& constrainer = *editor.getConstrainer();

    EXPECT_EQ (constrainer.getMinimumWidth(), 943);
    EXPECT_EQ (constrainer.getMinimumHeight(), 497);
    EXPECT_EQ (constrainer.getMaximumWidth(), 5000);
    EXPECT_NEAR (constrainer.getFixedAspectRatio(), 1600.0 / 844.0, 1.0e-9);

    // Below the smallest zoom, the smallest zoom's limits.
    const struct { float zoom; int minimumWidth; int maximumWidth; int minimumHeight; int maximumHeight; } cases[] = {
        { 0.59f, 943, 5000, 497, 5000 }, { 1.0f, 1600, 5000, 844, 5000 }, { 6.0f, 9600, 9600, 5064, 5064 },
        { 0.01f, 832, 5000, 438, 5000 },
    };

    auto width = 1200;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zoom);
        // The limits are the logical size times the zoom, with a maximum of 5000 unless the
        // minimum is larger: at 6.0, the minimum of 9600 by 5064 is also the maximum. A zoom of
        // 0.01 gives the smallest zoom's 832 by 438.
        properties->setScale (c.zoom);
        editor.setSize (++width, 700); // a new size, so that the editor lays itself out again
        EXPECT_EQ (constrainer.getMinimumWidth(), c.minimumWidth);
        EXPECT_EQ (constrainer.getMaximumWidth(), c.maximumWidth);
        EXPECT_EQ (constrainer.getMinimumHeight(), c.minimumHeight);
        EXPECT_EQ (constrainer.getMaximumHeight(), c.maximumHeight);
    }
}

TEST_F (VyrComponentTest, StoredFactorsOutsideTheRangeOrUnreadableOpenSafely)
{
    // Factors below the smallest zoom open at the zoom's size.
    const struct { const char* stored; int width; } cases[] = {
        { "100", 9600 }, { "0.001", 943 }, { "abc", 943 }, { "", 943 }, { "0.5x", 943 }, { "inf", 943 }, { "1", 1600 },
    };

    // Both factors get the same text. 100 is held at 6, giving 9600, and 1 opens at the logical
    // 1600; each of the other texts opens at 943.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        auto properties = openSettings();
        properties->setProperty ("scaleWidth", c.stored);
        properties->setProperty ("scaleHeight", c.stored);
        VyrComponent editor (processor, *properties);
        EXPECT_EQ (editor.getWidth(), c.width);
    }
}

namespace
{
/** What a host does with the size the editor asks for: it keeps it inside the editor's limits. */
void hostChecksSize (VyrComponent& editor)
{
    const auto& limits = *editor.getConstrainer();
    editor.setSize (juce::jlimit (limits.getMinimumWidth(), limits.getMaximumWidth(), editor.getWidth()),
                    juce::jlimit (limits.getMinimumHeight(), limits.getMaximumHeight(), editor.getHeight()));
}

/** The stored factors lie within a pixel of each other: the panel is not laid out stretched. */
void expectEqualFactors (VyrProperties& properties)
{
    const auto width = properties.getProperty ("scaleWidth", {}).getDoubleValue();
    const auto height = properties.getProperty ("scaleHeight", {}).getDoubleValue();
    // Multiplying by logicalHeight turns the difference into pixels of panel height. For example,
    // 0.58 and 0.4 differ by 0.18, which is about 152 pixels.
    EXPECT_LE (std::abs (width - height) * VyrComponent::logicalHeight, 1.0) << width << " " << height;
}
} // namespace

TEST_F (VyrComponentTest, ZoomingOutStopsAtTheSmallestReadableZoomAndReopensUnstretched)
{
    // The processor's own settings, so the stored scale and factors are the ones a reopened editor
    // reads.
    auto& settings = *processor.properties;
    {
        VyrComponent editor (processor, settings);
        auto& panel = panelOf (editor);
        // The options menu drives the zoom the way a user would. The panel is cast to
        // IColourChanged by reference, which throws if the panel does not implement it.
        VyrPresetPopupMenu menu (processor, panel, dynamic_cast<IColourChanged&> (panel), editor);

        // After fifteen presses the scale has stopped at minimumZoom. After each press, the host's
        // clamping must not pull the two factors apart.
        for (int press = 0; press < 15; ++press)
        {
            menu.optionsMenuCallback (VyrPresetPopupMenu::scaleDownId); // "UI scale down"
            hostChecksSize (editor);
            expectEqualFactors (settings);
        }

        EXPECT_FLOAT_EQ (settings.getProperty ("scale", {}).getFloatValue(), VyrComponent::minimumZoom);
        // 832 by 438 is the logical 1600 by 844 at minimumZoom, truncated.
        EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (832, 438));
    }

    // A new editor on the same settings reopens at the same size, unstretched.
    VyrComponent reopened (processor, settings);
    EXPECT_EQ (reopened.getBounds().withZeroOrigin(), juce::Rectangle<int> (832, 438));
    expectEqualFactors (settings);
}

TEST_F (VyrComponentTest, AStretchedStoredSizeIsMendedWhenTheEditorOpens)
{
    // What an older version stored after zooming out too far.
    auto& settings = *processor.properties;
    // A scale of 0.353 lies below minimumZoom, and factors of 0.58 and 0.4 differ by about 152
    // pixels of height. Opening must raise the zoom to minimumZoom and store factors that match.
    settings.setProperty ("scale", "0.353");
    settings.setProperty ("scaleWidth", "0.58");
    settings.setProperty ("scaleHeight", "0.4");

    VyrComponent editor (processor, settings);

    EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (832, 438));
    expectEqualFactors (settings);
    EXPECT_FLOAT_EQ (panelOf (editor).getTransform().mat00, VyrComponent::minimumZoom);
}

TEST_F (VyrComponentTest, ClosingOneOfTwoEditorsLeavesTheOtherItsLookAndFeel)
{
    // Starts from the framework's default look-and-feel, so the final desktop check does not
    // depend on an earlier test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    VyrCore secondProcessor;
    auto firstSettings = openSettings();
    auto secondSettings = openSettings();

    // Whichever editor closes first, the other keeps its theme, and the desktop's default stays a
    // VyrLookAndFeel until both editors are gone.
    for (const auto closeFirstEditorFirst : { true, false })
    {
        SCOPED_TRACE (closeFirstEditorFirst ? "first closes first" : "second closes first");
        auto first = std::make_unique<VyrComponent> (processor, *firstSettings);
        auto second = std::make_unique<VyrComponent> (secondProcessor, *secondSettings);
        EXPECT_NE (&first->getLookAndFeel(), &second->getLookAndFeel()); // each editor's own theme

        auto& survivor = closeFirstEditorFirst ? *second : *first;
        (closeFirstEditorFirst ? first : second).reset();

        EXPECT_TRUE (usesVyrLookAndFeel (survivor));
        EXPECT_TRUE (usesVyrLookAndFeel (panelOf (survivor)));
        EXPECT_TRUE (desktopUsesVyrLookAndFeel());
        // The survivor still resolves the theme background to the default scheme's ff222222.
        EXPECT_EQ (survivor.findColour (IVyrLookAndFeel::themeBackgroundColourId).getARGB(), 0xff222222u);

        first.reset();
        second.reset();
        EXPECT_FALSE (desktopUsesVyrLookAndFeel());
    }
}

TEST_F (VyrComponentTest, FontsResolvedBeforeTheEditorOpenedAreResolvedAgain)
{
    // Reset first, so the first font lookup goes through the framework's own look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Gives the family of the typeface that a 20-point plain font of the given name resolves to.
    const auto familyOf = [] (const juce::String& name) { return juce::Font (name, 20.0f, juce::Font::plain).getTypefacePtr()->getName(); };

    // Fill the typeface cache through the framework's own look-and-feel first.
    const auto systemFamily = familyOf (VyrLookAndFeelBase::VyrDefaultFontName);
    // The system must not already resolve this name to Poppins, or the checks below would prove
    // nothing.
    ASSERT_NE (systemFamily, "Poppins");

    {
        auto properties = openSettings();
        VyrComponent editor (processor, *properties);
        // While the editor is open, the default name and the sans-serif name resolve to Poppins
        // and "title" to Russo One, even though the cache was filled beforehand.
        EXPECT_EQ (familyOf (VyrLookAndFeelBase::VyrDefaultFontName), "Poppins");
        EXPECT_EQ (familyOf (juce::Font::getDefaultSansSerifFontName()), "Poppins");
        EXPECT_EQ (familyOf ("title"), "Russo One");
    }

    // Closed: the desktop is back on the framework's fonts.
    EXPECT_EQ (familyOf (VyrLookAndFeelBase::VyrDefaultFontName), systemFamily);
}

TEST_F (VyrComponentTest, PaintsTheThemeBackgroundWithTheTopBarAndBandAreaOverIt)
{
    auto properties = openSettings();
    VyrComponent editor (processor, *properties);
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    // The default scheme's background; the top bar and the band area are derived from it.
    const juce::Colour background (0xff222222);

    // Editor pixels at the default zoom 0.59: the curve area, the top bar and the band area.
    const struct { juce::Point<int> at; juce::Colour colour; } cases[] = {
        { { 470, 250 }, background },
        { { 300, 20 }, background.overlaidWith (juce::Colour (0xee121212)) },
        { { 300, 440 }, background.brighter (0.05f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        const auto pixel = snapshot.getPixelAt (c.at.x, c.at.y);
        // A tolerance of one per channel allows for rounding in the blended overlay and the
        // brightened colour.
        EXPECT_NEAR (pixel.getRed(), c.colour.getRed(), 1);
        EXPECT_NEAR (pixel.getGreen(), c.colour.getGreen(), 1);
        EXPECT_NEAR (pixel.getBlue(), c.colour.getBlue(), 1);
    }
}
