#pragma once

#include "EqFilterAdvanced.h"
#include "RealFft.h"
#include "core/EqSetting.h"

#include <array>
#include <memory>
#include <vector>

/** Designs the symmetric FIR filters that give the band chain's magnitude without its phase.

    The bands act on a stereo pair through their channel modes: at each frequency a stereo band is
    its gain on both channels, a left or right band its gain on one, a mid or side band its gain on
    L + R or L - R. In chain order these make one real 2 x 2 matrix per frequency, whose four entries
    are sampled from the bands' own responses (EqFilterAdvanced, as the curve view draws them: the
    scaled gain plus the dynamic gain of the moment), turned into zero-phase impulse responses and
    cut to 2 * halfLength + 1 taps with a Hamming window, centred on tap halfLength.

    Runs off the audio thread: prepare() allocates, the rest only reads its own buffers. Standard
    library only.
*/
class LinearPhaseDesign
{
public:
    /** Keeps its own copies of count band records and their filters. */
    explicit LinearPhaseDesign (int count);

    //==============================================================================
    /** Filters of 2 * halfLength + 1 taps for sampleRate Hz. Allocates. */
    void prepare (double sampleRate, int halfLength);

    /** Copies the records (count of them) and returns whether what shapes the response changed
        since the last call: which bands sound (on, enabled, not left out for a solo audition),
        their types, gains, frequencies, Qs, slopes and channel modes. */
    bool takeBands (const EqSetting* bands);

    /** Designs the filters from the records last taken. */
    void design();

    //==============================================================================
    enum Path
    {
        leftToLeft = 0,
        rightToLeft,
        leftToRight,
        rightToRight
    };

    /** The impulse response of one path, getLength() taps. */
    [[nodiscard]] const float* getResponse (Path path) const noexcept { return responses[(size_t) path].data(); }

    /** Whether either channel takes anything from the other (a mid or side band sounds). */
    [[nodiscard]] bool hasCrossPaths() const noexcept { return crossPaths; }

    [[nodiscard]] int getLength() const noexcept { return 2 * halfLength + 1; }

private:
    [[nodiscard]] bool isSounding (int band) const noexcept;

    int count;
    std::vector<EqSetting> records;
    std::vector<std::unique_ptr<EqFilterAdvanced>> filters;
    std::vector<std::array<float, 8>> shapes; ///< per band: what shaped the last design
    int auditioned = -1;

    double sampleRate = 44100.0;
    int halfLength = 0;
    int gridPoints = 0; ///< of the logarithmic grid, for the rate
    bool crossPaths = false;
    std::unique_ptr<RealFft> fft;
    std::array<std::vector<float>, 4> responses;
    std::array<std::vector<std::complex<float>>, 4> spectra;
    std::vector<float> zeroPhase, window;

    /** A band's display level per grid point, kept while what it was sampled from holds: a
        redesign samples only the bands that changed. */
    struct SampledBand
    {
        std::array<float, 6> settings {}; ///< type, gain, frequency, Q, slope, crossover Q
        bool valid = false;               ///< false until sampled for the prepared rate
        std::vector<float> levels;
    };
    std::vector<SampledBand> sampledBands;     ///< per band
    std::vector<const float*> soundingLevels;  ///< per sounding band: its levels
    std::vector<int> soundingModes;            ///< per sounding band: its channel mode

    /** The logarithmic grid: from lowestGridHz up, pointsPerOctave points to the octave (fine
        enough for the narrowest bell). */
    static constexpr double lowestGridHz = 2.0;
    static constexpr double pointsPerOctave = 384.0;
};
