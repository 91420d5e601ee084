#include "MeanSquareWindow.h"

#include <algorithm>
#include <numeric>

namespace
{
// Taken off the running sum with every sample, together with the clamp at 0, so that a window
// that has gone silent reads exactly 0 at once instead of a rounding residue.
constexpr double silenceBias = static_cast<double> (1.0e-12f);
} // namespace

MeanSquareWindow::MeanSquareWindow (std::uint64_t lengthInSamples)
{
    setLength (lengthInSamples);
}

void MeanSquareWindow::setLength (std::uint64_t lengthInSamples)
{
    length = std::max<std::uint64_t> (lengthInSamples, 1);
    inverseLength = 1.0 / static_cast<double> (length);
    squares.assign (static_cast<size_t> (length), 0.0f);
    writeIndex = 0;
    sum = 0.0;
}

inline float MeanSquareWindow::step (float x) noexcept
{
    auto& slot = squares[static_cast<size_t> (writeIndex)];
    sum = std::max (sum - static_cast<double> (slot) - silenceBias, 0.0);
    slot = x * x;
    sum += static_cast<double> (slot);

    if (++writeIndex == length)
    {
        writeIndex = 0;

        // The bias and the rounding of the running sum pile up over hours of signal; starting
        // each pass through the ring from the exact sum bounds the error by one window's worth.
        sum = std::accumulate (squares.begin(), squares.end(), 0.0);
    }

    return static_cast<float> (sum * inverseLength);
}

float MeanSquareWindow::processSample (float x) noexcept
{
    return step (x);
}

void MeanSquareWindow::processBlock (const float* x, float* meanSquares, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        meanSquares[i] = step (x[i]);
}
