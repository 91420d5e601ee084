#pragma once

#include "FftwComplexFft.h"

#include <complex>
#include <memory>
#include <vector>

/** A stereo signal through a 2 x 2 matrix of FIR filters (each output channel the sum of both
    inputs through their own filters), by uniformly partitioned overlap-save convolution on
    FFTW.

    The pair runs as one complex signal, left the real part and right the imaginary, through one
    complex transform each way per partition. With Z the spectrum of that signal and M[k] the
    conjugate of Z[N - k], the output pair's spectrum is P Z + Q M, P and Q made from the four
    filters; Q vanishes where both channels take the same filter and neither the other's (only
    stereo bands), and so do its products.

    The input spectra of the past partitions are kept apart from the filters, so a new filter
    matrix takes over with the whole history in place: for fadePartitions partitions the old and the
    new matrix both run and their outputs crossfade (gains that sum to one), and no change of
    filter ever starts from silence. The output is late by one partition.

    prepare() and Filter::set() allocate or run off the audio thread; process() is allocation-free.
    Standard library and FFTW only.
*/
class PartitionedConvolver
{
public:
    /** The spectra of one filter matrix for one partitioning. */
    class Filter
    {
    public:
        /** Room for numPartitions partitions of partitionSize (a power of two) samples. Allocates. */
        void resize (int partitionSize, int numPartitions);

        /** Takes the impulse responses (length samples each, at most numPartitions * partitionSize):
            toLeft from the left and the right input, toRight from the left and the right input.
            Without cross responses (null), each channel only filters itself. fft has twice the
            partition size. Off the audio thread; no allocation after resize(). */
        void set (const FftwComplexFft& fft, const float* leftToLeft, const float* rightToLeft, const float* leftToRight,
                  const float* rightToRight, int length);


    private:
        friend class PartitionedConvolver;

        int partitionSize = 0, numPartitions = 0, numBins = 0;
        bool mirrored = false; ///< whether Q has any bin other than zero
        /** P and Q in split real and imaginary parts, [partition * numBins + bin]. */
        std::vector<float> directReal, directImag, mirrorReal, mirrorImag;
        std::vector<std::complex<float>> timeScratch;
        std::vector<std::complex<float>> spectra[4];
    };

    /** One product of a filter partition's spectrum and an input spectrum (split complex). */
    struct Term
    {
        const float *hr, *hi, *xr, *xi;
    };

    //==============================================================================
    /** Sizes the history for filters of numPartitions partitions of partitionSize samples (a power
        of two, >= 16); a change of filter crossfades over fadePartitions (>= 1) partitions. Clears
        everything. Allocates. */
    void prepare (int partitionSize, int numPartitions, int fadePartitions);

    /** Clears the history and the output; the filters stay. */
    void reset() noexcept;

    /** Offers the filter matrix to take over (it must have this partitioning and stay unchanged
        until it is handed back by takeRetired()). Refused, returning false, while a crossfade is
        under way. Audio thread. */
    bool offer (const Filter* filter) noexcept;

    /** The filter that a finished crossfade has let go, once; null otherwise. Audio thread. */
    const Filter* takeRetired() noexcept;

    /** n stereo samples in place (equal pointers for mono), one partition late. Before any filter
        was offered, the output is silence. Allocation-free. */
    void process (float* left, float* right, int n) noexcept;

    [[nodiscard]] int getPartitionSize() const noexcept { return partitionSize; }
    [[nodiscard]] bool hasFilter() const noexcept { return current != nullptr; }
    [[nodiscard]] bool isCrossfading() const noexcept { return previous != nullptr; }

private:
    void runPartition() noexcept;
    /** The mirrored spectrum M of history slot. */
    void mirrorSlot (int slot) noexcept;
    /** Sum over the partitions of one filter matrix times the history, transformed back into a
        frame of 2 * partition points: the second half is the partition's output pair. */
    void convolve (const Filter& filter, std::complex<float>* frame) noexcept;

    int partitionSize = 0, numPartitions = 0, numBins = 0, fadePartitions = 1;
    std::unique_ptr<FftwComplexFft> fft;

    const Filter* current = nullptr;
    const Filter* previous = nullptr; ///< crossfading out
    const Filter* retired = nullptr;  ///< faded out, not yet taken back
    int fadeDone = 0;                 ///< partitions of the crossfade run so far

    int position = 0;                 ///< samples of the partition being gathered
    int newest = 0;                   ///< history slot of the newest partition
    bool mirrorsKept = false;         ///< whether every slot's M is up to date
    std::vector<std::complex<float>> input;  ///< the last two partitions of the pair
    std::vector<std::complex<float>> output; ///< a frame whose second half is the last partition's output pair
    std::vector<std::complex<float>> fadeOutput; ///< the frame of the filter fading out
    std::vector<float> historyReal, historyImag; ///< input spectra Z, [slot * numBins + bin]
    std::vector<float> mirrorReal, mirrorImag;   ///< their mirrors M, the same way
    std::vector<Term> terms; ///< the products that make the output pair's spectrum
    std::vector<float> sumReal, sumImag;
    std::vector<std::complex<float>> spectrum;
};
