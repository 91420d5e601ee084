/*
 * Draws soft shadows of a path. For each layer, the path is filled into a single-channel mask at
 * physical pixel scale, blurred by three box-blur passes, and drawn in the layer colour at its
 * offset. updateMasks rebuilds the masks only when the path, the scale or the mask count changes,
 * so unchanged repaints reuse them.
 */
#include "PathShadow.h"

#include <array>
#include <cmath>

namespace
{
constexpr int blurPasses = 3;

/** Widths of the box blurs whose succession best matches a Gaussian of the given deviation. */
std::array<int, blurPasses> boxWidthsFor (float sigma)
{
    const auto n = static_cast<float> (blurPasses);
    // The width of equal boxes whose combined variance, (w² − 1) / 12 each, would equal sigma
    // squared.
    const auto ideal = std::sqrt (12.0f * sigma * sigma / n + 1.0f);
    auto lower = static_cast<int> (std::floor (ideal));

    if (lower % 2 == 0)
        --lower;

    const auto fl = static_cast<float> (lower);
    // The number of passes that use lower instead of lower + 2, so that the summed variance comes
    // nearest sigma squared. For example, sigma 2 gives an ideal of 4.12, lower 4 made odd as 3,
    // and a count of lround(1.5) = 2, so the widths are 3, 3, 5.
    const auto lowerCount = std::lround ((12.0f * sigma * sigma - n * fl * fl - 4.0f * n * fl - 3.0f * n) / (-4.0f * fl - 4.0f));

    std::array<int, blurPasses> widths {};

    for (int i = 0; i < blurPasses; ++i)
        widths[(size_t) i] = i < lowerCount ? lower : lower + 2;

    return widths;
}

/** Box blur of count values spaced stride bytes apart, in place; values beyond the ends are zero. */
void boxBlurLine (juce::uint8* data, int count, int stride, int width, std::vector<juce::uint8>& scratch)
{
    const auto half = width / 2;
    scratch.resize ((size_t) count);

    // Copied first, because writing blurred values in place would feed them into the sums that
    // follow.
    for (int i = 0; i < count; ++i)
        scratch[(size_t) i] = data[i * stride];

    int sum = 0;

    // Primes the running sum so that at the first step it covers the in-range part of the window,
    // from 0 to half.
    for (int i = 0; i < juce::jmin (half, count); ++i)
        sum += scratch[(size_t) i];

    for (int i = 0; i < count; ++i)
    {
        if (i + half < count)
            sum += scratch[(size_t) (i + half)];

        if (i - half - 1 >= 0)
            sum -= scratch[(size_t) (i - half - 1)];

        // Divides by the full width even where the window runs past an end, so edges fade toward
        // zero; adding width / 2 rounds to the nearest value.
        data[i * stride] = static_cast<juce::uint8> ((sum + width / 2) / width);
    }
}
} // namespace

//==============================================================================
PathShadow::PathShadow (std::initializer_list<Layer> shadowLayers)
    : layers (shadowLayers)
{
}

void PathShadow::render (juce::Graphics& g, const juce::Path& path)
{
    if (path.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    updateMasks (path, scale);

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];
        const auto& mask = masks[i];
        // Maps mask pixels to logical coordinates: placed at the physical origin, scaled down,
        // then shifted by the layer's logical offset.
        const auto toLogical = juce::AffineTransform::translation (mask.origin.toFloat())
                                   .scaled (1.0f / scale)
                                   .translated (layer.offset.toFloat());

        g.setColour (layer.colour);
        // With the alpha-fill flag set, the mask gives only coverage and the current colour does
        // the painting.
        g.drawImageTransformed (mask.image, toLogical, true);
    }
}

void PathShadow::updateMasks (const juce::Path& path, float scale)
{
    if (masks.size() == layers.size() && scale == maskScale && path == maskedPath)
        return;

    masks.clear();

    for (const auto& layer : layers)
        masks.push_back (renderMask (path, scale, (float) layer.radius));

    maskedPath = path;
    maskScale = scale;
}

PathShadow::Mask PathShadow::renderMask (const juce::Path& path, float scale, float radius)
{
    // A Gaussian has fallen below one 8-bit step three deviations out.
    const auto sigma = 0.5f * radius * scale;
    // For example, radius 4 at scale 2 gives sigma 4 and a margin of 13 pixels on each side.
    const auto margin = static_cast<int> (std::ceil (3.0f * sigma)) + 1;
    const auto bounds = path.getBoundsTransformed (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer().expanded (margin);

    Mask mask { juce::Image (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true), bounds.getPosition() };

    {
        juce::Graphics mg (mask.image);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path, juce::AffineTransform::scale (scale).translated (-bounds.getPosition().toFloat()));
    }

    // A zero radius leaves the hard-edged fill unblurred.
    if (sigma > 0.0f)
        blur (mask.image, sigma);

    return mask;
}

void PathShadow::blur (juce::Image& image, float sigma)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::vector<juce::uint8> scratch;

    for (const auto width : boxWidthsFor (sigma))
    {
        for (int y = 0; y < pixels.height; ++y)
            boxBlurLine (pixels.getLinePointer (y), pixels.width, pixels.pixelStride, width, scratch);

        for (int x = 0; x < pixels.width; ++x)
            boxBlurLine (pixels.getPixelPointer (x, 0), pixels.height, pixels.lineStride, width, scratch);
    }
}
