#pragma once

#include "VyrLookAndFeelBase.h"

/** Look-and-feel of the preset browser window: lighter text, dark table header and menus, bold menu
    font and a table header without hover or press highlight. Message thread only.
*/
class VyrBrowserLookAndFeel : public VyrLookAndFeelBase
{
public:
    /** The shared colour table, then the browser's own. */
    VyrBrowserLookAndFeel();

    //==============================================================================
    juce::Font getPopupMenuFont() override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrBrowserLookAndFeel)
};
