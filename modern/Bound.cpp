#include "modern/Bound.h"

namespace Modern
{
Bound::Bound(VelkProcessor& p, int r) : colour(neutral), row(r)
{
    const auto& def = Velk::paramDef(row);
    parameter = p.parameters.getParameter(def.id);
    attachment = std::make_unique<Velk::ParameterLink>(*parameter, [this](float) { repaint(); });
    attachment->sendInitialUpdate();
    setTooltip(juce::String::fromUTF8(def.name));
}

Bound::~Bound()
{
    // A control that goes away in the middle of a drag must not leave the
    // host's gesture open.
    if (dragging)
        attachment->endGesture();
}
} // namespace Modern
