#pragma once

#include <complex>
#include <memory>

struct kiss_fftr_state;

/** Real FFT of a fixed even length, on KissFFT's single-precision build.

    The transforms are unnormalised: X[k] = sum over n of x[n] * e^(-2 pi i k n / N), for k = 0 .. N/2,
    and inverse() of X gives N times x. The constructor allocates the transform states, so build the
    object off the audio thread; forward() and inverse() never allocate and may run on the audio
    thread. One object serves one thread at a time (the states hold scratch space).
*/
class RealFft
{
public:
    /** Allocates the state for size points; throws std::invalid_argument unless size is even and
        at least 2. Not real-time safe. */
    explicit RealFft (int size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    //==============================================================================
    /** Transforms getSize() samples of input into getSize() / 2 + 1 bins of output. Real-time safe. */
    void forward (const float* input, std::complex<float>* output) const noexcept;

    /** Transforms getSize() / 2 + 1 bins of input (the imaginary parts of the first and the last
        ignored) into getSize() samples of output, unnormalised. Real-time safe. */
    void inverse (const std::complex<float>* input, float* output) const noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    struct StateDeleter
    {
        void operator() (kiss_fftr_state* state) const noexcept;
    };

    int size;
    std::unique_ptr<kiss_fftr_state, StateDeleter> state, inverseState;
};
