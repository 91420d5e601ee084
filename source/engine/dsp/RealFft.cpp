#include "RealFft.h"

#include <kiss_fftr.h>

#include <new>
#include <stdexcept>

// kiss_fft_cpx and std::complex<float> are both a pair of floats, real part first.
static_assert (sizeof (kiss_fft_cpx) == sizeof (std::complex<float>), "KissFFT must be the float build");
static_assert (sizeof (kiss_fft_scalar) == sizeof (float), "KissFFT must be the float build");

RealFft::RealFft (int sizeToUse)
    : size (sizeToUse)
{
    // KissFFT's real transform packs N real samples into N/2 complex ones, so N must be even.
    if (size < 2 || size % 2 != 0)
        throw std::invalid_argument ("RealFft: the size must be even and at least 2");

    state.reset (kiss_fftr_alloc (size, 0, nullptr, nullptr));
    inverseState.reset (kiss_fftr_alloc (size, 1, nullptr, nullptr));

    if (state == nullptr || inverseState == nullptr)
        throw std::bad_alloc();
}

RealFft::~RealFft() = default;

void RealFft::StateDeleter::operator() (kiss_fftr_state* s) const noexcept
{
    kiss_fftr_free (s);
}

void RealFft::forward (const float* input, std::complex<float>* output) const noexcept
{
    kiss_fftr (state.get(), input, reinterpret_cast<kiss_fft_cpx*> (output));
}

void RealFft::inverse (const std::complex<float>* input, float* output) const noexcept
{
    kiss_fftri (inverseState.get(), reinterpret_cast<const kiss_fft_cpx*> (input), output);
}
