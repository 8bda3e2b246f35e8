#pragma once

#include "randomise/Character.h"
#include "randomise/Dice.h"
#include "randomise/Options.h"

#include <vector>

namespace Velk::Randomise
{
// Leaves a role that lies in lo..hi alone; otherwise one draw sets it inside.
// Nothing happens, and nothing is drawn, when the role has no row.
void keepWithin(std::vector<float>& values, int role, float lo, float hi, Dice& dice);

// Each moves one part of a patch into the character's ranges, in place. A
// character without a row in a table (Any) leaves that part as it is.
void shapeWaveEnv(std::vector<float>& values, Character c, Dice& dice); // roles 40 to 44
void shapeFilter(std::vector<float>& values, Character c, Dice& dice);  // roles 45 to 55
void shapeAmp(std::vector<float>& values, Character c, Dice& dice);     // roles 56 to 59 and Octave
void shapeModulation(std::vector<float>& values, Character c, const Options& options,
                     Dice& dice);                                       // vibrato and LFO
void shapeEffects(std::vector<float>& values, Character c, Dice& dice); // reverb, Eko, Korus
void buildCharacter(std::vector<float>& values, Character c, const Options& options,
                    Dice& dice); // the added parameters

// Returns the added parameters (roles 74 to 81) to their defaults.
void resetAdded(std::vector<float>& values);
} // namespace Velk::Randomise
