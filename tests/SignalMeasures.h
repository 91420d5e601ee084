#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** Largest magnitude of x over [from, to). */
inline float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;

    for (size_t i = from; i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i]));

    return largest;
}

/** Largest second difference of x over [from, to), where both neighbours exist: how hard the
    waveform bends, a click's mark. */
inline float largestSecondDifference (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;

    for (size_t i = std::max<size_t> (from, 1); i < to && i + 1 < x.size(); ++i)
        largest = std::max (largest, std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));

    return largest;
}

/** x through an eighth-order Butterworth high-pass at 1 kHz, in double, at sampleRate: a 100 Hz
    tone leaves less than -150 dB of itself, so what remains is what a change splatters above
    1 kHz. */
inline std::vector<double> aboveOneKilohertz (const float* x, size_t n, double sampleRate)
{
    constexpr double sectionQs[] = { 0.50979561, 0.60134488, 0.89997619, 2.5629153 };
    const double w = 2.0 * 3.14159265358979323846 * 1000.0 / sampleRate;
    std::vector<double> y (x, x + n);

    for (const double q : sectionQs)
    {
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto& v : y)
        {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

/** The click a change made at sample stepAt of a rendered stereo pair: the peak of everything
    above 1 kHz from a tenth of a second before the step to a tenth before the end, relative to the
    louder steady output (the tenth before the step, past the start-up, and the last tenth,
    past every glide), in dB, either channel. A 100 Hz tone leaves nothing there but the click. */
inline double clickLevelDb (const std::vector<float> (&channels)[2], size_t stepAt, double sampleRate)
{
    const size_t tenth = (size_t) sampleRate / 10, length = channels[0].size();
    double steady = 0.0, click = 0.0;
    for (const auto& channel : channels)
    {
        steady = std::max ({ steady, (double) peak (channel, stepAt - tenth, stepAt), (double) peak (channel, length - tenth, length) });
        const auto high = aboveOneKilohertz (channel.data(), channel.size(), sampleRate);
        for (size_t i = stepAt - tenth; i < length - tenth; ++i)
            click = std::max (click, std::abs (high[i]));
    }
    return 20.0 * std::log10 (std::max (click, 1.0e-12) / std::max (steady, 1.0e-12));
}
