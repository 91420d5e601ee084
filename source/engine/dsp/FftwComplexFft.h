#pragma once

#include <complex>

/** Complex FFT of a fixed power-of-two length on FFTW's single-precision build, for the transforms
    that run on the audio thread many times a block: FFTW's vectorised codelets take a quarter of
    KissFFT's time there, and one complex transform carries a stereo pair (left as the real part,
    right as the imaginary) in two thirds of the time of two real ones. Unnormalised both ways:
    forward() gives X[k] = sum over n of x[n] * e^(-2 pi i k n / N), inverse() of X gives N times x.

    FFTW's planner is not thread-safe: plans are made and destroyed under one lock, so build and
    destroy the object off the audio thread; forward() and inverse() never lock nor allocate. One
    object serves one thread at a time (the transforms share its buffers).
*/
class FftwComplexFft
{
public:
    /** Plans the transforms of size points; throws std::invalid_argument unless size is a power
        of two and at least 2. Not real-time safe. */
    explicit FftwComplexFft (int size);
    ~FftwComplexFft();

    FftwComplexFft (const FftwComplexFft&) = delete;
    FftwComplexFft& operator= (const FftwComplexFft&) = delete;

    //==============================================================================
    /** Transforms getSize() points of input into getSize() bins of output. Real-time safe. */
    void forward (const std::complex<float>* input, std::complex<float>* output) const noexcept;

    /** Transforms getSize() bins of input back into getSize() points of output, unnormalised.
        Real-time safe. */
    void inverse (const std::complex<float>* input, std::complex<float>* output) const noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    int size;
    /** FFTW's plans and the buffers they were made on, opaque here so that only the source
        file sees FFTW. */
    struct Plans;
    Plans* plans = nullptr;
};
