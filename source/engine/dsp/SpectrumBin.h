#pragma once

#include <atomic>

/** One bin of the analyser's spectrum, shared without locks between the audio thread and the
    spectrum view.

    `frequency` and `magnitude` are written by the analyser on the audio thread and read whole by
    the view on the message thread (relaxed loads are enough: every value is display-only and no
    ordering between bins is relied on). `displayLevel` belongs to the view alone; the analyser
    never touches it.
*/
struct SpectrumBin
{
    /** Centre frequency of the bin in Hz. */
    std::atomic<double> frequency { 0.0 };

    /** Linear magnitude of the latest frame, on the analyser's display scale. */
    std::atomic<double> magnitude { 0.0 };

    /** Smoothed 0..1 level kept by the view between paints (message thread only). */
    double displayLevel = 0.0;

    static_assert (std::atomic<double>::is_always_lock_free, "bins are read while the audio thread writes them");
};
