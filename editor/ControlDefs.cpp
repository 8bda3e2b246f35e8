#include "editor/ControlDefs.h"

namespace Velk
{
// The harmonic faders stand in pairs (set A, then set B). The eighth pair from
// the left is bound to harmonic 9 and the ninth to harmonic 8, as on the older
// instrument's panel.
const ControlDef controlDefs[numControlDefs] = {
    {"image", "Dromo_background_png", 1, 0, 0, 780, 351, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"image", "Dromo_OScilBG_png", 1, 644, 58, 90, 90, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"scope", "", 1, 658, 87, 56, 40, -2, 0, 0, 0, 0, 0, 0, 0, 0},
    {"image", "Dromo_OscilGrid_png", 1, 650, 62, 90, 90, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"image", "Dromo_OscilRing_png", 1, 642, 59, 90, 90, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"slide", "Dromo_PitchSlideKnob_png", 1, 653, 42, 71, 20, 55, 0, 0, 0, 0, 0, 0, 0, 0},     // Octave
    {"fader", "Dromo_vslider_med_png", 1, 71, 49, 18, 95, 47, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 1 A
    {"fader", "Dromo_hslider_med_png", 1, 90, 49, 22, 95, 64, 72, 2, 1, 96, 22, 120, 22, 95},  // Harmonic 1 B
    {"fader", "Dromo_vslider_med_png", 1, 105, 49, 18, 95, 8, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 2 A
    {"fader", "Dromo_hslider_med_png", 1, 124, 49, 22, 95, 15, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 2 B
    {"fader", "Dromo_vslider_med_png", 1, 139, 49, 18, 95, 66, 72, 2, 1, 96, 18, 120, 18, 95}, // Harmonic 3 A
    {"fader", "Dromo_hslider_med_png", 1, 158, 49, 22, 95, 67, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 3 B
    {"fader", "Dromo_vslider_med_png", 1, 173, 49, 18, 95, 4, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 4 A
    {"fader", "Dromo_hslider_med_png", 1, 192, 49, 22, 95, 11, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 4 B
    {"fader", "Dromo_vslider_med_png", 1, 207, 49, 18, 95, 0, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 5 A
    {"fader", "Dromo_hslider_med_png", 1, 226, 49, 22, 95, 17, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 5 B
    {"fader", "Dromo_vslider_med_png", 1, 241, 49, 18, 95, 14, 72, 2, 1, 96, 18, 120, 18, 95}, // Harmonic 6 A
    {"fader", "Dromo_hslider_med_png", 1, 260, 49, 22, 95, 2, 72, 2, 1, 96, 22, 120, 22, 95},  // Harmonic 6 B
    {"fader", "Dromo_vslider_med_png", 1, 275, 49, 18, 95, 3, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 7 A
    {"fader", "Dromo_hslider_med_png", 1, 294, 49, 22, 95, 1, 72, 2, 1, 96, 22, 120, 22, 95},  // Harmonic 7 B
    {"fader", "Dromo_vslider_med_png", 1, 309, 49, 18, 95, 65, 72, 2, 1, 96, 18, 120, 18, 95}, // Harmonic 9 A
    {"fader", "Dromo_hslider_med_png", 1, 328, 49, 22, 95, 10, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 9 B
    {"fader", "Dromo_vslider_med_png", 1, 343, 49, 18, 95, 6, 72, 2, 1, 96, 18, 120, 18, 95},  // Harmonic 8 A
    {"fader", "Dromo_hslider_med_png", 1, 362, 49, 22, 95, 16, 72, 2, 1, 96, 22, 120, 22, 95}, // Harmonic 8 B
    {"fader", "Dromo_vslider_med_png", 1, 377, 49, 18, 95, 63, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 10 A
    {"fader", "Dromo_hslider_med_png", 1, 396, 49, 22, 95, 37, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 10 B
    {"fader", "Dromo_vslider_med_png", 1, 411, 49, 18, 95, 46, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 11 A
    {"fader", "Dromo_hslider_med_png", 1, 430, 49, 22, 95, 36, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 11 B
    {"fader", "Dromo_vslider_med_png", 1, 445, 49, 18, 95, 39, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 12 A
    {"fader", "Dromo_hslider_med_png", 1, 464, 49, 22, 95, 38, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 12 B
    {"fader", "Dromo_vslider_med_png", 1, 479, 49, 18, 95, 52, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 13 A
    {"fader", "Dromo_hslider_med_png", 1, 498, 49, 22, 95, 40, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 13 B
    {"fader", "Dromo_vslider_med_png", 1, 513, 49, 18, 95, 51, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 14 A
    {"fader", "Dromo_hslider_med_png", 1, 532, 49, 22, 95, 62, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 14 B
    {"fader", "Dromo_vslider_med_png", 1, 547, 49, 18, 95, 53, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 15 A
    {"fader", "Dromo_hslider_med_png", 1, 566, 49, 22, 95, 61, 72, 2, 1, 96, 22, 120, 22,
     95}, // Harmonic 15 B
    {"fader", "Dromo_vslider_med_png", 1, 581, 49, 18, 95, 34, 72, 2, 1, 96, 18, 120, 18,
     95}, // Harmonic 16 A
    {"fader", "Dromo_hslider_med_png", 1, 600, 49, 22, 95, 68, 72, 2, 1, 96, 22, 120, 22,
     95},                                                                                  // Harmonic 16 B
    {"knob", "Dromo_knob_sm_png", 31, 602, 176, 32, 32, 43, 0, 0, 0, 0, 0, 0, 0, 0},       // Fazor Rate
    {"knob", "Dromo_knob_sm_png", 31, 634, 176, 32, 32, 44, 0, 0, 0, 0, 0, 0, 0, 0},       // Fazor Freq
    {"knob", "Dromo_knob_sm_png", 31, 666, 176, 32, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0},       // Fazor Width
    {"knob", "Dromo_knob_sm_png", 31, 698, 176, 32, 32, 48, 0, 0, 0, 0, 0, 0, 0, 0},       // Fazor Mix
    {"list", "Dromo_WaveSel1_png", 5, 66, 178, 31, 64, 18, 0, 0, 0, 0, 0, 0, 0, 0},        // LFO Wave
    {"fader", "Dromo_xslider_png", 1, 105, 178, 25, 60, 57, 46, 1, 0, 61, 25, 72, 25, 60}, // Vibrato Amount
    {"fader", "Dromo_xslider_png", 1, 121, 178, 25, 60, 25, 46, 1, 0, 61, 25, 72, 25, 60}, // LFO to Filter
    {"fader", "Dromo_xslider_png", 1, 137, 178, 25, 60, 24, 46, 1, 0, 61, 25, 72, 25, 60}, // LFO to Wave
    {"fader", "Dromo_xslider_png", 1, 189, 178, 25, 60, 28, 46, 1, 0, 61, 25, 72, 25, 60}, // Wave Env Attack
    {"fader", "Dromo_xslider_png", 1, 205, 178, 25, 60, 30, 46, 1, 0, 61, 25, 72, 25, 60}, // Wave Env Decay
    {"fader", "Dromo_xslider_png", 1, 221, 178, 25, 60, 27, 46, 1, 0, 61, 25, 72, 25, 60}, // Wave Env Sustain
    {"fader", "Dromo_xslider_png", 1, 237, 178, 25, 60, 29, 46, 1, 0, 61, 25, 72, 25, 60}, // Wave Env Release
    {"fader", "Dromo_xslider_png", 1, 273, 178, 25, 60, 21, 46, 1, 0, 61, 25, 72, 25,
     60}, // Filter Env Attack
    {"fader", "Dromo_xslider_png", 1, 289, 178, 25, 60, 20, 46, 1, 0, 61, 25, 72, 25, 60}, // Filter Env Decay
    {"fader", "Dromo_xslider_png", 1, 303, 178, 25, 60, 23, 46, 1, 0, 61, 25, 72, 25,
     60}, // Filter Env Sustain
    {"fader", "Dromo_xslider_png", 1, 319, 178, 25, 60, 22, 46, 1, 0, 61, 25, 72, 25,
     60}, // Filter Env Release
    {"fader", "Dromo_xslider_png", 1, 359, 178, 25, 60, 58, 46, 1, 0, 61, 25, 72, 25, 60}, // Filter Cutoff 1
    {"fader", "Dromo_xslider_png", 1, 375, 178, 25, 60, 19, 46, 1, 0, 61, 25, 72, 25, 60}, // Filter Cutoff 2
    {"fader", "Dromo_xslider_png", 1, 391, 178, 25, 60, 59, 46, 1, 0, 61, 25, 72, 25, 60}, // Filter Cutoff 3
    {"fader", "Dromo_Bslider_png", 1, 407, 178, 25, 60, 56, 46, 1, 0, 61, 25, 72, 25, 60}, // Filter Resonance
    {"fader", "Dromo_xslider_png", 1, 444, 178, 25, 60, 26, 46, 1, 0, 61, 25, 72, 25, 60}, // Amp Attack
    {"fader", "Dromo_xslider_png", 1, 460, 178, 25, 60, 54, 46, 1, 0, 61, 25, 72, 25, 60}, // Amp Decay
    {"fader", "Dromo_xslider_png", 1, 476, 178, 25, 60, 31, 46, 1, 0, 61, 25, 72, 25, 60}, // Amp Sustain
    {"fader", "Dromo_xslider_png", 1, 492, 178, 25, 60, 60, 46, 1, 0, 61, 25, 72, 25, 60}, // Amp Release
    {"knob", "Dromo_knob_sm_png", 31, 602, 226, 32, 32, 5, 0, 0, 0, 0, 0, 0, 0, 0},        // Eko Delay
    {"knob", "Dromo_knob_sm_png", 31, 634, 226, 32, 32, 13, 0, 0, 0, 0, 0, 0, 0, 0},       // Eko Repeat
    {"knob", "Dromo_knob_sm_png", 31, 666, 226, 32, 32, 9, 0, 0, 0, 0, 0, 0, 0, 0},        // Eko Mix
    {"knob", "Dromo_knob_med_png", 63, 57, 258, 40, 40, 41, 0, 0, 0, 0, 0, 0, 0, 0},       // LFO Delay
    {"knob", "Dromo_knob_med_png", 63, 97, 258, 40, 40, 73, 0, 0, 0, 0, 0, 0, 0, 0},       // Vibrato Rate
    {"knob", "Dromo_knob_med_png", 63, 137, 258, 40, 40, 42, 0, 0, 0, 0, 0, 0, 0, 0},      // LFO Rate
    {"knob", "Dromo_knob_med_png", 63, 208, 258, 40, 40, 45, 0, 0, 0, 0, 0, 0, 0, 0},      // Wave Env Amount
    {"knob", "Dromo_knob_med_png", 63, 295, 258, 40, 40, 69, 0, 0, 0, 0, 0, 0, 0, 0}, // Filter Env Amount
    {"knob", "Dromo_knob_med_png", 63, 359, 258, 40, 40, 7, 0, 0, 0, 0, 0, 0, 0, 0},  // Filter Shift 1
    {"knob", "Dromo_knob_med_png", 63, 400, 258, 40, 40, 12, 0, 0, 0, 0, 0, 0, 0, 0}, // Filter Shift 2
    {"knob", "Dromo_knob_med_png", 63, 464, 258, 40, 40, 72, 0, 0, 0, 0, 0, 0, 0, 0}, // Volume
    {"knob", "Dromo_knob_sm_png", 31, 525, 278, 32, 32, 35, 0, 0, 0, 0, 0, 0, 0, 0},  // Korus Shift
    {"knob", "Dromo_knob_sm_png", 31, 557, 278, 32, 32, 33, 0, 0, 0, 0, 0, 0, 0, 0},  // Korus Mix
    {"knob", "Dromo_knob_sm_png", 31, 602, 278, 32, 32, 49, 0, 0, 0, 0, 0, 0, 0, 0},  // Reverb Size
    {"knob", "Dromo_knob_sm_png", 31, 634, 278, 32, 32, 50, 0, 0, 0, 0, 0, 0, 0, 0},  // Reverb Width
    {"knob", "Dromo_knob_sm_png", 31, 666, 278, 32, 32, 70, 0, 0, 0, 0, 0, 0, 0, 0},  // Reverb Damp
    {"knob", "Dromo_knob_sm_png", 31, 698, 278, 32, 32, 71, 0, 0, 0, 0, 0, 0, 0, 0},  // Reverb Mix
};
} // namespace Velk
