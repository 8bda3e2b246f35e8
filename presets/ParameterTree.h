#pragma once

#include "core/Params.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The parameters as patch files and the host state carry them: one "PARAM"
// child per row with its id and plain value.
namespace Velk
{
// The child that carries a row's value.
juce::ValueTree parameterChild(int row, float value);

// Reads the rows' values from the children of a document's root: for each row
// the first child whose "id" is the row's and that has a "value" counts, read
// bounded, a non-finite value giving the row's default. found tells which rows
// had one.
void readParameterValues(const juce::XmlElement& root, float (&values)[numParams], bool (&found)[numParams]);
} // namespace Velk
