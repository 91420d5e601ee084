#include "editor/PathShadow.h"

#include <gtest/gtest.h>

namespace
{
/** Renders the shadow of a 40 x 40 square at (30, 30) into a transparent 100 x 100 image. */
juce::Image renderSquareShadow (PathShadow& shadow, float scale = 1.0f, juce::Rectangle<float> square = { 30.0f, 30.0f, 40.0f, 40.0f })
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (100 * scale), juce::roundToInt (100 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::Path path;
    path.addRectangle (square);
    shadow.render (g, path);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

/** Mean alpha of the two pixels on either side of a vertical or horizontal edge at (x, y). */
int alphaAcrossEdge (const juce::Image& image, int x, int y, bool vertical)
{
    return vertical ? (alphaAt (image, x - 1, y) + alphaAt (image, x, y)) / 2
                    : (alphaAt (image, x, y - 1) + alphaAt (image, x, y)) / 2;
}
} // namespace

TEST (PathShadow, SoftEdgeCentredOnTheOffsetOutline)
{
    PathShadow shadow { { juce::Colours::black, 8, { 0, 6 } } };
    const auto image = renderSquareShadow (shadow);

    // Inside, far from the edges, the shadow is solid; half-way across the edge it is half as
    // strong; a radius beyond the edge it has faded nearly out, three deviations out completely.
    EXPECT_GE (alphaAt (image, 50, 56), 250);
    EXPECT_NEAR (alphaAcrossEdge (image, 30, 56, true), 128, 4);
    EXPECT_NEAR (alphaAcrossEdge (image, 50, 76, false), 128, 4); // bottom edge moved down by the offset
    EXPECT_LT (alphaAt (image, 50, 84), 12);
    EXPECT_EQ (alphaAt (image, 50, 90), 0);
    EXPECT_EQ (alphaAt (image, 50, 18), 0);
    EXPECT_LT (alphaAt (image, 50, 30), alphaAt (image, 50, 76)); // offset: less above than below
}

TEST (PathShadow, ColourAlphaSetsTheStrengthAndLayersAddUp)
{
    PathShadow weak { { juce::Colour (0x46000000), 6, { 0, 0 } } };
    PathShadow layered { { juce::Colour (0x46000000), 6, { 0, 0 } }, { juce::Colour (0x46000000), 16, { 0, 0 } } };
    const auto weakImage = renderSquareShadow (weak);
    const auto layeredImage = renderSquareShadow (layered);

    EXPECT_NEAR (alphaAt (weakImage, 50, 50), 0x46, 2);
    EXPECT_GT (alphaAt (layeredImage, 50, 50), alphaAt (weakImage, 50, 50));
    EXPECT_EQ (weakImage.getPixelAt (50, 50).getRed(), 0);
}

TEST (PathShadow, FollowsAChangedPathAndScale)
{
    PathShadow shadow { { juce::Colours::black, 4, { 0, 0 } } };

    const auto first = renderSquareShadow (shadow);
    const auto moved = renderSquareShadow (shadow, 1.0f, { 10.0f, 10.0f, 20.0f, 20.0f });
    EXPECT_GE (alphaAt (first, 50, 50), 250);
    EXPECT_EQ (alphaAt (moved, 50, 50), 0);
    EXPECT_GE (alphaAt (moved, 20, 20), 250);

    // At twice the pixel density the same logical shadow lands on the doubled pixel positions.
    const auto doubled = renderSquareShadow (shadow, 2.0f);
    EXPECT_GE (alphaAt (doubled, 100, 100), 250);
    EXPECT_NEAR (alphaAcrossEdge (doubled, 60, 100, true), 128, 4);
    EXPECT_EQ (alphaAt (doubled, 100, 30), 0);
}

TEST (PathShadow, ZeroRadiusIsAHardOffsetCopy)
{
    PathShadow shadow { { juce::Colours::black, 0, { 5, 5 } } };
    const auto image = renderSquareShadow (shadow);

    EXPECT_EQ (alphaAt (image, 36, 36), 255);
    EXPECT_EQ (alphaAt (image, 33, 50), 0);
    EXPECT_EQ (alphaAt (image, 74, 74), 255);
}
