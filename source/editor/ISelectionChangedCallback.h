#pragma once

/** Told by the response-curve view of every change of its selected band. Message thread. */
class ISelectionChangedCallback
{
public:
    /** band: the selected band's index, -1 for none. */
    virtual void selectBand (int band) = 0;

protected:
    // Never deleted through this interface.
    ~ISelectionChangedCallback() = default;
};
