#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

/** Soft drop shadows of a path, in one or more layers of colour, blur radius and offset.

    Each layer's blurred mask is rendered once at the context's physical pixel scale and kept
    until the path or that scale changes, so repainting a control costs one image draw per
    layer. The blur is three successive box blurs, which is indistinguishable from a Gaussian
    of standard deviation radius / 2 and costs the same at any radius. Message thread only.
*/
class PathShadow
{
public:
    /** One shadow: colour (its alpha is the shadow's strength), blur radius and offset in logical pixels. */
    struct Layer
    {
        juce::Colour colour;
        int radius = 0;
        juce::Point<int> offset;
    };

    /** The layers are drawn in the given order and fixed for the object's life. */
    PathShadow (std::initializer_list<Layer> shadowLayers);

    /** Draws the shadow of path, in g's current coordinates; the path itself is not drawn. */
    void render (juce::Graphics& g, const juce::Path& path);

private:
    /** A blurred single-channel mask and the physical-pixel position of its top-left corner. */
    struct Mask
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    void updateMasks (const juce::Path& path, float scale);
    [[nodiscard]] static Mask renderMask (const juce::Path& path, float scale, float radius);
    static void blur (juce::Image& image, float sigma);

    std::vector<Layer> layers;
    std::vector<Mask> masks;
    juce::Path maskedPath;
    float maskScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathShadow)
};
