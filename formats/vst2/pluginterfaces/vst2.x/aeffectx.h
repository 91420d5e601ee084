// VST2 compatibility shim over FST (GPL-3.0-or-later).
//
// FST declares two structs with layouts that break JUCE:
//  - VstSpeakerArrangement ends in a flexible array; JUCE's host code places it in fixed storage and
//    writes up to 8 speakers, overflowing the heap. Here it carries 8 speakers, as JUCE expects.
//  - VstPinProperties is 80 bytes in FST; hosts pass 128-byte blocks and JUCE writes past
//    shortLabel into them. Here it has the full 128-byte layout.
// FST also declares the pin flags kVstPinIsActive, kVstPinIsStereo and kVstPinUseSpeaker as 0, so
// every pin would read inactive and mono; here they have their VST 2.4 values 1, 2 and 4.
// All of these are renamed away while FST is included and then declared as JUCE and hosts rely on.
// JUCE includes this inside its own namespace, so it includes no standard headers.
#pragma once

#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#ifndef FST2VST
 #define FST2VST 1
#endif

#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#define kVstPinIsActive fstUnknownPinIsActive
#define kVstPinUseSpeaker fstUnknownPinUseSpeaker
#define kVstPinIsStereo fstUnknownPinIsStereo
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties
#undef kVstPinIsActive
#undef kVstPinUseSpeaker
#undef kVstPinIsStereo

enum
{
    kVstPinIsActive = 1,
    kVstPinIsStereo = 2,
    kVstPinUseSpeaker = 4
};

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert (sizeof (VstPinProperties) == 128, "hosts pass 128-byte pin property blocks");
static_assert (__builtin_offsetof (VstSpeakerArrangement, speakers) == __builtin_offsetof (FstFlexibleSpeakerArrangement, speakers),
               "speaker arrangement header must match FST");
