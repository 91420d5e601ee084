#pragma once

class EqSetting;

/** The flat-top bell calculator as seen by its gain tables. Called on the audio thread while a
    table is built. */
class IEqBellFlatTopLUTCallback
{
public:
    /** Fills both correction bells of the flat-top bell band (a copy of the band's record) at a total
        gain of gainDb. */
    virtual void calculateFilterForTableCallback (float gainDb, const EqSetting& band, EqSetting& first, EqSetting& second) = 0;

    /** Copies the band's record into out. */
    virtual void getMainSettingCallback (EqSetting& out) = 0;

protected:
    ~IEqBellFlatTopLUTCallback() = default;
};
