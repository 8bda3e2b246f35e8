// Sheet "classic-controls": the classic skin's background with all of its
// controls at a chosen program, drawn the way the classic panel layers them.
#include "Sheets.h"

#include "VelkAssets.h"
#include "core/PluginProcessor.h"
#include "editor/ArtControl.h"
#include "editor/ControlDefs.h"

namespace
{
// Returns an invalid image rather than failing when no embedded resource has this name; ImageCache
// keeps decoded images, so a name used twice is decoded once.
juce::Image picture(const char* name)
{
    int size = 0;
    const char* data = VelkAssets::getNamedResource(name, size);
    return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
}

// Each non-image definition becomes an ArtControl child in definition order. Image definitions are
// only drawn: those listed before the first "scope" control go to `under` and are painted beneath
// the children, and those listed after it go to `over` and are painted on top of them.
struct Surface : juce::Component
{
    explicit Surface(VelkProcessor& p)
    {
        setSize(780, 375);
        bool scopePassed = false;
        for (const auto& def : Velk::controlDefs)
        {
            const juce::String kind(def.kind);
            if (kind == "image")
            {
                (scopePassed ? over : under).push_back({picture(def.image), {def.x, def.y, def.w, def.h}});
                continue;
            }
            auto* c = controls.add(new ArtControl(p, def));
            addAndMakeVisible(c);
            // Once the scope control is added this stays true, so every later image lands in
            // `over`.
            scopePassed = scopePassed || kind == "scope";
        }
    }
    // The source rectangle starts at 0,0 with the destination's size, so each image is drawn
    // unscaled: a 40 x 20 box shows the image's top-left 40 x 20 pixels.
    static void draw(juce::Graphics& g, const std::vector<std::pair<juce::Image, juce::Rectangle<int>>>& list)
    {
        for (const auto& [image, r] : list)
            g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, 0, r.getWidth(),
                        r.getHeight());
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff111213));
        draw(g, under);
    }
    void paintOverChildren(juce::Graphics& g) override { draw(g, over); }

    std::vector<std::pair<juce::Image, juce::Rectangle<int>>> under, over;
    juce::OwnedArray<ArtControl> controls;
};

const Snap::Register controlsSheet(
    "classic-controls",
    "classic skin with all 75 controls; program=N (0-127, default 0), morph=M (scope, default 5), "
    "scale=S, crop=x,y,w,h",
    [](const Snap::Args& args)
    {
        VelkProcessor processor;
        // The program is clamped to the processor's range, so program=200 with 128 programs shows
        // the last one.
        processor.setCurrentProgram(
            juce::jlimit(0, processor.getNumPrograms() - 1, args.getValue("program", "0").getIntValue()));
        processor.liveMorph = args.getValue("morph", "5").getFloatValue();
        Snap::pump();
        // The surface is built between two pumps, after the program and morph are set, so the
        // controls start from that state.
        Surface surface(processor);
        Snap::pump();
        const float scale = juce::jlimit(0.5f, 4.0f, args.getValue("scale", "1").getFloatValue());
        auto area = surface.getLocalBounds();
        juce::StringArray crop;
        crop.addTokens(args.getValue("crop", ""), ",", "");
        // The crop applies only with exactly four numbers, and it is cut to the surface:
        // crop=700,300,200,200 becomes 700,300,80,75. Any other count keeps the whole surface.
        if (crop.size() == 4)
            area = area.getIntersection(
                {crop[0].getIntValue(), crop[1].getIntValue(), crop[2].getIntValue(), crop[3].getIntValue()});
        return surface.createComponentSnapshot(area, true, scale);
    });
} // namespace
