// Sheets of the whole editor: either view at the editor's default size or a
// chosen width, the modern view's Line B filter page, and a held note.
//   velk_snap editor out.png view=modern|classic [width=N] [program=N] [page=0..2] [morph=M]
#include "Sheets.h"

#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"
#include "modern/Buttons.h"
#include "modern/Panel.h"

namespace
{
struct Look
{
    bool classic = false;
    int width = 0; // 0: the view's default
    int program = 0;
    int page = 0;        // the modern Filter card's page
    float morph = -1.0f; // at 0 or above: a note held at that morph position
};

Look lookFrom(const Snap::Args& args, Look look)
{
    if (args.containsKey("view"))
        look.classic = args["view"] == "classic";
    look.width = args.getValue("width", juce::String(look.width)).getIntValue();
    look.program = args.getValue("program", juce::String(look.program)).getIntValue();
    look.page = juce::jlimit(0, 2, args.getValue("page", juce::String(look.page)).getIntValue());
    look.morph = args.getValue("morph", juce::String(look.morph)).getFloatValue();
    return look;
}

juce::Image shoot(const Look& look)
{
    VelkProcessor p;
    p.classicView.store(look.classic);
    p.setCurrentProgram(juce::jlimit(0, p.getNumPrograms() - 1, look.program));
    VelkEditor editor(p);
    if (look.width > 0)
        editor.setSize(look.width, editor.getHeight() * look.width / editor.getWidth());
    if (auto* panel = dynamic_cast<Modern::Panel*>(editor.view.get()); panel != nullptr && look.page > 0)
        for (auto* c : panel->children)
            if (auto* tabs = dynamic_cast<Modern::Tabs*>(c))
            {
                tabs->current = look.page;
                tabs->onChange(look.page);
            }
    if (look.morph >= 0.0f)
    {
        // Two copies apart, so the copies display shows them live.
        auto* detune = p.parameters.getParameter(Velk::paramDef(Velk::ids()[Velk::Role::detune]).id);
        if (detune->getValue() <= 0.0f)
            detune->setValueNotifyingHost(detune->convertTo0to1(7.0f));
        p.keyboardState.noteOn(1, 60, 1.0f);
        // What block processing publishes while a note sounds.
        p.liveMorph.store(look.morph);
        p.anyVoiceSounding.store(true);
        p.liveCents[0].store(-0.5f * p.rawValues[Velk::ids()[Velk::Role::detune]]->load() - 1.5f);
        p.liveCents[1].store(0.5f * p.rawValues[Velk::ids()[Velk::Role::detune]]->load() + 1.0f);
    }
    Snap::pump();
    // One tick of the view's timer, as a shown editor would have had.
    if (auto* classicPanel = dynamic_cast<VelkPanel*>(editor.view.get()))
        classicPanel->timerCallback();
    if (auto* modernPanel = dynamic_cast<Modern::Panel*>(editor.view.get()))
        modernPanel->timerCallback();
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}

Snap::Paint sheet(Look look)
{
    return [look](const Snap::Args& args) { return shoot(lookFrom(args, look)); };
}

Look modern(int width, int page = 0, float morph = -1.0f, int program = 0)
{
    return {false, width, program, page, morph};
}

Look classic(int width)
{
    return {true, width, 0, 0, -1.0f};
}

const Snap::Register sheets[] = {
    {"editor", "the editor: view=modern|classic width= program= page= morph=", sheet(modern(0))},
    {"modern-1120", "the modern view at the editor's default 1120 x 777", sheet(modern(1120))},
    {"modern-1280", "the modern view at its own 1280 x 888", sheet(modern(1280))},
    {"classic-1120", "the classic view 1120 wide", sheet(classic(1120))},
    {"classic-1280", "the classic view 1280 wide", sheet(classic(1280))},
    {"modern-lineb", "the modern view on the Filter card's Line B page", sheet(modern(1280, 2, -1.0f, 9))},
    {"modern-held", "the modern view with a note held at morph 6.5", sheet(modern(1280, 0, 6.5f, 9))},
};
} // namespace
