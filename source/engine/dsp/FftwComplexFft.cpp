#include "FftwComplexFft.h"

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

fftwf_complex* asFftw (const std::complex<float>* p) noexcept
{
    // The complex transforms out of place leave their input alone.
    return reinterpret_cast<fftwf_complex*> (const_cast<std::complex<float>*> (p));
}

/** Whether FFTW may transform these arrays in place of the ones it planned on (aligned alike). */
bool alignedAsPlanned (const std::complex<float>* a, const std::complex<float>* b) noexcept
{
    return a != b && fftwf_alignment_of (reinterpret_cast<float*> (asFftw (a))) == 0
        && fftwf_alignment_of (reinterpret_cast<float*> (asFftw (b))) == 0;
}
} // namespace

struct FftwComplexFft::Plans
{
    fftwf_complex* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;

    /** Under the planner's lock. */
    ~Plans()
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        fftwf_free (in);
        fftwf_free (out);
    }
};

FftwComplexFft::FftwComplexFft (int sizeToUse)
    : size (sizeToUse)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("FftwComplexFft: the size must be a power of two and at least 2");

    const std::lock_guard<std::mutex> guard (plannerLock());
    plans = new Plans;
    plans->in = fftwf_alloc_complex ((size_t) size);
    plans->out = fftwf_alloc_complex ((size_t) size);

    // Estimated plans: measuring would take the better part of a second for every size.
    if (plans->in != nullptr && plans->out != nullptr)
    {
        plans->forward = fftwf_plan_dft_1d (size, plans->in, plans->out, FFTW_FORWARD, FFTW_ESTIMATE);
        plans->inverse = fftwf_plan_dft_1d (size, plans->in, plans->out, FFTW_BACKWARD, FFTW_ESTIMATE);
    }

    if (plans->forward == nullptr || plans->inverse == nullptr)
    {
        delete plans;
        throw std::bad_alloc();
    }
}

FftwComplexFft::~FftwComplexFft()
{
    const std::lock_guard<std::mutex> guard (plannerLock());
    delete plans;
}

namespace
{
void execute (fftwf_plan plan, fftwf_complex* planIn, fftwf_complex* planOut, const std::complex<float>* input,
              std::complex<float>* output, int size) noexcept
{
    if (alignedAsPlanned (input, output))
    {
        fftwf_execute_dft (plan, asFftw (input), asFftw (output));
        return;
    }

    // Misaligned or in place: through the arrays the plan was made on.
    std::copy (input, input + size, reinterpret_cast<std::complex<float>*> (planIn));
    fftwf_execute (plan);
    const auto* result = reinterpret_cast<const std::complex<float>*> (planOut);
    std::copy (result, result + size, output);
}
} // namespace

void FftwComplexFft::forward (const std::complex<float>* input, std::complex<float>* output) const noexcept
{
    execute (plans->forward, plans->in, plans->out, input, output, size);
}

void FftwComplexFft::inverse (const std::complex<float>* input, std::complex<float>* output) const noexcept
{
    execute (plans->inverse, plans->in, plans->out, input, output, size);
}
