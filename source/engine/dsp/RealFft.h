#pragma once

#include <complex>
#include <memory>

struct kiss_fftr_state;

/** Forward real FFT of a fixed even length, on KissFFT's single-precision build.

    The transform is unnormalised: X[k] = sum over n of x[n] * e^(-2 pi i k n / N), for k = 0 .. N/2.
    The constructor allocates the transform state, so build the object off the audio thread;
    forward() never allocates and may run on the audio thread.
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

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    struct StateDeleter
    {
        void operator() (kiss_fftr_state* state) const noexcept;
    };

    int size;
    std::unique_ptr<kiss_fftr_state, StateDeleter> state;
};
