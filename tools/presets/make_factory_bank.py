#!/usr/bin/env python3
"""Generates resources/FactoryPresets.xml, the factory bank embedded into every module.

The bank is one XML document with the root "programs"; each child is a complete "vyr" state
document, exactly as the plug-in's state writer produces it, plus the two bank attributes
"presetName" and "path" (relative to the presets directory, "/" separated). On first use the
plug-in writes every entry out as its own preset file at that path.

Every preset below is one call of `preset(...)` with its purpose stated first, so the bank can be
reviewed here rather than in the XML. Run from anywhere:

    python3 tools/presets/make_factory_bank.py            # rewrite resources/FactoryPresets.xml
    python3 tools/presets/make_factory_bank.py --check    # fail if the committed bank is stale

Conventions of the bank (the catalogue reads them as metadata):
  * "soundbank" is "Factory Presets" everywhere except on the root-level Default;
  * "tags" names the folder ("Basic" also for Basic/Stereo); the catalogue splits tags at spaces,
    so every "Mix Check" preset carries both words and each of the two chips finds all ten;
    the two root-level presets carry no tags;
  * "description" is "Factory" unless the preset carries a note of its own;
  * "author" credits the designer.
"""

import argparse
import math
import sys
from collections import Counter
from pathlib import Path
from xml.sax.saxutils import quoteattr

AUTHOR = "VYR-Mavo Sound Design"
SOUNDBANK = "Factory Presets"
BAND_COUNT = 16

# Band types, channel modes and slopes as stored in the state document.
BELL, LOW_SHELF, LOW_PASS, HIGH_SHELF, HIGH_PASS, NOTCH, BAND_PASS, TILT = range(8)
STEREO, LEFT, RIGHT, MID, SIDE = range(5)
SLOPE_INDEX = {12: 0, 24: 1, 36: 2, 48: 3, 72: 4, 96: 5}  # dB per octave -> slope index

HAS_SLOPE = {BELL, LOW_SHELF, LOW_PASS, HIGH_SHELF, HIGH_PASS, BAND_PASS}
HAS_GAIN = {BELL, LOW_SHELF, HIGH_SHELF, TILT}
HAS_DYNAMICS = {BELL, LOW_SHELF, HIGH_SHELF}

# What a band holds in its dynamic fields while its dynamics are off: the values a freshly
# added band gets, so switching dynamics on later starts from a sensible place.
DYNAMICS_OFF = dict(auto=True, side_chain=False, range_db=-3.0, threshold_db=-20.0,
                    attack_s=0.025, release_s=0.1)


# ---------------------------------------------------------------------------------------------
# Band builders. Frequencies in Hz, gains in dB, slopes in dB per octave.

def _band(kind, freq, gain=0.0, q=0.707, db_oct=12, mode=STEREO, flat_top=0):
    slope = flat_top if kind == BELL else SLOPE_INDEX[db_oct]
    return dict(type=kind, q=q, gain=gain, frequency=freq, dboctave=slope, mode=mode,
                enabled=True, dynamic=False, **DYNAMICS_OFF)


def bell(freq, gain, q=1.0, mode=STEREO, flat_top=0):
    """Peak/dip; flat_top 1..5 widens the top into a plateau."""
    return _band(BELL, freq, gain, q, mode=mode, flat_top=flat_top)


def low_shelf(freq, gain, q=0.707, db_oct=12, mode=STEREO):
    return _band(LOW_SHELF, freq, gain, q, db_oct, mode)


def high_shelf(freq, gain, q=0.707, db_oct=12, mode=STEREO):
    return _band(HIGH_SHELF, freq, gain, q, db_oct, mode)


def high_pass(freq, db_oct=24, q=0.707, mode=STEREO):
    return _band(HIGH_PASS, freq, 0.0, q, db_oct, mode)


def low_pass(freq, db_oct=24, q=0.707, mode=STEREO):
    return _band(LOW_PASS, freq, 0.0, q, db_oct, mode)


def notch(freq, q=8.0, mode=STEREO):
    b = _band(NOTCH, freq, 0.0, q, mode=mode)
    b["dboctave"] = 0
    return b


def band_pass(freq, q=0.707, db_oct=12, mode=STEREO):
    return _band(BAND_PASS, freq, 0.0, q, db_oct, mode)


def tilt(freq, gain, mode=STEREO):
    """Whole-spectrum seesaw around freq: +gain above, -gain below."""
    b = _band(TILT, freq, gain, 0.707, mode=mode)
    b["dboctave"] = 0
    return b


def dynamic(b, range_db, threshold_db=-30.0, attack_ms=10.0, release_ms=120.0,
            auto=False, side_chain=False):
    """Makes a bell or shelf dynamic: its gain moves by up to range_db (negative: cut when the
    band gets loud, positive: lift) once the band's level passes the threshold. With auto the
    threshold follows the band's recent peak level; with side_chain the side-chain input drives it."""
    assert b["type"] in HAS_DYNAMICS, "only bells and shelves can be dynamic"
    b = dict(b)
    b.update(dynamic=True, range_db=range_db, threshold_db=threshold_db,
             attack_s=attack_ms / 1000.0, release_s=release_ms / 1000.0,
             auto=auto, side_chain=side_chain)
    return b


# ---------------------------------------------------------------------------------------------
# Preset registry

PRESETS = []


def preset(folder, name, purpose, bands, tags=None, description="Factory", out_db=0.0,
           mid_side=None, view_range_db=24.0, soundbank=SOUNDBANK, no_bands_element=False):
    """Registers one preset.

    folder      folder below the presets directory ("" for the root)
    purpose     why an engineer would pick it (kept in the bank as a comment)
    bands       up to 16 bands, in band order
    out_db      output volume in dB
    mid_side    None, or (mid dB, side dB) with the mid/side volumes switched on; None as a
                value mutes that channel
    """
    assert len(bands) <= BAND_COUNT, name
    if tags is None:
        tags = folder.split("/")[0] if folder else ""
    PRESETS.append(dict(folder=folder, name=name, purpose=purpose, bands=bands, tags=tags,
                        description=description, out_db=out_db, mid_side=mid_side,
                        view_range_db=view_range_db, soundbank=soundbank,
                        no_bands_element=no_bands_element))


# =============================================================================================
# Root

preset("", "Default",
       "Neutral start: every band at its reset values, unity output; the document carries "
       "no band elements at all.",
       [], tags="", description="", soundbank="", no_bands_element=True)

preset("", "Init",
       "Blank canvas with all 16 band slots present and switched off.",
       [], tags="", description="")

# =============================================================================================
# Basic: single moves every session needs

preset("Basic", "Low Cut 30 Hz",
       "Removes sub-sonic rumble and DC drift without touching the musical low end.",
       [high_pass(30, 24)])

preset("Basic", "Low Cut 80 Hz",
       "Gentle 12 dB/oct clean-up for anything that is not bass or kick.",
       [high_pass(80, 12)])

preset("Basic", "Low Cut 120 Hz Steep",
       "Hard 48 dB/oct cut that clears room for kick and bass under guitars, keys and pads.",
       [high_pass(120, 48)])

preset("Basic", "High Cut 18 kHz",
       "Tames ultrasonic content and aliasing hash above the audible top.",
       [low_pass(18000, 24)])

preset("Basic", "High Cut 8 kHz Gentle",
       "Softens a track and pushes it back in the mix with a slow 12 dB/oct roll-off.",
       [low_pass(8000, 12)])

preset("Basic", "Band Limit 40 Hz - 16 kHz",
       "Keeps a source inside the useful range: rumble and fizz both gone.",
       [high_pass(40, 24), low_pass(16000, 24)])

preset("Basic", "Low Shelf Boost",
       "Broad +3 dB of weight below 100 Hz.",
       [low_shelf(100, 3.0, 0.707)])

preset("Basic", "Low Shelf Cut",
       "Broad -3 dB below 150 Hz to lighten a boomy track.",
       [low_shelf(150, -3.0, 0.707)])

preset("Basic", "High Shelf Boost",
       "+3 dB of brightness above 8 kHz.",
       [high_shelf(8000, 3.0, 0.707)])

preset("Basic", "High Shelf Cut",
       "-3 dB above 6 kHz to calm a bright or noisy track.",
       [high_shelf(6000, -3.0, 0.707)])

preset("Basic", "Tilt Brighter",
       "Seesaws the whole spectrum around 1 kHz: a touch more top, a touch less bottom.",
       [tilt(1000, 2.0)])

preset("Basic", "Tilt Darker",
       "The opposite seesaw: warmer and rounder around 1 kHz.",
       [tilt(1000, -2.0)])

preset("Basic", "Mud Cut 300 Hz",
       "The classic low-mid clean-up that opens up a crowded mix element.",
       [bell(300, -3.0, 1.2)])

preset("Basic", "Boxiness Cut 500 Hz",
       "Removes the cardboard-box tone of close-miked sources.",
       [bell(500, -3.0, 1.5)])

preset("Basic", "Presence Lift 3 kHz",
       "Brings a part forward where the ear is most sensitive.",
       [bell(3000, 2.5, 0.9)])

preset("Basic", "Air Shelf 12 kHz",
       "Wide, silky top-end lift for openness without harshness.",
       [high_shelf(12000, 3.0, 0.5)])

preset("Basic", "Hum Notch 50 Hz",
       "Removes 50 Hz mains hum and its first harmonics (Europe, Asia, Africa, Australia).",
       [notch(50, 10.0), notch(100, 10.0), notch(150, 10.0), notch(200, 12.0)])

preset("Basic", "Hum Notch 60 Hz",
       "Removes 60 Hz mains hum and its first harmonics (North America, parts of Asia).",
       [notch(60, 10.0), notch(120, 10.0), notch(180, 10.0), notch(240, 12.0)])

# Basic/Stereo: mid/side tools

preset("Basic/Stereo", "Mid Side Widener",
       "Wider image without phasey tricks: side channel up, its low end kept mono, "
       "its top given a little sheen.",
       [high_pass(150, 24, mode=SIDE), high_shelf(6000, 2.0, mode=SIDE)],
       tags="Basic", mid_side=(0.0, 2.0))

preset("Basic/Stereo", "Mono Bass Below 120 Hz",
       "Folds everything below 120 Hz to mono for solid, club- and vinyl-safe low end.",
       [high_pass(120, 24, mode=SIDE)], tags="Basic")

preset("Basic/Stereo", "Side Air",
       "Adds air only to the stereo edges, leaving the centre (vocal, kick) untouched.",
       [high_shelf(10000, 3.0, 0.6, mode=SIDE)], tags="Basic")

preset("Basic/Stereo", "Mid Focus",
       "Strengthens the phantom centre: a presence lift in the mid, sides eased back.",
       [bell(2000, 1.5, 0.8, mode=MID), bell(300, -1.0, 1.0, mode=SIDE)],
       tags="Basic", mid_side=(0.0, -1.0))

preset("Basic/Stereo", "Narrow Image",
       "Pulls an over-wide source (stereo pads, doubled guitars) towards the centre.",
       [high_pass(200, 12, mode=SIDE)], tags="Basic", mid_side=(0.0, -4.0))

# =============================================================================================
# Bass

preset("Bass", "Bass DI Clean Up",
       "DI bass starting point: rumble gone, low-mid mud reduced, growl and string noise "
       "under control.",
       [high_pass(35, 24), bell(250, -3.0, 1.2), bell(800, 2.0, 1.0), low_pass(10000, 12)])

preset("Bass", "Bass Growl",
       "Brings out the upper-mid snarl of an electric bass so it reads on small speakers.",
       [high_pass(30, 24), bell(700, 3.0, 1.2), bell(1400, 2.0, 1.4), bell(220, -1.5, 1.0)])

preset("Bass", "Bass Sub Focus",
       "Steep sub cut with a shelf of weight above it and the boom band thinned.",
       [high_pass(28, 48), low_shelf(60, 3.0, 0.8), bell(200, -2.0, 1.2)])

preset("Bass", "Bass Pick Definition",
       "Highlights the pick attack and finger detail of a busy bass line.",
       [high_pass(35, 24), bell(300, -2.0, 1.0), bell(2500, 3.0, 1.2), low_pass(9000, 12)])

preset("Bass", "Synth Bass Tighten",
       "Keeps a synth bass even: steep sub cut, booming notes around 90 Hz held down.",
       [high_pass(30, 48), dynamic(bell(90, 0.0, 1.2), -4.0, -24.0, 8, 150),
        bell(1200, 1.5, 1.0)])

preset("Bass", "Upright Bass Warmth",
       "Warm, round double bass: body lifted, box and finger noise eased.",
       [high_pass(35, 12), low_shelf(100, 2.0, 0.7), bell(400, -2.0, 1.3),
        bell(1000, 1.0, 1.0), high_shelf(5000, -2.0, 0.7)])

preset("Bass", "Bass Ducks Under Kick",
       "Feed the kick into the side-chain: the bass dips around 60 Hz only while the kick hits.",
       [high_pass(30, 24), dynamic(bell(60, 0.0, 1.0), -5.0, -30.0, 1, 80, side_chain=True)])

preset("Bass", "808 Control",
       "Long 808s with steady sub: boom held by a dynamic shelf, a mid bump for audibility.",
       [high_pass(25, 48), dynamic(low_shelf(80, 0.0, 0.7), -4.0, -20.0, 10, 200),
        bell(1000, 2.0, 1.0), low_pass(6000, 24)])

# =============================================================================================
# Drums

preset("Drums", "Kick Punch",
       "All-round kick: solid sub, box removed, beater brought forward.",
       [high_pass(30, 24), bell(60, 3.0, 1.0), bell(380, -4.0, 1.4), bell(3500, 3.0, 1.2)])

preset("Drums", "Kick Click",
       "Modern metal/EDM click that cuts through dense guitars or synths.",
       [high_pass(35, 24), bell(450, -3.0, 1.2), bell(4500, 5.0, 1.5),
        high_shelf(9000, -2.0, 0.7)])

preset("Drums", "Kick Sub Boost",
       "Deep, long kick for hip-hop and electronic styles.",
       [high_pass(25, 48), low_shelf(55, 4.0, 0.9), bell(250, -2.5, 1.0),
        low_pass(12000, 24)])

preset("Drums", "Kick Deboxed",
       "Surgical removal of the boxy ring of a kick shell, nothing else changed.",
       [bell(320, -5.0, 2.5), bell(650, -2.0, 2.0)])

preset("Drums", "Kick Tight Rock",
       "Tight, punchy rock kick: thump at 80 Hz, knock at 2 kHz, less boom.",
       [high_pass(40, 24), bell(80, 2.5, 1.2), bell(180, -2.0, 1.4),
        bell(400, -3.0, 1.3), bell(2000, 2.5, 1.0)])

preset("Drums", "Kick Inside Mic",
       "Inside-kick mic: attack up, ringing low-mids down, steep highs to cut cymbal spill.",
       [high_pass(30, 24), bell(500, -4.0, 1.6), bell(3000, 3.0, 1.0),
        low_pass(9000, 24)])

preset("Drums", "Snare Body",
       "Fattens a thin snare around 200 Hz while keeping it clean above.",
       [high_pass(80, 24), bell(200, 3.0, 1.2), bell(900, -1.5, 2.0)])

preset("Drums", "Snare Crack",
       "Crisp backbeat: crack at 5 kHz, a little air, box cut.",
       [high_pass(90, 24), bell(500, -2.0, 1.5), bell(5000, 3.5, 1.0),
        high_shelf(10000, 2.0, 0.7)])

preset("Drums", "Snare Ring Tamer",
       "Narrow cuts for the typical 900 Hz and 1.8 kHz head ring; move to taste.",
       [high_pass(80, 24), bell(900, -6.0, 6.0), bell(1800, -3.0, 6.0)])

preset("Drums", "Snare Bottom",
       "Bottom snare mic: low end cleared so only the wire buzz blends in.",
       [high_pass(250, 24), bell(800, -2.0, 1.0), high_shelf(6000, 2.5, 0.7)])

preset("Drums", "Snare Fat",
       "Big, fat snare with controlled ring and dynamic lift of the crack on hard hits.",
       [high_pass(70, 24), bell(180, 4.0, 1.0), bell(1000, -2.0, 2.5),
        dynamic(bell(4000, 1.0, 1.2), 3.0, -28.0, 1, 60)])

preset("Drums", "Tom Rack",
       "Rack tom: body at 200 Hz, attack at 4 kHz, box removed.",
       [high_pass(70, 24), bell(200, 2.5, 1.2), bell(600, -4.0, 1.5),
        bell(4000, 3.0, 1.2), low_pass(12000, 12)])

preset("Drums", "Tom Floor",
       "Floor tom: deep body, less boom, clear stick attack.",
       [high_pass(50, 24), bell(100, 3.0, 1.2), bell(400, -4.0, 1.4),
        bell(3500, 2.5, 1.2), low_pass(10000, 12)])

preset("Drums", "Hi-Hat Clean",
       "Removes kick and snare bleed from a hi-hat mic and adds sheen.",
       [high_pass(300, 36), bell(1000, -2.0, 1.2), high_shelf(10000, 2.0, 0.7)])

preset("Drums", "Hi-Hat Tame",
       "Soothes a clangy, piercing hi-hat with a dynamic cut that only works on hard hits.",
       [high_pass(250, 24), dynamic(bell(4000, -1.0, 1.5), -5.0, -30.0, 2, 80),
        high_shelf(12000, -2.0, 0.7)])

preset("Drums", "Overheads Cymbal Focus",
       "Overheads used for cymbals only: steep low cut, harshness tamed, air added.",
       [high_pass(250, 24), bell(3000, -2.0, 1.2), high_shelf(12000, 2.0, 0.6)])

preset("Drums", "Overheads Full Kit",
       "Overheads as the main kit picture: rumble cut, honk reduced, natural top.",
       [high_pass(40, 24), bell(500, -2.0, 0.9), bell(2500, -1.5, 1.0),
        high_shelf(10000, 1.5, 0.7)])

preset("Drums", "Ride Smooth",
       "Takes the clang out of a ride and keeps the ping.",
       [high_pass(300, 24), bell(2200, -3.0, 2.0), bell(6000, 1.5, 1.0)])

preset("Drums", "Room Mics Dark",
       "Dark, big room sound that supports the kit without fighting the cymbals.",
       [high_pass(60, 24), bell(250, 1.5, 0.8), high_shelf(5000, -4.0, 0.7),
        low_pass(10000, 24)])

preset("Drums", "Room Mics Open",
       "Open room: mud cut, upper mids lifted for snap and space.",
       [high_pass(80, 24), bell(350, -3.0, 1.0), bell(3000, 2.0, 0.8)])

preset("Drums", "Drum Bus Glue",
       "Gentle smile on the drum bus: weight and air, mids left alone.",
       [low_shelf(80, 1.5, 0.7), bell(400, -1.0, 0.8), high_shelf(10000, 1.5, 0.6)],
       view_range_db=12.0)

preset("Drums", "Drum Bus Punch",
       "More impact from the drum bus: kick and snare fundamentals, attack band, a dynamic "
       "cut of the harsh cymbal wash.",
       [high_pass(30, 24), bell(70, 2.0, 1.0), bell(200, 1.5, 1.2), bell(450, -2.0, 1.0),
        bell(4000, 1.5, 1.0), dynamic(high_shelf(8000, 0.0, 0.7), -3.0, -28.0, 5, 120)],
       view_range_db=12.0)

preset("Drums", "Percussion Bright",
       "Shakers, tambourine and hand percussion: out of the low end and sparkling on top.",
       [high_pass(400, 24), bell(2500, -1.5, 1.0), high_shelf(9000, 3.0, 0.7)])

preset("Drums", "Drum Loop Lo-Fi",
       "Squashed-band, dusty loop tone for beats and intros.",
       [high_pass(120, 24), low_pass(5000, 24), bell(1000, 3.0, 0.8)])

# =============================================================================================
# FX: creative curves

preset("FX", "AM Radio",
       "Narrow band of an old AM receiver with its mid-range honk.",
       [high_pass(400, 48), low_pass(4500, 48), bell(1500, 4.0, 1.0)])

preset("FX", "Megaphone",
       "Harsh, resonant bullhorn voice.",
       [high_pass(600, 72), low_pass(3500, 72), bell(1800, 8.0, 2.0)])

preset("FX", "Underwater",
       "Muffled, submerged sound; automate the low pass for a dive effect.",
       [low_pass(400, 48), low_shelf(120, 3.0, 0.7)])

preset("FX", "Build-Up High Pass",
       "Thin starting point for a build-up: automate the high pass down to the drop.",
       [high_pass(600, 48, q=1.2)])

preset("FX", "Walkie Talkie",
       "Small, crunchy two-way radio voice with a bite at 2.5 kHz.",
       [high_pass(500, 72), low_pass(3000, 72), bell(2500, 6.0, 1.5), bell(900, -3.0, 1.0)])

# =============================================================================================
# Guitars

preset("Guitars", "Acoustic Guitar Sparkle",
       "Strummed acoustic in a band mix: boom out, sparkle up.",
       [high_pass(90, 24), bell(220, -3.0, 1.0), bell(3000, 1.5, 1.0),
        high_shelf(10000, 3.0, 0.7)])

preset("Guitars", "Acoustic Guitar Body Cut",
       "Tames the sound-hole boom and the mid honk of a close-miked acoustic.",
       [high_pass(80, 24), dynamic(bell(200, -2.0, 1.4), -4.0, -26.0, 10, 150),
        bell(800, -2.0, 1.5)])

preset("Guitars", "Electric Rhythm Tight",
       "Tight distorted rhythm guitars that leave room for kick, bass and vocal.",
       [high_pass(100, 24), bell(400, -2.5, 1.2), bell(2500, -1.5, 1.5),
        low_pass(9000, 24)])

preset("Guitars", "Electric Lead Presence",
       "Lead guitar that sings on top: presence and bite, muddy low-mids cut.",
       [high_pass(120, 24), bell(300, -2.0, 1.0), bell(1800, 2.5, 1.0),
        low_pass(11000, 12)])

preset("Guitars", "Clean Guitar Chime",
       "Clean electric with glassy chime and no low-end clutter.",
       [high_pass(110, 24), bell(500, -1.5, 1.0), bell(4000, 2.0, 1.0),
        high_shelf(8000, 2.0, 0.7)])

# =============================================================================================
# Mastering: small, broad moves

preset("Mastering", "Master Gentle Smile",
       "The classic subtle loudness curve: a touch of lows and highs.",
       [low_shelf(60, 1.0, 0.7), bell(500, -0.5, 0.6), high_shelf(12000, 1.0, 0.6)],
       view_range_db=12.0)

preset("Mastering", "Master Air Lift",
       "Open, expensive top end with a wide shelf.",
       [high_shelf(14000, 1.5, 0.5), bell(3000, -0.5, 0.8)], view_range_db=12.0)

preset("Mastering", "Master Tilt Warm",
       "Warms a bright, tiring master with a gentle seesaw.",
       [tilt(800, -1.0)], view_range_db=12.0)

preset("Mastering", "Master Tilt Bright",
       "Lifts a dull master with a gentle seesaw.",
       [tilt(1200, 1.0)], view_range_db=12.0)

preset("Mastering", "Master Low End Tight",
       "Tighter low end: sub rumble cut, boom band trimmed.",
       [high_pass(25, 36), bell(120, -1.0, 0.9), low_shelf(50, 0.5, 0.7)],
       view_range_db=12.0)

preset("Mastering", "Master Mud Control",
       "Low-mid build-up held back only when it happens.",
       [dynamic(bell(250, 0.0, 1.0), -2.5, -22.0, 20, 200)], view_range_db=12.0)

preset("Mastering", "Master Harshness Tamer",
       "Adaptive dynamic cut of the 2 to 5 kHz region on loud, harsh passages.",
       [dynamic(bell(3200, 0.0, 1.5), -2.5, -24.0, 5, 120, auto=True)], view_range_db=12.0)

preset("Mastering", "Master De-Ess Bus",
       "Gentle de-essing of the whole mix for sibilant vocals in a finished song.",
       [dynamic(bell(7000, 0.0, 2.0), -3.0, -28.0, 2, 60)], view_range_db=12.0)

preset("Mastering", "Master M-S Width",
       "Wider master: side highs lifted, side lows cut so the bass stays centred.",
       [high_pass(100, 24, mode=SIDE), high_shelf(8000, 1.5, 0.6, mode=SIDE),
        bell(3000, 0.5, 0.7, mode=MID)], view_range_db=12.0, mid_side=(0.0, 1.0))

preset("Mastering", "Master Sub Rumble Cut",
       "Steep cut below 20 Hz that frees headroom without audible change.",
       [high_pass(20, 72)], view_range_db=12.0)

preset("Mastering", "Master Vinyl Prep",
       "Vinyl-safe master: mono low end, sibilance controlled, extreme top rolled off.",
       [high_pass(150, 24, mode=SIDE), dynamic(bell(7500, 0.0, 2.0), -3.0, -26.0, 1, 50),
        low_pass(18000, 12), high_pass(20, 24)], view_range_db=12.0)

# =============================================================================================
# Mix Check: listen to the mix as small systems would reproduce it

preset("Mix Check", "Telephone",
       "Is the lead vocal intelligible through a 300 Hz - 3.4 kHz phone line?",
       [high_pass(300, 72), low_pass(3400, 72), bell(1500, 2.0, 0.8)],
       tags="Mix Check", description="Check vocal intelligibility on a phone line")

preset("Mix Check", "Phone Speaker",
       "A smartphone speaker: no bass below 400 Hz, peaky upper mids.",
       [high_pass(400, 48), bell(2500, 4.0, 1.0), low_pass(12000, 24)],
       tags="Mix Check", description="Does the bass line still read without lows?")

preset("Mix Check", "Laptop Speakers",
       "Laptop speakers: lows gone below 200 Hz, resonant around 1 kHz.",
       [high_pass(200, 36), bell(1000, 3.0, 1.5), low_pass(14000, 24)],
       tags="Mix Check", description="Check balance on laptop speakers")

preset("Mix Check", "Earbuds",
       "Cheap earbuds: light bass, hyped presence and a bright edge.",
       [high_pass(80, 24), low_shelf(150, -3.0, 0.7), bell(3000, 3.0, 1.0),
        high_shelf(8000, 2.0, 0.7)],
       tags="Mix Check", description="Check harshness and sibilance on earbuds")

preset("Mix Check", "Car Stereo",
       "Car cabin: boomy resonance near 60 Hz and a dip in the low mids.",
       [low_shelf(70, 6.0, 0.8), bell(300, -2.0, 1.0), high_shelf(6000, -2.0, 0.7)],
       tags="Mix Check", description="Check for low-end build-up in a car")

preset("Mix Check", "Kitchen Radio",
       "Small mono-ish radio: narrow band, honky mids.",
       [high_pass(180, 48), low_pass(6000, 48), bell(800, 3.0, 1.0)],
       tags="Mix Check", description="Check the mix on a small radio")

preset("Mix Check", "Lows Solo",
       "Only what is below 150 Hz: kick and bass relation, sub build-up.",
       [low_pass(150, 48)],
       tags="Mix Check", description="Listen to kick and bass alone")

preset("Mix Check", "Highs Solo",
       "Only what is above 4 kHz: sibilance, cymbals, noise.",
       [high_pass(4000, 48)],
       tags="Mix Check", description="Listen to sibilance and cymbals alone")

preset("Mix Check", "Mid Only",
       "Mono centre channel only: what the mix loses in mono playback.",
       [], tags="Mix Check", description="Hear the centre channel alone", mid_side=(0.0, None))

preset("Mix Check", "Side Only",
       "Side channel only: reverbs, wide guitars and phase problems.",
       [], tags="Mix Check", description="Hear the stereo sides alone", mid_side=(None, 0.0))

# =============================================================================================
# Synths and keys

preset("Synths", "Pad Carve",
       "Pad sitting behind the mix: lows and harsh mids carved out, air kept.",
       [high_pass(200, 24), bell(600, -2.0, 0.8), bell(3000, -2.0, 1.0),
        high_shelf(10000, 1.5, 0.7)])

preset("Synths", "Lead Bite",
       "Synth lead that cuts through: upper-mid bite, mud cut.",
       [high_pass(150, 24), bell(350, -2.0, 1.0), bell(2200, 3.0, 1.0),
        dynamic(bell(4500, 0.0, 2.0), -3.0, -26.0, 3, 80)])

preset("Synths", "Pluck Clarity",
       "Clear plucks and arps: transient band lifted, low-mid build-up cleared.",
       [high_pass(180, 24), bell(300, -2.0, 1.2), bell(5000, 2.5, 1.0)])

preset("Synths", "Supersaw Smooth",
       "Wide supersaws without fizz: harsh band dynamic, top rolled off a bit.",
       [high_pass(150, 24), dynamic(bell(3500, 0.0, 1.5), -4.0, -26.0, 5, 100),
        high_shelf(9000, -2.0, 0.7)])

preset("Synths", "Piano Clarity",
       "Pop piano: rumble and mud cut, definition and air.",
       [high_pass(50, 24), bell(250, -2.5, 1.0), bell(3000, 2.0, 0.9),
        high_shelf(10000, 1.5, 0.7)])

preset("Synths", "Rhodes Warmth",
       "Electric piano: warm body, smooth bell tone, less bark on hard hits.",
       [high_pass(60, 24), low_shelf(200, 2.0, 0.7),
        dynamic(bell(1200, 0.0, 1.2), -3.0, -24.0, 5, 120), high_shelf(8000, -1.5, 0.7)])

# =============================================================================================
# VIP: complete multi-band chains for a whole source or bus

preset("VIP", "Pop Vocal Polish",
       "Finished pop lead vocal: clean lows, proximity and sibilance held, presence and air.",
       [high_pass(90, 24), dynamic(low_shelf(180, 0.0, 0.7), -4.0, -22.0, 15, 150),
        bell(350, -2.0, 1.2), bell(1000, -1.0, 2.0), bell(3200, 2.0, 1.0),
        dynamic(bell(6800, 0.0, 3.0), -6.0, -30.0, 2, 60), high_shelf(12000, 3.0, 0.6),
        low_pass(19000, 12)],
       description="Lead vocal chain: start here and move the de-esser to the singer's 's'")

preset("VIP", "Rap Vocal Upfront",
       "Dense rap vocal that stays on top of a loud beat.",
       [high_pass(100, 24), bell(250, -2.5, 1.0), bell(900, -1.5, 1.5),
        bell(2500, 3.0, 1.0), dynamic(bell(7500, 0.0, 2.5), -5.0, -28.0, 2, 60),
        high_shelf(11000, 2.0, 0.7)])

preset("VIP", "Podcast Voice",
       "Spoken voice for podcasts: rumble, plosives and room boom under control, clear mids.",
       [high_pass(80, 36), dynamic(low_shelf(150, 0.0, 0.7), -5.0, -24.0, 10, 150),
        bell(300, -2.0, 1.0), bell(3000, 2.0, 1.2),
        dynamic(bell(6000, 0.0, 2.5), -5.0, -28.0, 2, 70), low_pass(16000, 12),
        notch(50, 10.0)],
       description="Speech chain; hum notch placed at 50 Hz, move to 60 Hz where needed")

preset("VIP", "Voice Over Warm",
       "Warm, intimate broadcast voice with a smooth top.",
       [high_pass(60, 24), low_shelf(150, 2.0, 0.7), bell(400, -2.0, 1.0),
        bell(2500, 1.5, 1.0), dynamic(high_shelf(7000, 0.0, 0.7), -4.0, -28.0, 3, 80),
        high_shelf(13000, 1.5, 0.6)])

preset("VIP", "Backing Vocals Tuck",
       "Backing vocals that support without crowding the lead: thin, wide and airy.",
       [high_pass(180, 24), bell(400, -3.0, 1.0), bell(3000, -2.0, 1.2),
        dynamic(bell(7000, 0.0, 2.0), -6.0, -32.0, 2, 60), high_shelf(11000, 2.5, 0.6),
        high_shelf(5000, 1.5, 0.7, mode=SIDE)])

preset("VIP", "Drum Bus Modern",
       "Modern, hard drum bus: tight subs, clear kick and snare, controlled cymbals.",
       [high_pass(30, 36), bell(55, 2.0, 1.2), bell(200, 1.0, 1.4), bell(400, -2.0, 1.0),
        bell(1000, -1.0, 1.2), bell(5000, 2.0, 1.0),
        dynamic(high_shelf(9000, 1.0, 0.7), -3.0, -30.0, 3, 100), low_pass(18000, 12)],
       view_range_db=12.0,
       description="Drum bus chain; pull the 55 Hz bell down when the kick is already heavy")

preset("VIP", "Kick Rock Full",
       "Complete rock kick: sub, thump, no box, beater, spill cut.",
       [high_pass(30, 36), bell(50, 2.0, 1.5), bell(90, 2.0, 1.2), bell(220, -1.5, 1.5),
        bell(420, -4.0, 1.6), bell(2800, 3.0, 1.2), bell(5500, 1.5, 1.5),
        low_pass(12000, 24)])

preset("VIP", "Snare Pop Big",
       "Big pop snare: body, crack, air, ring tamed, hi-hat spill pushed down.",
       [high_pass(80, 24), bell(190, 3.0, 1.2), bell(500, -2.5, 1.5), bell(950, -3.0, 5.0),
        bell(4500, 3.0, 1.0), high_shelf(11000, 2.5, 0.7),
        dynamic(high_shelf(7000, 0.0, 0.7), 2.0, -26.0, 1, 50)])

preset("VIP", "Bass Modern Pop",
       "Full, even pop bass that sits with the kick and is heard on phones.",
       [high_pass(30, 48), low_shelf(70, 2.0, 0.8), dynamic(bell(110, 0.0, 1.2), -3.0,
                                                             -24.0, 10, 150),
        bell(250, -2.5, 1.0), bell(800, 2.0, 1.2), bell(1600, 1.5, 1.2),
        low_pass(7000, 24), high_pass(80, 24, mode=SIDE)])

preset("VIP", "Acoustic Strum Mix",
       "Strummed acoustic in a full arrangement: boom dynamic, body, sparkle, width.",
       [high_pass(100, 24), dynamic(bell(180, -1.0, 1.2), -4.0, -26.0, 10, 150),
        bell(400, -2.0, 1.0), bell(2500, 1.0, 1.0), high_shelf(8000, 3.0, 0.7),
        high_shelf(6000, 1.5, 0.7, mode=SIDE), high_pass(200, 12, mode=SIDE)])

preset("VIP", "Electric Wall",
       "Double-tracked heavy guitars as one wide wall: low end tight, fizz and harshness gone.",
       [high_pass(90, 36), bell(120, 1.5, 1.2), bell(400, -3.0, 1.2), bell(1500, 1.0, 1.0),
        dynamic(bell(3000, 0.0, 1.8), -4.0, -26.0, 4, 100), low_pass(10000, 24),
        high_shelf(5000, 1.0, 0.7, mode=SIDE)], mid_side=(0.0, 1.0))

preset("VIP", "Piano Pop",
       "Bright pop piano for a busy mix: low end cleared for the bass, hammers and air up.",
       [high_pass(80, 24), bell(200, -2.0, 1.0), bell(500, -1.5, 1.0), bell(2500, 2.0, 1.0),
        high_shelf(9000, 2.5, 0.7), dynamic(bell(1000, 0.0, 1.5), -2.0, -24.0, 5, 120)])

preset("VIP", "Strings Silk",
       "Smooth string section: rosin bite softened, silk on top, low end cleared.",
       [high_pass(60, 24), bell(300, -1.5, 0.8), dynamic(bell(2800, 0.0, 1.5), -3.0,
                                                          -24.0, 8, 150),
        high_shelf(12000, 2.0, 0.6), bell(6000, -1.0, 2.0)])

preset("VIP", "Brass Bite",
       "Horn section that cuts: honk cut, bite up, blare held on loud stabs.",
       [high_pass(80, 24), bell(500, -2.0, 1.2), bell(1500, 2.0, 1.0),
        dynamic(bell(3000, 1.5, 1.5), -3.5, -24.0, 3, 100), high_shelf(10000, 1.0, 0.7)])

preset("VIP", "EDM Master",
       "Loud electronic master: mono sub, clean kick region, crisp top, sides open.",
       [high_pass(22, 72), high_pass(120, 24, mode=SIDE), low_shelf(50, 1.0, 0.8),
        dynamic(bell(200, 0.0, 1.0), -2.0, -22.0, 15, 200), bell(2500, -0.5, 1.0),
        high_shelf(12000, 1.5, 0.6), high_shelf(8000, 1.0, 0.7, mode=SIDE)],
       view_range_db=12.0)

preset("VIP", "Rock Master",
       "Rock master: tight lows, guitar mud cut, harshness controlled on loud choruses.",
       [high_pass(25, 36), bell(90, 0.8, 1.0), bell(300, -1.0, 0.8),
        dynamic(bell(3000, 0.0, 1.2), -2.0, -22.0, 5, 120, auto=True),
        high_shelf(10000, 1.0, 0.6), high_pass(80, 12, mode=SIDE)], view_range_db=12.0)

preset("VIP", "Acoustic Master",
       "Natural master for acoustic and folk: gentle, open, nothing forced.",
       [high_pass(25, 24), low_shelf(80, 0.5, 0.7), bell(250, -0.8, 0.8),
        bell(4000, 0.5, 0.7), high_shelf(13000, 1.0, 0.5)], view_range_db=12.0,
       description="Subtle mastering curve for acoustic music")

preset("VIP", "Hip-Hop Master",
       "Hip-hop master: weighty, controlled sub, vocals forward, smooth highs.",
       [high_pass(25, 48), dynamic(low_shelf(60, 1.5, 0.8), -2.0, -18.0, 20, 250),
        bell(300, -1.0, 0.8), bell(2000, 0.8, 0.8),
        dynamic(bell(7000, 0.0, 2.0), -2.0, -26.0, 2, 60), high_pass(100, 24, mode=SIDE)],
       view_range_db=12.0)

preset("VIP", "Lo-Fi Beat",
       "Chilled lo-fi beat: band-limited, warm, narrow.",
       [high_pass(60, 24), low_pass(7000, 24), low_shelf(150, 2.0, 0.7),
        bell(2500, -2.0, 1.0), high_pass(300, 24, mode=SIDE)], mid_side=(0.0, -3.0),
       description="Dusty lo-fi tone; lower the low-pass for more vintage")

preset("VIP", "Orchestral Master Warm",
       "Wide-dynamic orchestral master: warmth, air, nothing squashed.",
       [high_pass(20, 24), low_shelf(120, 0.8, 0.7), bell(3500, -0.5, 0.8),
        high_shelf(14000, 1.0, 0.5)], view_range_db=12.0,
       description="Gentle curve that keeps orchestral dynamics intact")

preset("VIP", "Dialog Clean-Up",
       "Location dialog: rumble, hum, boom and harsh sibilants cleaned up.",
       [high_pass(90, 48), notch(50, 10.0), notch(100, 10.0),
        dynamic(low_shelf(200, 0.0, 0.7), -4.0, -24.0, 10, 150), bell(350, -2.0, 1.0),
        bell(3000, 2.0, 1.0), dynamic(bell(6500, 0.0, 2.5), -5.0, -28.0, 2, 60),
        low_pass(14000, 24)],
       description="Film and video dialog; set the notches to the local mains frequency")

preset("VIP", "Live Room Tamer",
       "Live recording in a boomy room: low resonances and the honky mid band controlled.",
       [high_pass(50, 24), dynamic(bell(125, 0.0, 2.0), -4.0, -24.0, 15, 200),
        bell(250, -2.0, 1.2), bell(800, -1.5, 1.5), bell(3000, 1.0, 1.0),
        high_shelf(10000, 1.5, 0.7)],
       description="Tame a live room: move the dynamic bell to the room's boom")

# =============================================================================================
# Vocals

preset("Vocals", "Vocal De-Esser",
       "Firm de-essing with a narrow dynamic bell on the sibilance band.",
       [high_pass(80, 24), dynamic(bell(6500, 0.0, 2.5), -6.0, -30.0, 2, 60)])

preset("Vocals", "Vocal De-Esser Soft",
       "Gentle, level-independent de-essing with an adaptive high shelf.",
       [high_pass(80, 24), dynamic(high_shelf(5500, 0.0, 0.7), -4.0, -30.0, 2, 80,
                                   auto=True)])

preset("Vocals", "Vocal Presence",
       "Moves a vocal forward without making it harsh.",
       [high_pass(90, 24), bell(300, -1.5, 1.0), bell(3000, 2.5, 0.9)])

preset("Vocals", "Vocal Air",
       "Breathy, airy top for a modern pop vocal, sibilance kept in check.",
       [high_pass(90, 24), high_shelf(12000, 4.0, 0.5),
        dynamic(bell(7000, 0.0, 2.5), -4.0, -30.0, 2, 60)])

preset("Vocals", "Vocal Warmth",
       "Rounder, warmer vocal with a softer top.",
       [high_pass(70, 24), bell(200, 2.0, 0.8), high_shelf(8000, -1.5, 0.7)])

preset("Vocals", "Vocal Mud Cut",
       "Clears the 200 to 400 Hz build-up of a close-miked vocal.",
       [high_pass(90, 24), bell(280, -3.5, 1.1)])

preset("Vocals", "Vocal Nasal Cut",
       "Softens a nasal, honky voice around 1 kHz.",
       [high_pass(90, 24), bell(1000, -3.0, 2.0)])

preset("Vocals", "Vocal Proximity Tamer",
       "Evens out the bass boost of a singer moving close to the microphone.",
       [high_pass(70, 24), dynamic(low_shelf(200, 0.0, 0.7), -5.0, -22.0, 15, 150)])

preset("Vocals", "Vocal Plosive Control",
       "Catches 'p' and 'b' pops with a steep low cut and a fast dynamic shelf.",
       [high_pass(100, 36), dynamic(low_shelf(180, 0.0, 0.7), -8.0, -20.0, 1, 80)])

preset("Vocals", "Female Vocal Sheen",
       "Bright, polished female lead: body kept, upper mids smooth, shimmer on top.",
       [high_pass(120, 24), bell(350, -2.0, 1.0),
        dynamic(bell(2800, 0.0, 1.8), -3.0, -26.0, 4, 100), high_shelf(10000, 3.0, 0.6),
        dynamic(bell(7500, 0.0, 2.5), -5.0, -30.0, 2, 60)])

preset("Vocals", "Male Vocal Body",
       "Full, deep male vocal with intelligibility up top.",
       [high_pass(70, 24), bell(150, 2.0, 1.0), bell(450, -2.0, 1.2), bell(3500, 2.0, 1.0),
        dynamic(bell(6000, 0.0, 2.5), -4.0, -30.0, 2, 60)])

preset("Vocals", "Vocal Harshness Tamer",
       "Dynamic cut of the piercing 2.5 to 4 kHz region when a singer pushes hard.",
       [high_pass(80, 24), dynamic(bell(3200, 0.0, 1.6), -5.0, -26.0, 4, 100)])

preset("Vocals", "Spoken Word Clarity",
       "Clear, intelligible speech for narration and dialog.",
       [high_pass(90, 36), bell(250, -2.5, 1.0), bell(2500, 2.0, 1.0),
        dynamic(bell(6000, 0.0, 2.5), -4.0, -30.0, 2, 70), low_pass(15000, 12)])


# =============================================================================================
# Writer: the same document layout as the plug-in's state writer

EXPECTED_FOLDERS = {"": 2, "Basic": 18, "Basic/Stereo": 5, "Bass": 8, "Drums": 24, "FX": 5,
                    "Guitars": 5, "Mastering": 11, "Mix Check": 10, "Synths": 6, "VIP": 22,
                    "Vocals": 13}

GLOBAL_IDS = ["bypass", "volume", "pan", "phase", "middleSideVolumeEnabled", "middleVolume",
              "sideVolume", "gainScale", "showspectrum", "selectedband", "midilearn", "midiclear",
              "midilock", "midieditselected"] + ["Reserve%02d" % i for i in range(8)]


def number(x):
    """Doubles as the framework writes them: integral values keep one decimal ("1000.0")."""
    x = round(float(x), 6)
    if x == 0:
        x = 0.0  # no "-0.0"
    text = repr(x)
    assert "e" not in text, text
    return text


def level_to_normalised(db):
    """Inverse of the volume parameter's mapping gain = (2v)^2; None means silent."""
    if db is None:
        return 0.0
    return math.sqrt(10.0 ** (db / 20.0)) / 2.0


def attrs(pairs):
    return " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in pairs)


def check_band(p, b):
    t = b["type"]
    where = "%s: %r" % (p["name"], b)
    assert 10.0 <= b["frequency"] <= 30000.0, where
    assert 0.025 < b["q"] <= 40.0, where
    assert -36.0 <= b["gain"] <= 36.0, where
    assert -36.0 <= b["range_db"] <= 36.0, where
    assert 0 <= b["dboctave"] <= 5 and 0 <= b["mode"] <= 4, where
    # A band as the band record stores it after its type was set.
    assert t in HAS_SLOPE or b["dboctave"] == 0, where
    assert t in HAS_GAIN or b["gain"] == 0.0, where
    assert t in HAS_DYNAMICS or not b["dynamic"], where
    assert b["threshold_db"] <= 0.0 and 0.0 <= b["attack_s"] <= 1.0, where
    assert 0.01 <= b["release_s"] <= 1.0, where


def band_element(b):
    return "<eq %s/>" % attrs([
        ("type", b["type"]), ("q", number(b["q"])), ("gain", number(b["gain"])),
        ("frequency", number(b["frequency"])), ("dboctave", b["dboctave"]), ("mode", b["mode"]),
        ("on", 1), ("enabled", int(b["enabled"])), ("DynamicEnabled", int(b["dynamic"])),
        ("DynamicAutoThreshold", int(b["auto"])), ("DynamicSideChain", int(b["side_chain"])),
        ("DynamicRange", number(b["range_db"])), ("DynamicThreshold", number(b["threshold_db"])),
        ("DynamicAttack", number(b["attack_s"])), ("DynamicRelease", number(b["release_s"]))])


def global_values(p):
    values = dict.fromkeys(GLOBAL_IDS, 0.0)
    values.update(volume=level_to_normalised(p["out_db"]), pan=0.5, middleVolume=0.5,
                  sideVolume=0.5, gainScale=0.5, showspectrum=1.0)
    if p["mid_side"] is not None:
        mid_db, side_db = p["mid_side"]
        values.update(middleSideVolumeEnabled=1.0, middleVolume=level_to_normalised(mid_db),
                      sideVolume=level_to_normalised(side_db))
    return [(k, number(values[k])) for k in GLOBAL_IDS]


def preset_lines(p):
    rel_path = (p["folder"] + "/" if p["folder"] else "") + p["name"] + ".vyreq"
    root = [("curprogram", "0"), ("version", "3"), ("mainPosX", "0"), ("author", AUTHOR)]
    for key in ("description", "soundbank", "tags"):
        if p[key]:
            root.append((key, p[key]))
    root += [("presetName", p["name"]), ("path", rel_path)]

    comment = p["purpose"].replace("--", "-")
    lines = ["  <!-- %s -->" % comment,
             "  <vyr %s>" % attrs(root),
             "    <program %s>" % attrs(global_values(p) + [("programname", p["name"])]),
             "      <midimap/>"]
    if p["no_bands_element"]:
        lines.append("      <parametriceq %s/>" % attrs([("visibledecibelrange",
                                                           number(p["view_range_db"]))]))
    else:
        lines.append("      <parametriceq %s>" % attrs([("visibledecibelrange",
                                                          number(p["view_range_db"]))]))
        for b in p["bands"]:
            check_band(p, b)
            lines.append("        " + band_element(b))
        lines += ["        <eq/>"] * (BAND_COUNT - len(p["bands"]))
        lines.append("      </parametriceq>")
    lines += ["    </program>", "  </vyr>"]
    return lines


def check_bank():
    folders = Counter(p["folder"] for p in PRESETS)
    assert dict(folders) == EXPECTED_FOLDERS, folders
    names = [p["name"] for p in PRESETS]
    assert len(set(n.lower() for n in names)) == len(names), "preset names must be distinct"
    for n in names:
        assert n == n.strip() and not any(c in n for c in '/\\:*?"<>|'), n
    assert sum(p["description"] == "Factory" for p in PRESETS) == 109
    assert [p["soundbank"] for p in PRESETS].count("") == 1
    for p in PRESETS:
        if p["folder"]:
            assert p["tags"] == p["folder"].split("/")[0], p["name"]
        else:
            assert p["tags"] == "", p["name"]


def make_bank():
    check_bank()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             "<!-- Generated by tools/presets/make_factory_bank.py; edit the script, not this file. -->",
             "<programs>"]
    for p in PRESETS:
        lines += preset_lines(p)
    lines.append("</programs>")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="only verify that the bank on disk matches this script")
    parser.add_argument("--output", type=Path,
                        default=Path(__file__).resolve().parents[2] / "resources" / "FactoryPresets.xml")
    args = parser.parse_args()

    data = make_bank()
    if args.check:
        if not args.output.exists() or args.output.read_bytes() != data:
            print("%s is out of date; run %s" % (args.output, Path(__file__).name), file=sys.stderr)
            return 1
        return 0
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(data)
    print("wrote %d presets, %d bytes to %s" % (len(PRESETS), len(data), args.output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
