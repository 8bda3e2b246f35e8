#pragma once

// The patch randomiser: what its callers use.
#include "randomise/Character.h"
#include "randomise/Dice.h"
#include "randomise/Library.h"
#include "randomise/Names.h"
#include "randomise/Options.h"
#include "randomise/Values.h"
