// The modern panel's random menu, the one road every random change takes,
// and its undo.
#include "modern/Panel.h"

#include "core/PluginProcessor.h"
#include "core/ProgramGlide.h"
#include "editor/ProgramSteps.h"
#include "editor/WindowEvents.h"
#include "modern/TopBar.h"
#include "randomise/Randomise.h"

namespace Modern
{
namespace
{
namespace R = Velk::Randomise;

// Undo keeps at most this many earlier sounds; randomise drops the oldest once a 31st is pushed.
constexpr int historyLimit = 30;
// These ids are kept apart from the rest: characters take 1 to characterCount, crossbreed 20,
// parts 30 to 38 and vary 40 to 42. requestFor tests the character range first, so a
// characterCount of 20 or more would shadow the other items.
constexpr int originalOnlyItem = 50, undoItem = 51;

// One "New part only" entry: its menu id, its label and the part bits the generator may replace.
struct PartItem
{
    int id;
    const char* text;
    int mask;
};
const PartItem partItems[] = {{30, "Harmonics A", R::Part::harmonicsA},
                              {31, "Harmonics B", R::Part::harmonicsB},
                              {32, "Harmonics A and B", R::Part::harmonicsA | R::Part::harmonicsB},
                              {33, "Wave Env", R::Part::waveEnv},
                              {34, "Filter", R::Part::filter},
                              {35, "Amp", R::Part::amp},
                              {36, "LFO / Vibrato", R::Part::modulation},
                              {37, "Effects", R::Part::effects},
                              {38, "Detune, Drift and line filters", R::Part::added}};

// One "Vary this patch" entry; amount goes to R::vary as the strength, from 0.15 for Subtle to
// 0.65 for Strong.
struct VaryItem
{
    int id;
    const char* text;
    float amount;
};
const VaryItem varyItems[] = {{40, "Subtle", 0.15f}, {41, "Medium", 0.35f}, {42, "Strong", 0.65f}};

// A whole sound and its trim into the current program, faded to as a program
// step is while notes sound. Not inside apply: the randomiser's own auditions
// use it too and must render as they always have.
void putRandomSoundIn(VelkProcessor& processor, const std::vector<float>& values, const juce::String& name,
                      float trim)
{
    const Velk::ValuesGoingIn step(processor.programSteps);
    R::apply(processor, values);
    processor.storeCurrent(name, trim);
}
} // namespace

// Copies each parameter's raw value out of the processor's atomics into a vector of numParams
// floats. The vector serves both as a generator's starting point and as the undo snapshot.
std::vector<float> Panel::liveValues() const
{
    std::vector<float> values((size_t)Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
        values[(size_t)row] = processor.rawValues[row]->load();
    return values;
}

juce::PopupMenu Panel::randomItems() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("New patch");
    for (int i = 0; i < R::characterCount; ++i)
        menu.addItem(i + 1, R::characterName((R::Character)i));
    menu.addItem(20, "Crossbreed two factory patches");
    menu.addSeparator();

    juce::PopupMenu parts;
    // The detune and drift item is disabled while originalOnly is set; every other part stays
    // enabled.
    for (const auto& p : partItems)
        parts.addItem(p.id, p.text, p.mask != R::Part::added || !options.originalOnly);
    menu.addSubMenu("New part only", parts);
    juce::PopupMenu vary;
    for (const auto& v : varyItems)
        vary.addItem(v.id, v.text);
    menu.addSubMenu("Vary this patch", vary);
    menu.addSeparator();

    menu.addItem(originalOnlyItem, "Original features only (plays the same in the original Velk)", true,
                 options.originalOnly);
    // The label names the program name that the top history entry would restore, and the item is
    // disabled while history is empty.
    menu.addItem(undoItem,
                 history.empty() ? juce::String("Undo random")
                                 : "Undo random (back to " + history.back().name + ")",
                 !history.empty());
    return menu;
}

void Panel::randomMenu()
{
    Velk::showMenuFor(*this, randomItems(), menuOptions(TopBar::random),
                      [this](int result) { randomPicked(result); });
}

// Turns a menu id into the call to make. New patches and crossbreeds take the generated name
// (keepName false), while part and vary items keep the current name. Any other id falls through to
// a default request.
Panel::RandomRequest Panel::requestFor(int id)
{
    using Call = RandomRequest::Call;
    if (id >= 1 && id <= R::characterCount)
        return {Call::generate, (R::Character)(id - 1), R::Part::all, 0.0f, false};
    if (id == 20)
        return {Call::crossbreed, R::Character::Any, 0, 0.0f, false};
    for (const auto& p : partItems)
        if (p.id == id)
            return {Call::generate, R::Character::Any, p.mask, 0.0f, true};
    for (const auto& v : varyItems)
        if (v.id == id)
            return {Call::vary, R::Character::Any, 0, v.amount, true};
    return {};
}

Panel::Generator Panel::generatorFor(int id, bool& keepName)
{
    const auto request = requestFor(id);
    keepName = request.keepName;
    // The snapshot is taken now, at pick time, and copied into the lambdas, so the generator works
    // from the sound as it was when chosen, even though it runs a message pass later.
    auto snapshot = liveValues();
    switch (request.call)
    {
    case RandomRequest::Call::generate:
        return [this, snapshot, request]
        { return R::generate(snapshot, request.character, request.parts, options, random); };
    case RandomRequest::Call::crossbreed:
        return [this] { return R::crossbreed(options, random); };
    case RandomRequest::Call::vary:
        return [this, snapshot, amount = request.amount]
        { return R::vary(snapshot, amount, options, random); };
    // No call: the empty function returned below makes randomPicked do nothing.
    case RandomRequest::Call::none:
        break;
    }
    return {};
}

void Panel::randomPicked(int result)
{
    // The option toggle and undo make no patch and so never reach randomiseSoon.
    if (result == originalOnlyItem)
    {
        options.originalOnly = !options.originalOnly;
        return;
    }
    if (result == undoItem)
    {
        undoRandom();
        return;
    }
    bool keepName = true;
    if (auto generator = generatorFor(result, keepName))
        randomiseSoon(std::move(generator), keepName);
}

void Panel::vary()
{
    bool keepName = true;
    // The Vary action uses the middle item, Medium, at 0.35.
    randomiseSoon(generatorFor(varyItems[1].id, keepName), keepName);
}

void Panel::randomiseSoon(Generator generator, bool keepName)
{
    // The work holds the message thread: it starts one pass later, once the
    // screen shows the wait cursor and the view whole again under the closed menu.
    juce::MouseCursor::showWaitCursor();
    juce::MessageManager::callAsync(
        [panel = juce::Component::SafePointer<Panel>(this), generator = std::move(generator), keepName]
        {
            // The panel went away before the pass ran, so randomise will not hide the wait cursor;
            // it is hidden here instead.
            if (panel == nullptr)
            {
                juce::MouseCursor::hideWaitCursor();
                return;
            }
            Velk::WindowEvents::showNow(*panel);
            panel->randomise(generator, keepName);
        });
}

void Panel::randomise(const Generator& generator, bool keepName)
{
    juce::MouseCursor::showWaitCursor();
    const auto result = generator();
    juce::MouseCursor::hideWaitCursor();

    // The history entry is taken after generation but before the new sound goes in, so it holds
    // the values, name, trim and program index being replaced.
    const int c = processor.getCurrentProgram();
    history.push_back({liveValues(), processor.getProgramName(c), processor.currentTrim.load(), c});
    if ((int)history.size() > historyLimit)
        history.erase(history.begin());

    // keepName keeps the current program's name; otherwise the generator's name is stored.
    putRandomSoundIn(processor, result.values, keepName ? processor.getProgramName(c) : result.name,
                     result.trim);
    for (auto* child : children)
        child->repaint();
}

void Panel::seedRandom(juce::int64 seed)
{
    // Generators read random when they run, not when picked, so a seed set between the pick and
    // the deferred pass still applies.
    random = R::seededRandom(seed);
}

void Panel::undoRandom()
{
    // The entry is popped and put back directly, without a push onto history, so an undone random
    // cannot itself be undone.
    if (history.empty())
        return;
    const auto earlier = history.back();
    history.pop_back();
    // The program step has its own guard: the two go one after the other,
    // never one inside the other.
    if (processor.getCurrentProgram() != earlier.program)
        processor.setCurrentProgram(earlier.program);
    putRandomSoundIn(processor, earlier.values, earlier.name, earlier.trim);
    for (auto* child : children)
        child->repaint();
}
} // namespace Modern
