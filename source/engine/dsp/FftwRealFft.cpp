#include "FftwRealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

// fftwf_complex and std::complex<float> are both a pair of floats, real part first.
static_assert (sizeof (fftwf_complex) == sizeof (std::complex<float>), "FFTW must be the single-precision build");

namespace
{
/** Every instance of the plug-in in the process makes plans on its own threads. */
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

bool aligned (const void* a, const void* b) noexcept
{
    // Arrays aligned as the planner's own may be transformed in place of them.
    return fftwf_alignment_of (const_cast<float*> (static_cast<const float*> (a))) == 0
        && fftwf_alignment_of (const_cast<float*> (static_cast<const float*> (b))) == 0;
}
} // namespace

struct FftwRealFft::Plans
{
    float* time = nullptr;
    fftwf_complex* bins = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;

    /** Under the planner's lock. */
    ~Plans()
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        fftwf_free (time);
        fftwf_free (bins);
    }
};

FftwRealFft::FftwRealFft (int sizeToUse)
    : size (sizeToUse)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("FftwRealFft: the size must be a power of two and at least 2");

    const std::lock_guard<std::mutex> guard (plannerLock());
    plans = new Plans;
    plans->time = fftwf_alloc_real ((size_t) size);
    plans->bins = fftwf_alloc_complex ((size_t) (size / 2 + 1));

    // Estimated plans: measuring would take the better part of a second for every size.
    if (plans->time != nullptr && plans->bins != nullptr)
    {
        plans->forward = fftwf_plan_dft_r2c_1d (size, plans->time, plans->bins, FFTW_ESTIMATE);
        plans->inverse = fftwf_plan_dft_c2r_1d (size, plans->bins, plans->time, FFTW_ESTIMATE);
    }

    if (plans->forward == nullptr || plans->inverse == nullptr)
    {
        delete plans;
        throw std::bad_alloc();
    }
}

FftwRealFft::~FftwRealFft()
{
    const std::lock_guard<std::mutex> guard (plannerLock());
    delete plans;
}

void FftwRealFft::forward (const float* input, std::complex<float>* output) const noexcept
{
    auto* bins = reinterpret_cast<fftwf_complex*> (output);

    // The forward real transform leaves its input alone.
    if (aligned (input, output))
    {
        fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (input), bins);
        return;
    }

    std::copy (input, input + size, plans->time);
    fftwf_execute (plans->forward);
    const auto* from = reinterpret_cast<const std::complex<float>*> (plans->bins);
    std::copy (from, from + size / 2 + 1, output);
}

void FftwRealFft::inverse (std::complex<float>* input, float* output) const noexcept
{
    auto* bins = reinterpret_cast<fftwf_complex*> (input);

    if (aligned (input, output))
    {
        fftwf_execute_dft_c2r (plans->inverse, bins, output);
        return;
    }

    std::copy (input, input + size / 2 + 1, reinterpret_cast<std::complex<float>*> (plans->bins));
    fftwf_execute (plans->inverse);
    std::copy (plans->time, plans->time + size, output);
}
