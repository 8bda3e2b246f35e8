#pragma once

// The patch randomiser: what its callers use.
#include "randomise/Audition.h"
#include "randomise/Character.h"
#include "randomise/Crossbreed.h"
#include "randomise/Dice.h"
#include "randomise/Generate.h"
#include "randomise/Library.h"
#include "randomise/Names.h"
#include "randomise/Options.h"
#include "randomise/Result.h"
#include "randomise/Seed.h"
#include "randomise/Values.h"
#include "randomise/Vary.h"
