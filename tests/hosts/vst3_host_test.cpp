// Loads the built VST3 module through the framework's own VST3 hosting, as a
// host application would, and checks it from outside: description, buses,
// parameters and programs, a played note, and its state across instances.
// The instrument's code is not linked; the expected table and programs come
// from the fixture files of velk_host_fixtures.
//
// usage: vst3_host_test <fixture folder> <Velk.vst3> <renamed program name>
//        vst3_host_test --editor <Velk.vst3>   (needs a display)
#include "PureSine.h"
#include "x11_pointer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numParams = 82;

int failures = 0;

void check(bool ok, const juce::String& what)
{
    if (!ok)
    {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.toRawUTF8());
    }
}

struct Row
{
    juce::String id, name;
    float min = 0, max = 0, def = 0;
    juce::StringArray choices;
};

struct Program
{
    juce::String name;
    std::vector<float> values;
};

std::vector<Row> readRows(const juce::File& folder)
{
    std::vector<Row> rows;
    juce::StringArray lines;
    folder.getChildFile("parameters.tsv").readLines(lines);
    for (const auto& line : lines)
    {
        const auto f = juce::StringArray::fromTokens(line, "\t", "");
        if (f.size() < 5)
            continue;
        Row r{f[0], f[1], f[2].getFloatValue(), f[3].getFloatValue(), f[4].getFloatValue(), {}};
        if (f[5].isNotEmpty())
            r.choices = juce::StringArray::fromTokens(f[5], "|", "");
        rows.push_back(r);
    }
    return rows;
}

std::vector<Program> readPrograms(const juce::File& folder)
{
    std::vector<Program> programs;
    juce::StringArray lines;
    folder.getChildFile("programs.tsv").readLines(lines);
    for (const auto& line : lines)
    {
        const auto f = juce::StringArray::fromTokens(line, "\t", "");
        if (f.size() != numParams + 1)
            continue;
        Program p{f[0], {}};
        for (int i = 1; i < f.size(); ++i)
            p.values.push_back(f[i].getFloatValue());
        programs.push_back(p);
    }
    return programs;
}

// The plug-in's own parameters by table row, found by name; the wrapper may
// add parameters of its own (bypass, program) after them.
struct Plugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<juce::AudioProcessorParameter*> byRow;

    void set(const std::vector<Row>& rows, const juce::String& name, float plain)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].name == name && byRow[r] != nullptr)
                byRow[r]->setValueNotifyingHost((plain - rows[r].min) / (rows[r].max - rows[r].min));
    }
};

Plugin load(juce::VST3PluginFormat& format, const juce::PluginDescription& description,
            const std::vector<Row>& rows)
{
    Plugin p;
    juce::String error;
    p.instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    check(p.instance != nullptr, "cannot create an instance: " + error);
    if (p.instance == nullptr)
        return p;
    const auto& params = p.instance->getParameters();
    for (const auto& row : rows)
    {
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* param : params)
            if (param->getName(1024) == row.name)
                found = param;
        p.byRow.push_back(found);
    }
    p.instance->setRateAndBufferSizeDetails(sampleRate, blockSize);
    p.instance->prepareToPlay(sampleRate, blockSize);
    return p;
}

// Renders the given time with the MIDI messages at its start; counts MIDI
// that comes back out.
void render(Plugin& p, double seconds, const std::vector<juce::MidiMessage>& messages,
            std::vector<float>& left, int& midiOut)
{
    auto remaining = (int)std::lround(seconds * sampleRate);
    juce::AudioBuffer<float> buffer(juce::jmax(2, p.instance->getTotalNumOutputChannels()), blockSize);
    bool first = true;
    while (remaining > 0)
    {
        const int n = juce::jmin(remaining, blockSize);
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        if (first)
            for (const auto& m : messages)
                midi.addEvent(m, 0);
        first = false;
        p.instance->processBlock(buffer, midi);
        midiOut += midi.getNumEvents();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample(ch, i);
                check(std::isfinite(v) && std::fabs(v) <= 1.0f, "output sample " + juce::String(v));
                if (!std::isfinite(v) || std::fabs(v) > 1.0f)
                    return;
            }
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        remaining -= n;
    }
}

double frequency(const std::vector<float>& x, size_t from, size_t to)
{
    std::vector<double> crossings;
    for (size_t i = from + 1; i < juce::jmin(to, x.size()); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back((double)(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    if (crossings.size() < 3)
        return 0.0;
    return (double)(crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
}

double centsOff(double hz, double reference)
{
    return hz > 0 ? std::abs(1200.0 * std::log2(hz / reference)) : 1e9;
}

float peak(const std::vector<float>& x, size_t from)
{
    float p = 0;
    for (size_t i = from; i < x.size(); ++i)
        p = juce::jmax(p, std::fabs(x[i]));
    return p;
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += (double)x[i] * x[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

size_t frames(double seconds)
{
    return (size_t)std::lround(seconds * sampleRate);
}

void setPureSine(Plugin& p, const std::vector<Row>& rows)
{
    for (int h = 1; h <= 16; ++h)
    {
        p.set(rows, "Harmonic " + juce::String(h) + " A", h == 1 ? 10.0f : 0.0f);
        p.set(rows, "Harmonic " + juce::String(h) + " B", h == 1 ? 10.0f : 0.0f);
    }
    for (const auto& [name, value] : pureSineSettings)
        p.set(rows, name, value);
}

// Plays note 69 and returns its pitch; checks silence after the release.
double playA(Plugin& p, int& midiOut, const juce::String& what)
{
    std::vector<float> left;
    render(p, 0.5, {juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)}, left, midiOut);
    render(p, 0.6, {juce::MidiMessage::noteOff(1, 69)}, left, midiOut);
    check(rms(left, frames(0.15), frames(0.5)) > 1e-3, what + ": note 69 is silent");
    check(peak(left, frames(0.8)) < 1e-4f, what + ": still sounding after the release");
    return frequency(left, frames(0.15), frames(0.5));
}

// The plug-in's own blob inside the hosting side's state, as raw bytes.
std::string componentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize()))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return std::string(static_cast<const char*>(component.getData()), component.getSize());
}

// The module's one plug-in; empty, with a failure, where it holds another count.
juce::OwnedArray<juce::PluginDescription> typesIn(juce::VST3PluginFormat& format,
                                                  const juce::String& modulePath)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, modulePath);
    check(types.size() == 1, "module holds " + juce::String(types.size()) + " plug-ins");
    return types;
}

// Runs the message loop for about `ms` milliseconds.
void pumpFor(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
}

// The plain values of the PARAM elements in a plug-in's own blob, by id.
std::map<juce::String, float> stateValues(const std::string& blob)
{
    std::map<juce::String, float> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(blob.data(), (int)blob.size()))
        for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = (float)param->getDoubleAttribute("value");
    return values;
}

// What a host does between its calls: a few short blocks, its message loop
// in between, so that values travel both ways (the plug-in's reports to the
// host, the host's to the plug-in's controller).
void idle(Plugin& p)
{
    int midiOut = 0;
    std::vector<float> left;
    for (int i = 0; i < 3; ++i)
    {
        render(p, 0.01, {}, left, midiOut);
        pumpFor(40);
    }
}

// A project with a program picked from the host's preset menu and edited
// after the pick, reopened with the host's calls in the orders hosts use:
// Ardour sets the program-change parameter at the project's last preset, then
// its own copy of every parameter, then the state; others restore the state
// first. Either way the instance holds what was saved, in the host's view and
// in its own next state.
void checkReopen(juce::VST3PluginFormat& format, const juce::PluginDescription& description,
                 const std::vector<Row>& rows, const std::vector<Program>& programs)
{
    int picked = -1;
    for (size_t i = 0; i < programs.size(); ++i)
        if (programs[i].name == "Eko Xylo")
            picked = (int)i;
    check(picked > 0, "no program \"Eko Xylo\"");
    if (picked <= 0)
        return;

    juce::String lfoWave;
    for (const auto& row : rows)
        if (row.name == "LFO Wave")
            lfoWave = row.id;

    auto a = load(format, description, rows);
    if (a.instance == nullptr)
        return;
    a.instance->setCurrentProgram(picked);
    idle(a);
    a.set(rows, "LFO Wave", 5.0f);
    a.set(rows, "Octave", 8.75f);
    idle(a);
    juce::MemoryBlock saved;
    a.instance->getStateInformation(saved);
    const auto savedValues = stateValues(componentState(*a.instance));
    check(savedValues.size() == rows.size() && savedValues.count(lfoWave) != 0 &&
              savedValues.at(lfoWave) == 5.0f,
          "the edited state was not saved");

    // What the host shows after the state alone, and keeps as its own copy.
    auto restored = load(format, description, rows);
    if (restored.instance == nullptr)
        return;
    restored.instance->setStateInformation(saved.getData(), (int)saved.getSize());
    idle(restored);
    std::vector<float> hostValues;
    for (auto* param : restored.byRow)
        hostValues.push_back(param != nullptr ? param->getValue() : 0.0f);

    enum class Step
    {
        program,
        parameters,
        state
    };
    const struct
    {
        const char* order;
        std::vector<Step> steps;
    } orders[] = {
        {"program, parameters, state", {Step::program, Step::parameters, Step::state}},
        {"program, state", {Step::program, Step::state}},
        {"state, program, parameters", {Step::state, Step::program, Step::parameters}},
        {"state, program", {Step::state, Step::program}},
    };
    for (const auto& o : orders)
    {
        auto b = load(format, description, rows);
        if (b.instance == nullptr)
            return;
        for (const auto step : o.steps)
            if (step == Step::program)
                b.instance->setCurrentProgram(picked);
            else if (step == Step::parameters)
                for (size_t r = 0; r < rows.size(); ++r)
                    b.byRow[r]->setValueNotifyingHost(hostValues[r]);
            else
                b.instance->setStateInformation(saved.getData(), (int)saved.getSize());
        idle(b);

        const juce::String what = juce::String("reopened (") + o.order + "): ";
        check(b.instance->getCurrentProgram() == picked,
              what + "program " + juce::String(b.instance->getCurrentProgram()));
        int hostDiffers = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            if (std::abs(b.byRow[r]->getValue() - hostValues[r]) > 1e-6f)
                ++hostDiffers;
        check(hostDiffers == 0, what + juce::String(hostDiffers) + " parameters differ in the host");
        const auto own = stateValues(componentState(*b.instance));
        int ownDiffers = 0;
        for (const auto& [id, value] : savedValues)
            if (own.count(id) == 0 || std::abs(own.at(id) - value) > 1e-4f)
                ++ownDiffers;
        check(ownDiffers == 0, what + juce::String(ownDiffers) +
                                   " parameters differ in the plug-in's state (LFO Wave " +
                                   juce::String(own.count(lfoWave) != 0 ? own.at(lfoWave) : -1.0f) + ")");
        b.instance->releaseResources();
    }
    a.instance->releaseResources();
    restored.instance->releaseResources();
}

// Runs the message loop until everything posted before has run.
void drainMessages()
{
    bool done = false;
    juce::MessageManager::callAsync([&done] { done = true; });
    while (!done)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Runs the message loop until `done` holds or `ms` have passed; true when it held.
bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
    }
    return true;
}

juce::String sizeOf(const juce::Component& c)
{
    return juce::String(c.getWidth()) + " x " + juce::String(c.getHeight());
}

// A click on the plug-in's window at a point of the host's frame, which the
// plug-in's view fills.
void clickAt(juce::Component& frame, juce::Point<int> at)
{
    const auto screen = frame.localPointToGlobal(at);
    check(velkPointerPress(screen.x, screen.y) == 0 && velkPointerRelease(screen.x, screen.y) == 0,
          "no plug-in window at " + at.toString());
}

// The view switch buttons ask the host's frame for the new view's default
// size, and the frame, which offers resizing, takes it; so does a drag of the
// view's own resize corner, with the corner staying under the pointer.
void viewSwitchesTest(juce::Component& frame)
{
    const auto is = [&frame](int w, int h)
    { return [&frame, w, h] { return frame.getWidth() == w && frame.getHeight() == h; }; };

    // The modern view's "Original panel" button, drawn at 1120 / 1280.
    clickAt(frame, {1194 * 1120 / 1280, 30 * 1120 / 1280});
    check(pumpUntil(is(780, 375), 5000),
          "after a switch to the classic view the host's frame is " + sizeOf(frame));

    // The view's resize grip, just above the classic view's button strip,
    // dragged out by (100, 48), the classic view's ratio.
    const juce::Point<int> corner(frame.getWidth() - 4, frame.getHeight() - 28), by(100, 48);
    const auto start = frame.localPointToGlobal(corner), end = start + by;
    check(velkPointerPress(start.x, start.y) == 0, "no resize corner");
    for (int step = 1; step <= 4; ++step)
    {
        const auto at = start + by * step / 4;
        check(velkPointerDrag(at.x, at.y) == 0, "the drag was not sent");
        pumpFor(50);
    }
    check(velkPointerRelease(end.x, end.y) == 0, "the drag's release was not sent");
    check(pumpUntil(is(880, 423), 5000),
          "after a corner drag of 100 x 48 the host's frame is " + sizeOf(frame));

    // The classic view's modern-view button, wherever the frame's size puts it.
    clickAt(frame, {728 * frame.getWidth() / 780, 363 * frame.getHeight() / 375});
    check(pumpUntil(is(1120, 777), 5000),
          "after a switch to the modern view the host's frame is " + sizeOf(frame));
    velkPointerClose();
}

// The plug-in's own editor through its VST3 view, in a window of a host's: it
// attaches at its default size (the modern view's), follows a resize, and goes
// before the instance without leaving anything behind.
int editorTest(const juce::String& modulePath)
{
    juce::VST3PluginFormat format;
    const auto types = typesIn(format, modulePath);
    if (types.isEmpty())
        return 1;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    check(instance != nullptr, "cannot create an instance: " + error);
    if (instance == nullptr)
        return 1;
    instance->prepareToPlay(sampleRate, blockSize);
    check(instance->hasEditor(), "no editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    check(editor != nullptr, "the editor was not made");
    if (editor != nullptr)
    {
        juce::DocumentWindow window("Host", juce::Colours::black, 0, true);
        window.setContentNonOwned(editor.get(), true);
        window.setVisible(true);
        pumpFor(1500);
        check(editor->getWidth() == 1120 && editor->getHeight() == 777,
              "the editor opened at " + juce::String(editor->getWidth()) + " x " +
                  juce::String(editor->getHeight()));
        check(instance->getActiveEditor() == editor.get(), "the instance lost its editor");
        viewSwitchesTest(*editor);

        // Twice the default size, as a host's resize at the view's own ratio.
        editor->setSize(2240, 1554);
        pumpFor(500);
        check(editor->getWidth() == 2240 && editor->getHeight() == 1554,
              "after a resize the editor is " + juce::String(editor->getWidth()) + " x " +
                  juce::String(editor->getHeight()));

        // The framework's embedding answers each move of the plug-in's window
        // with a message that holds the embedding by a plain pointer, and the
        // plug-in moves its window from its own thread, so on a busy machine
        // such a message may still wait when the editor goes. The window is
        // let go first (nothing more is heard from it), and the waiting
        // messages run while the embedding still exists.
        for (auto* child : editor->getChildren())
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(child))
                embedding->removeClient();
        drainMessages();
        window.clearContentComponent();
    }
    editor.reset();
    pumpFor(200);
    check(instance->getActiveEditor() == nullptr, "the editor outlived its window");
    instance->releaseResources();
    instance.reset();
    pumpFor(200);
    std::printf("vst3 editor test: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && juce::String(argv[1]) == "--editor")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return editorTest(juce::File(argv[2]).getFullPathName());
    }
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <fixture folder> <Velk.vst3> <renamed program name>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File fixtures(argv[1]);
    const juce::String modulePath = juce::File(argv[2]).getFullPathName();
    const juce::String newName = juce::String::fromUTF8(argv[3]);
    const auto rows = readRows(fixtures);
    const auto programs = readPrograms(fixtures);
    check(rows.size() == (size_t)numParams && programs.size() == 128, "fixtures incomplete");

    juce::VST3PluginFormat format;
    const auto types = typesIn(format, modulePath);
    if (types.isEmpty())
        return 1;
    const auto& description = *types[0];
    check(description.name == "Velk", "name " + description.name);
    check(description.manufacturerName == "Velk", "manufacturer " + description.manufacturerName);
    check(description.version == "2.0.0", "version " + description.version);
    check(description.isInstrument, "not an instrument");
    check(description.numInputChannels == 0 && description.numOutputChannels == 2,
          "channels " + juce::String(description.numInputChannels) + " in, " +
              juce::String(description.numOutputChannels) + " out");

    auto a = load(format, description, rows);
    if (a.instance == nullptr)
        return 1;
    auto& inst = *a.instance;
    check(inst.getName() == "Velk", "instance name " + inst.getName());
    check(inst.acceptsMidi() && !inst.producesMidi(), "MIDI flags");
    check(std::abs(inst.getTailLengthSeconds() - 8.0) < 0.01,
          "tail " + juce::String(inst.getTailLengthSeconds()));
    check(inst.getTotalNumInputChannels() == 0 && inst.getTotalNumOutputChannels() == 2, "bus layout");

    // Parameters: the 82 of the table first, in table order, with their texts.
    // The wrapper adds its own after them: bypass, program, and the controller
    // parameters through which VST3 hosts deliver MIDI controllers and pitch
    // bend (16 channels x 130), none of them automatable.
    const auto& params = inst.getParameters();
    int controllers = 0;
    juce::StringArray others;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto name = params[i]->getName(1024);
        if (i < numParams)
            check(name == rows[(size_t)i].name, "parameter " + juce::String(i) + " is " + name);
        else if (name.startsWith("MIDI CC ") && name.containsChar('|') && !params[i]->isAutomatable())
            ++controllers;
        else
            others.add(name);
    }
    check(params.size() >= numParams, "parameter count " + juce::String(params.size()));
    for (const auto& name : others)
        check(name == "Bypass" || name == "Program", "extra parameter " + name);
    std::printf("parameters: %d of the instrument, %d controller parameters, others: %s\n",
                juce::jmin(numParams, params.size()), controllers, others.joinIntoString(", ").toRawUTF8());
    for (size_t r = 0; r < rows.size(); ++r)
    {
        auto* p = a.byRow[r];
        if (p == nullptr)
        {
            check(false, "parameter " + rows[r].name + " missing");
            continue;
        }
        const float range = rows[r].max - rows[r].min;
        if (rows[r].id != "xDetune") // the only skewed range: its plain values cannot be told from outside
        {
            const float def = rows[r].min + p->getDefaultValue() * range;
            check(std::abs(def - rows[r].def) <= 1e-4f * range,
                  rows[r].name + " default " + juce::String(def));
            const float now = rows[r].min + p->getValue() * range;
            check(std::abs(now - programs[0].values[r]) <= 1e-4f * range,
                  rows[r].name + " starts at " + juce::String(now));
        }
        for (int k = 0; k < rows[r].choices.size(); ++k)
        {
            const float norm = (float)k / (float)(rows[r].choices.size() - 1);
            check(p->getText(norm, 1024) == rows[r].choices[k],
                  rows[r].name + " step text " + p->getText(norm, 1024));
        }
    }

    // Programs.
    check(inst.getNumPrograms() == (int)programs.size(), "programs " + juce::String(inst.getNumPrograms()));
    for (int i = 0; i < juce::jmin(inst.getNumPrograms(), (int)programs.size()); ++i)
        check(inst.getProgramName(i) == programs[(size_t)i].name,
              "program " + juce::String(i) + " is " + inst.getProgramName(i));

    // A note at the right pitch, and a parameter change heard.
    int midiOut = 0;
    setPureSine(a, rows);
    const double hz = playA(a, midiOut, "pure sine");
    check(centsOff(hz, 440.0) < 3.0, "note 69 sounds at " + juce::String(hz, 3) + " Hz");
    a.set(rows, "Octave", 7.5f);
    const double up = playA(a, midiOut, "octave up");
    check(centsOff(up, 880.0) < 3.0, "note 69 an octave up sounds at " + juce::String(up, 3) + " Hz");
    a.set(rows, "Octave", 5.0f);
    std::printf("note 69: %.3f Hz; Octave +1: %.3f Hz\n", hz, up);

    // Pitch bend and all-notes-off reach the instrument through the hosts' VST3
    // controller mapping: full bend up is an octave, controller 123 releases.
    {
        std::vector<float> left;
        render(a, 0.5,
               {juce::MidiMessage::pitchWheel(1, 16383), juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)},
               left, midiOut);
        const double bent = frequency(left, frames(0.15), frames(0.5));
        check(centsOff(bent, 880.0) < 3.0, "note 69 bent up sounds at " + juce::String(bent, 3) + " Hz");
        render(a, 0.6,
               {juce::MidiMessage::controllerEvent(1, 123, 0), juce::MidiMessage::pitchWheel(1, 8192)}, left,
               midiOut);
        check(peak(left, frames(0.8)) < 1e-4f, "still sounding after all-notes-off");
        std::printf("bent up: %.3f Hz\n", bent);
    }

    // State: a renamed program and changed parameters survive a new instance.
    juce::MemoryBlock renamed;
    check(renamed.fromBase64Encoding(fixtures.getChildFile("renamed-state.b64").loadFileAsString().trim()),
          "fixture state unreadable");
    juce::XmlElement wrapped("VST3PluginState");
    wrapped.createNewChildElement("IComponent")->addTextElement(renamed.toBase64Encoding());
    juce::MemoryBlock injected;
    juce::AudioProcessor::copyXmlToBinary(wrapped, injected);
    inst.setStateInformation(injected.getData(), (int)injected.getSize());
    setPureSine(a, rows);
    a.set(rows, "Octave", 7.5f);
    a.set(rows, "Eko Delay", 0.25f);
    juce::MemoryBlock saved;
    inst.getStateInformation(saved);

    auto b = load(format, description, rows);
    if (b.instance == nullptr)
        return 1;
    b.instance->setStateInformation(saved.getData(), (int)saved.getSize());
    int differing = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        if (a.byRow[r] != nullptr && b.byRow[r] != nullptr &&
            std::abs(a.byRow[r]->getValue() - b.byRow[r]->getValue()) > 1e-6f)
            ++differing;
    check(differing == 0, juce::String(differing) + " parameters differ after the state came back");
    const double restored = playA(b, midiOut, "restored");
    check(centsOff(restored, 880.0) < 3.0,
          "the restored patch plays at " + juce::String(restored, 3) + " Hz");
    const auto component = componentState(*b.instance);
    check(component.find("<Velk") != std::string::npos, "the state holds no Velk element");
    check(component.find(newName.toStdString()) != std::string::npos,
          "the renamed program did not come back");
    check(midiOut == 0, juce::String(midiOut) + " MIDI events came out");

    a.instance->releaseResources();
    b.instance->releaseResources();
    checkReopen(format, description, rows, programs);
    std::printf("vst3 host test: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
