/*
 * Lists the twelve skin sprites and draws each one by its resource name through the drawing
 * functions of the other skin files. After drawing, it turns the parts that other controls cover
 * transparent. clearFor works those parts out from the control table's rectangles and row order,
 * and clearCovered applies them. The DejaVu faces load once, on first use. fontsReady reports a
 * missing face before any drawing starts.
 */
#include "tools/skin/SkinArt.h"

#include "editor/ControlDefs.h"
#include "tools/fonts/DejaVu.h"

namespace Skin
{
const std::vector<Sprite>& sprites()
{
    // Built on the first call and returned by reference; the sizes are the ones the control
    // table's layout relies on.
    static const std::vector<Sprite> all = {
        {"Dromo_Bslider_png", "Dromo_Bslider.png", 25, 72},
        {"Dromo_OScilBG_png", "Dromo_OScilBG.png", 90, 90},
        {"Dromo_OscilGrid_png", "Dromo_OscilGrid.png", 90, 90},
        {"Dromo_OscilRing_png", "Dromo_OscilRing.png", 90, 90},
        {"Dromo_PitchSlideKnob_png", "Dromo_PitchSlideKnob.png", 20, 20},
        {"Dromo_WaveSel1_png", "Dromo_WaveSel1.png", 31, 320},
        {"Dromo_background_png", "Dromo_background.png", 780, 351},
        {"Dromo_hslider_med_png", "Dromo_hslider_med.png", 22, 120},
        {"Dromo_knob_med_png", "Dromo_knob_med.png", 40, 2520},
        {"Dromo_knob_sm_png", "Dromo_knob_sm.png", 32, 992},
        {"Dromo_vslider_med_png", "Dromo_vslider_med.png", 18, 120},
        {"Dromo_xslider_png", "Dromo_xslider.png", 25, 72},
    };
    return all;
}

Clear clearFor(const juce::String& resource)
{
    Clear clear;
    // Rows after the first scope row are drawn over the controls; only an image among them has
    // rows cleared.
    bool scopePassed = false;
    for (int r = 0; r < Velk::numControlDefs; ++r)
    {
        const auto& row = Velk::controlDefs[r];
        const juce::String kind(row.kind);
        if (kind == "scope")
            scopePassed = true;
        // Several rows may use one resource; each one adds to the same Clear, and the larger value
        // wins.
        if (resource != row.image)
            continue;
        const juce::Rectangle<int> area(row.x, row.y, row.w, row.h);
        if (kind == "image")
        {
            // A picture drawn over the controls must not hide the top of one it lies on.
            if (!scopePassed)
                continue;
            // Looks at every control, whatever its position in the table, for one that the picture
            // lies over.
            for (int q = 0; q < Velk::numControlDefs; ++q)
            {
                const auto& other = Velk::controlDefs[q];
                const juce::String otherKind(other.kind);
                if (otherKind == "image" || otherKind == "scope")
                    continue;
                const juce::Rectangle<int> below(other.x, other.y, other.w, other.h);
                // Only a control that starts above the picture and overlaps it counts. For
                // example, a control spanning y 40 to 60 under a picture at y 50 clears 10 rows.
                if (below.intersects(area) && below.getY() < area.getY())
                    clear.rows = juce::jmax(clear.rows, below.getBottom() - area.getY());
            }
            continue;
        }
        // A control drawn later on this one's right covers its last columns.
        for (int q = r + 1; q < Velk::numControlDefs; ++q)
        {
            const auto& other = Velk::controlDefs[q];
            if (juce::String(other.kind) == "image")
                continue;
            const juce::Rectangle<int> above(other.x, other.y, other.w, other.h);
            if (above.intersects(area) && above.getX() > area.getX())
                clear.columns = juce::jmax(clear.columns, area.getRight() - above.getX());
        }
    }
    return clear;
}

// Columns are counted in from the right edge and rows down from the top; a zero Clear changes
// nothing.
void clearCovered(juce::Image& image, Clear clear)
{
    const int w = image.getWidth();
    const int h = image.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= w - clear.columns || y < clear.rows)
                image.setPixelAt(x, y, juce::Colours::transparentBlack);
}

namespace
{
struct Faces
{
    // Read from the named files, so the drawing does not depend on the fonts a machine has
    // installed.
    juce::Typeface::Ptr regular = VelkTools::dejaVuFace("DejaVuSans.ttf");
    juce::Typeface::Ptr bold = VelkTools::dejaVuFace("DejaVuSans-Bold.ttf");
};

const Faces& faces()
{
    // A function static: loaded on the first call and shared by fontsReady, legendFont and render.
    static const Faces f;
    return f;
}
} // namespace

bool fontsReady(juce::String& error)
{
    if (faces().regular != nullptr && faces().bold != nullptr)
        return true;
    error =
        "DejaVu Sans not found in " + juce::String(VelkTools::dejaVuFolder) + " (install fonts-dejavu-core)";
    return false;
}

juce::Font legendFont(float height, bool bold)
{
    // Picks the bold face or the regular one, whichever fontsReady checked.
    return juce::Font(bold ? faces().bold : faces().regular).withHeight(height);
}

juce::Image render(const juce::String& resource)
{
    juce::String error;
    // Returns an invalid image without the fonts, as the header states.
    if (!fontsReady(error))
        return {};
    juce::Image image;
    if (resource == "Dromo_background_png")
        image = background();
    else if (resource == "Dromo_OScilBG_png")
        image = scopeBackdrop();
    else if (resource == "Dromo_OscilGrid_png")
        image = scopeGrid();
    else if (resource == "Dromo_OscilRing_png")
        image = scopeBezel();
    else if (resource == "Dromo_PitchSlideKnob_png")
        image = slideThumb();
    else if (resource == "Dromo_WaveSel1_png")
        image = waveList();
    else if (resource == "Dromo_knob_sm_png")
        image = knob(32, 31);
    else if (resource == "Dromo_knob_med_png")
        image = knob(40, 63);
    else if (resource == "Dromo_vslider_med_png" || resource == "Dromo_hslider_med_png" ||
             resource == "Dromo_xslider_png" || resource == "Dromo_Bslider_png")
        image = fader(resource.toRawUTF8());
    // An unknown name leaves the image invalid, so clearing is skipped.
    if (image.isValid())
        clearCovered(image, clearFor(resource));
    return image;
}
} // namespace Skin
