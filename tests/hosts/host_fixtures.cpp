// Writes what the host tests compare the plug-ins against, taken from the
// instrument's own code so that the tests never repeat the parameter table:
//   parameters.tsv   id, name, minimum, maximum, default, choice texts ('|')
//   programs.tsv     per built-in program: name, then its 82 plain values
//   renamed-state.b64  a host state blob (base64) whose current program was
//                      renamed to the given name; no host can rename through
//                      LV2 or VST3, so the tests restore this blob instead.
#include "core/Params.h"
#include "core/PluginProcessor.h"

#include <cstdio>

namespace
{
juce::String number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", (double)v);
    return text;
}

bool write(const juce::File& file, const juce::String& text)
{
    return file.replaceWithText(text, false, false, "\n");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <output folder> <new program name>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::String newName = juce::String::fromUTF8(argv[2]);
    if (!folder.createDirectory())
        return 1;

    juce::String params;
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& def = Velk::paramDef(row);
        juce::StringArray texts;
        if (def.isChoice)
            for (int step = (int)def.minValue; step <= (int)def.maxValue; ++step)
                texts.add(Velk::valueToText(row, (float)step));
        params << def.id << '\t' << def.name << '\t' << number(def.minValue) << '\t' << number(def.maxValue)
               << '\t' << number(def.defaultValue) << '\t' << texts.joinIntoString("|") << '\n';
    }

    VelkProcessor processor;
    juce::String programs;
    for (int p = 0; p < processor.getNumPrograms(); ++p)
    {
        processor.setCurrentProgram(p);
        programs << processor.getProgramName(p);
        for (int row = 0; row < Velk::numParams; ++row)
            programs << '\t' << number(processor.rawValues[row]->load());
        programs << '\n';
    }

    processor.setCurrentProgram(0);
    processor.changeProgramName(0, newName);
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    const bool ok = write(folder.getChildFile("parameters.tsv"), params) &&
                    write(folder.getChildFile("programs.tsv"), programs) &&
                    write(folder.getChildFile("renamed-state.b64"), state.toBase64Encoding());
    return ok ? 0 : 1;
}
