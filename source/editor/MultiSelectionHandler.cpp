#include "MultiSelectionHandler.h"

#include <algorithm>
#include <cmath>

MultiSelectionHandler::MultiSelectionHandler (juce::Array<EqSetting>& bandArray, std::function<bool()> loading)
    : bands (&bandArray), isLoadingState (std::move (loading))
{
    for (int i = 0; i < bands->size(); ++i)
        bands->getReference (i).multiSelectionCallback = callbacks.add (new MultiSelectionCallback (i, *this));
}

MultiSelectionHandler::~MultiSelectionHandler()
{
    selectedBands.clear();

    for (int i = 0; i < callbacks.size() && i < bands->size(); ++i)
        bands->getReference (i).multiSelectionCallback = nullptr;

    // A state read on a host thread may have taken a forwarder just before it was removed, and call
    // it still (it returns at once there): then the forwarders are left to the end of the process
    // rather than freed under it. A read that begins from now on finds none.
    if (isLoadingState != nullptr && isLoadingState())
        callbacks.clear (false);
}

//==============================================================================
bool MultiSelectionHandler::contains (int band) const
{
    return std::find (selectedBands.begin(), selectedBands.end(), band) != selectedBands.end();
}

void MultiSelectionHandler::toggle (int band)
{
    if (contains (band))
        selectedBands.erase (std::remove (selectedBands.begin(), selectedBands.end(), band), selectedBands.end());
    else
        selectedBands.push_back (band);
}

template <typename Rule>
void MultiSelectionHandler::mirror (int band, Rule&& rule)
{
    if (band != primaryBand || band < 0)
        return;

    // The group belongs to the message thread; a read there or anywhere else sets every band itself.
    if (! juce::MessageManager::existsAndIsCurrentThread() || (isLoadingState && isLoadingState()))
        return;

    // Indexed, because a member's setter may lead back here (it returns at once: only the primary
    // band is mirrored), and primaryBand is read afresh for each member.
    for (size_t k = 0; k < selectedBands.size(); ++k)
    {
        const auto member = selectedBands[k];

        if (member == primaryBand || ! juce::isPositiveAndBelow (member, bands->size()))
            continue;

        rule (bands->getReference (member));
    }
}

//==============================================================================
void MultiSelectionHandler::setEnabled (int band, bool enabled)
{
    mirror (band, [enabled] (EqSetting& m) { m.setEnabled (enabled); });
}

void MultiSelectionHandler::setMode (int band, int mode)
{
    mirror (band, [mode] (EqSetting& m) { m.setMode (mode); });
}

void MultiSelectionHandler::setGain (int band, float start, float gain)
{
    if (! juce::isPositiveAndBelow (band, bands->size()) || ! EqSetting::hasGain (bands->getReference (band).type))
        return;

    mirror (band, [start, gain] (EqSetting& m)
    {
        if (! EqSetting::hasGain (m.type))
            return;

        // From the gesture's start values, so repeated reports during one drag don't accumulate.
        // While the primary band stays on its side of 0 dB the members scale with it. Once it
        // crosses, or when it starts too near 0 dB for a ratio to mean anything, a ratio would
        // turn the members upside down: they move by its offset instead, and one that the offset
        // would carry across 0 dB stops there, so that no member changes sign or moves against
        // the drag.
        const auto memberStart = m.gainAtGestureStart.load();

        if (std::abs (start) > 1.0f && (gain > 0.0f) == (start > 0.0f))
        {
            m.setGain (memberStart * gain / start);
            return;
        }

        const auto shifted = memberStart + (gain - start);
        m.setGain (memberStart * shifted < 0.0f ? 0.0f : shifted);
    });
}

void MultiSelectionHandler::setQDelta (int band, float delta)
{
    mirror (band, [delta] (EqSetting& m) { m.setQ (m.q - delta); });
}

void MultiSelectionHandler::setFrequencyFactor (int band, float factor)
{
    if (factor == 1.0f || std::isnan (factor))
        return;

    mirror (band, [factor] (EqSetting& m) { m.setFrequency (m.frequency * factor); });
}

void MultiSelectionHandler::setDynamicEnabled (int band, bool enabled)
{
    mirror (band, [enabled] (EqSetting& m) { m.setDynamicEnabled (enabled); });
}

void MultiSelectionHandler::setDynamicSideGain (int band, bool sideChain)
{
    mirror (band, [sideChain] (EqSetting& m) { m.setDynamicSideChain (sideChain); });
}

void MultiSelectionHandler::setDynamicAutoThreshold (int band, bool autoThreshold)
{
    mirror (band, [autoThreshold] (EqSetting& m) { m.setDynamicAutoThreshold (autoThreshold); });
}

void MultiSelectionHandler::setDynamicRangeDelta (int band, float delta)
{
    mirror (band, [delta] (EqSetting& m) { m.setDynamicRange (m.dynamicRange - delta); });
}

void MultiSelectionHandler::setDynamicThresholdDb (int band, float thresholdDb)
{
    mirror (band, [thresholdDb] (EqSetting& m) { m.setDynamicThresholdDb (thresholdDb); });
}

void MultiSelectionHandler::setDynamicAttack (int band, float attackSec)
{
    mirror (band, [attackSec] (EqSetting& m) { m.setDynamicAttackSec (attackSec); });
}

void MultiSelectionHandler::setDynamicRelease (int band, float releaseSec)
{
    mirror (band, [releaseSec] (EqSetting& m) { m.setDynamicReleaseSec (releaseSec); });
}

void MultiSelectionHandler::setDbOctave (int band, int slopeIndex)
{
    mirror (band, [slopeIndex] (EqSetting& m)
    {
        if (EqSetting::hasDbOctave (m.type))
            m.setDbOctave (slopeIndex);
    });
}
