#pragma once

class EqSetting;

/** The flat-top bell calculator as seen by its gain tables. Called on the audio thread while a
    table is built. */
class IEqBellFlatTopLUTCallback
{
public:
    /** Fills both correction bells of a flat-top bell whose total gain is gainDb. */
    virtual void calculateFilterForTableCallback (float gainDb, EqSetting& first, EqSetting& second) = 0;

    /** Copies the band's record into out. */
    virtual void getMainSettingCallback (EqSetting& out) = 0;

protected:
    ~IEqBellFlatTopLUTCallback() = default;
};
