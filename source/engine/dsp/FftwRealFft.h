#pragma once

#include <complex>

/** Real FFT of a fixed power-of-two length on FFTW's single-precision build, for the transforms
    that run on the audio thread many times a block: FFTW's vectorised codelets take a quarter of
    KissFFT's time there. The same convention as RealFft: X[k] = sum over n of x[n] * e^(-2 pi i k n / N)
    for k = 0 .. N/2, and inverse() of X gives N times x.

    FFTW's planner is not thread-safe: plans are made and destroyed under one lock, so build and
    destroy the object off the audio thread; forward() and inverse() never lock nor allocate. One
    object serves one thread at a time (the transforms share its buffers).
*/
class FftwRealFft
{
public:
    /** Plans the transforms of size points; throws std::invalid_argument unless size is a power
        of two and at least 2. Not real-time safe. */
    explicit FftwRealFft (int size);
    ~FftwRealFft();

    FftwRealFft (const FftwRealFft&) = delete;
    FftwRealFft& operator= (const FftwRealFft&) = delete;

    //==============================================================================
    /** Transforms getSize() samples of input into getSize() / 2 + 1 bins of output. Real-time safe. */
    void forward (const float* input, std::complex<float>* output) const noexcept;

    /** Transforms getSize() / 2 + 1 bins of input (the imaginary parts of the first and the last
        ignored) into getSize() samples of output, unnormalised. The input is overwritten: FFTW's
        inverse real transform works in it. Real-time safe. */
    void inverse (std::complex<float>* input, float* output) const noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    int size;
    /** FFTW's plans and the buffers they were made on, opaque here so that only the source
        file sees FFTW. */
    struct Plans;
    Plans* plans = nullptr;
};
