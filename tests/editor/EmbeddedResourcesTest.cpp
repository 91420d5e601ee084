/*
 * Checks the assets compiled into the binary: each toolbar icon is a 24 x 24 SVG whose opaque
 * black can be swapped for another colour, each embedded font has its expected byte size, family
 * and style, and the noise texture is a faint 60 x 60 tile of many greys. The icon test parses
 * each SVG, renders it through countPixels, and compares pixel counts before and after
 * replaceColour.
 */
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{
// Pairs an embedded asset with a name, which is used only as the trace label when a check fails.
struct Resource
{
    const char* name;
    const char* data;
    int size;
};

// An icon left out of this table is not checked.
const Resource icons[] = {
    { "insert_drive_file24px_svg", BinaryData::insert_drive_file24px_svg, BinaryData::insert_drive_file24px_svgSize },
    { "save24px_svg", BinaryData::save24px_svg, BinaryData::save24px_svgSize },
    { "undo24px_svg", BinaryData::undo24px_svg, BinaryData::undo24px_svgSize },
    { "redo24px_svg", BinaryData::redo24px_svg, BinaryData::redo24px_svgSize },
    { "search24px_svg", BinaryData::search24px_svg, BinaryData::search24px_svgSize },
    { "delete_24dp__svg", BinaryData::delete_24dp__svg, BinaryData::delete_24dp__svgSize },
    { "file_copy_24dp__svg", BinaryData::file_copy_24dp__svg, BinaryData::file_copy_24dp__svgSize },
    { "star_filled_24dp_svg", BinaryData::star_filled_24dp_svg, BinaryData::star_filled_24dp_svgSize },
};

/** Counts the pixels of a 48 x 48 rendering of the drawable that have exactly the given colour. */
int countPixels (juce::Drawable& drawable, juce::Colour colour)
{
    // Cleared to transparent, so only pixels the drawable paints can match; anti-aliased edge
    // pixels are blended and never match the opaque colour exactly.
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    {
        // The Graphics is scoped so it is destroyed before the pixels are read.
        juce::Graphics g (image);
        // Centred placement scales the 24 x 24 view box up to fill the 48 x 48 image.
        drawable.drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
    }

    auto count = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;
    return count;
}
} // namespace

TEST (EmbeddedResources, IconsAre24PixelSvgsDrawnInOpaqueBlackSoButtonsCanRecolourThem)
{
    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        // The size is passed explicitly, so the embedded data need not end in a null byte.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (icon.data, icon.size));
        ASSERT_NE (xml, nullptr);
        // All three attributes must match as strings, so an icon declared at another size or view
        // box fails even if it would render the same.
        EXPECT_EQ (xml->getStringAttribute ("width"), "24");
        EXPECT_EQ (xml->getStringAttribute ("height"), "24");
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 24 24");

        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);

        // The icon buttons replace opaque black by their own colours (normal, on, hover).
        const auto black = countPixels (*drawable, juce::Colours::black);
        // More than 144 of the 2304 pixels, one sixteenth, must be solid black, so an icon drawn
        // mostly in grey or another colour fails.
        EXPECT_GT (black, 48 * 48 / 16);
        // replaceColour must report a change; afterwards no black remains and the red count equals
        // the former black count, so every black shape was recoloured.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::red));
        EXPECT_EQ (countPixels (*drawable, juce::Colours::black), 0);
        EXPECT_EQ (countPixels (*drawable, juce::Colours::red), black);
    }
}

TEST (EmbeddedResources, FontsLoadAsTheirFamiliesAndWeights)
{
    // expectedSize pins each file's byte length, so a different file under the same name is
    // caught.
    const struct { const char* data; int size; int expectedSize; const char* family; const char* style; } fonts[] = {
        { BinaryData::PoppinsRegular_ttf, BinaryData::PoppinsRegular_ttfSize, 158240, "Poppins", "Regular" },
        { BinaryData::PoppinsMedium_ttf, BinaryData::PoppinsMedium_ttfSize, 156520, "Poppins", "Medium" },
        { BinaryData::PoppinsSemiBold_ttf, BinaryData::PoppinsSemiBold_ttfSize, 155232, "Poppins", "SemiBold" },
        { BinaryData::RussoOneRegular_ttf, BinaryData::RussoOneRegular_ttfSize, 37480, "Russo One", "Regular" },
    };

    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.family + juce::String (" ") + font.style);
        EXPECT_EQ (font.size, font.expectedSize);
        // The typeface is built from the embedded bytes, so its name and style come from the font
        // file itself.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (font.data, (size_t) font.size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), font.family);
        EXPECT_EQ (typeface->getStyle(), font.style);
    }
}

TEST (EmbeddedResources, NoiseTextureIsASubtle60PixelTile)
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::noise_png, (size_t) BinaryData::noise_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 60);
    EXPECT_EQ (image.getHeight(), 60);
    EXPECT_TRUE (image.hasAlphaChannel());

    auto maximumAlpha = 0;
    auto distinctGreys = std::set<juce::uint8>();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            maximumAlpha = juce::jmax (maximumAlpha, (int) pixel.getAlpha());
            // Fully transparent pixels show no grey, so only visible ones are counted.
            if (pixel.getAlpha() > 0)
                distinctGreys.insert (pixel.getRed());
        }

    // Grain, not a picture: faint everywhere, and many different greys.
    EXPECT_LE (maximumAlpha, 24);
    // The red channel is taken as the grey level; more than 100 distinct levels means grain rather
    // than a few flat tones.
    EXPECT_GT (distinctGreys.size(), 100u);
}
