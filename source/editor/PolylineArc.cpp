/*
 * Approximates a circular arc with straight segments 0.05 radians apart, with angles measured
 * clockwise from the top.
 */
#include "PolylineArc.h"

#include <cmath>

void PolylineArc::addTo (juce::Path& path, juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    const auto pointAt = [&] (float angle)
    { return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)); };

    path.startNewSubPath (pointAt (fromAngle));

    for (int step = 1;; ++step)
    {
        const auto angle = fromAngle + 0.05f * (float) step;

        if (angle >= toAngle)
            break;

        path.lineTo (pointAt (angle));
    }

    // The path always ends exactly on toAngle: from 0 to 0.12, points fall at 0.05, 0.10 and then
    // 0.12.
    path.lineTo (pointAt (toAngle));
}
