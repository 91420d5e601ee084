#pragma once

#include <juce_graphics/juce_graphics.h>

/** A circular arc drawn as a polyline with a point every 0.05 radians, so that stroked ends stay
    where the end points are rather than where an arc's curve segments place them.
*/
struct PolylineArc
{
    /** Adds a new sub-path from fromAngle to toAngle (radians, clockwise from the top, fromAngle below
        toAngle) on the circle of the given radius around centre. */
    static void addTo (juce::Path&, juce::Point<float> centre, float radius, float fromAngle, float toAngle);
};
