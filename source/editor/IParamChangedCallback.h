#pragma once

class EqSetting;

/** What the band settings panel tells the response-curve view about its edits. Message thread. */
class IParamChangedCallback
{
public:
    /** After an edit: deselect when the band was removed, notifySelection when its type changed
        (the band controls follow the selection). */
    virtual void parameterChanged (bool deselect, bool notifySelection) = 0;

    /** Typed values are about to be written into band: opens its frequency and gain gestures, and
        those of the grouped bands when band leads the group, so that every host-visible change
        sits inside a gesture and the group's gain rule starts from the values before typing. */
    virtual void beginBandGestures (EqSetting& band) = 0;
    /** Closes what beginBandGestures opened for the same band. */
    virtual void endBandGestures (EqSetting& band) = 0;

protected:
    // Never deleted through this interface.
    ~IParamChangedCallback() = default;
};
