// The classic panel: at a chosen program, and under the alert a damaged bank
// file brings up.
#include "Sheets.h"

#include "core/PluginProcessor.h"
#include "editor/Alerts.h"
#include "editor/FileActions.h"
#include "editor/VelkPanel.h"

namespace
{
// One hand-run timer tick stands in for the ticks a shown panel would have had, after a pump has
// run what building it queued; the snapshot has the panel's own size.
juce::Image paintPanel(VelkProcessor& processor)
{
    VelkPanel panel(processor, [] {});
    Snap::pump();
    panel.timerCallback();
    return panel.createComponentSnapshot(panel.getLocalBounds());
}

// Colours come from the default LookAndFeel, so they follow whatever look is installed. For the
// 380 x 130 box used below, the inner area is 348 x 98: a 48 px icon on the left, a 12 px gap, and
// 288 px for the title and up to two lines of message.
void drawAlert(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& message)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    g.setColour(lf.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRect(box);
    g.setColour(lf.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(box);

    auto inner = box.reduced(16);
    auto icon = inner.removeFromLeft(48).removeFromTop(48).toFloat();
    juce::Path triangle;
    triangle.addTriangle(icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                         icon.getBottom());
    g.setColour(juce::Colour(0xffe0a020));
    g.fillPath(triangle);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(30.0f, juce::Font::bold));
    // The mark is moved 6 px down so it sits in the wider lower part of the triangle.
    g.drawText("!", icon.translated(0.0f, 6.0f), juce::Justification::centred, false);

    inner.removeFromLeft(12);
    g.setColour(lf.findColour(juce::AlertWindow::textColourId));
    g.setFont(juce::Font(18.0f, juce::Font::bold));
    g.drawText("Velk", inner.removeFromTop(26), juce::Justification::centredLeft, false);
    g.setFont(juce::Font(15.0f));
    g.drawFittedText(message, inner.removeFromTop(40), juce::Justification::topLeft, 2);

    juce::TextButton ok("OK");
    ok.setBounds(0, 0, 80, 26);
    // The 80 x 26 button is centred by its half width; its top 38 px above the bottom leaves a 12
    // px margin below it.
    g.drawImageAt(ok.createComponentSnapshot(ok.getLocalBounds()), box.getCentreX() - 40,
                  box.getBottom() - 38);
}

// Keeps the warnings instead of showing them.
struct KeptAlerts : Velk::Alerts::Reporter
{
    juce::StringArray warnings;
    KeptAlerts() { Velk::Alerts::setReporter(this); }
    ~KeptAlerts() override { Velk::Alerts::setReporter(nullptr); }
    void warn(const juce::String& message) override { warnings.add(message); }
    void ask(const juce::String&, const juce::String&, std::function<void(bool)> answer) override
    {
        answer(false);
    }
};

const Snap::Register classicSheet("classic", "the classic panel at a program; program=N (index, 0 = first)",
                                  [](const Snap::Args& args)
                                  {
                                      VelkProcessor processor;
                                      processor.setCurrentProgram(
                                          args.getValue("program", "0").getIntValue());
                                      return paintPanel(processor);
                                  });

const Snap::Register
    bankAlert("classic-bank-alert", "the classic panel under the alert of a damaged bank file",
              [](const Snap::Args&)
              {
                  VelkProcessor processor;
                  // The alert names the file, so it keeps one name in a folder of its own.
                  const juce::TemporaryFile folder;
                  // TemporaryFile only picks an unused name; creating a directory there gives the
                  // bank file a folder of its own.
                  folder.getFile().createDirectory();
                  const auto damaged = folder.getFile().getChildFile("Damaged.fxb");
                  // A bank header whose parameter list holds nothing.
                  juce::MemoryBlock bytes(200, true);
                  bytes.copyFrom("CcnK", 0, 4);
                  bytes.copyFrom("FBCh", 8, 4);
                  damaged.replaceWithData(bytes.getData(), bytes.getSize());

                  KeptAlerts alerts;
                  juce::Component view;
                  // The load goes through the editor's own file path, and any warning lands in
                  // `alerts`.
                  Velk::FileActions::finish(Velk::FileActions::Kind::loadBank, &view, processor, damaged);
                  // Deleting the bank file right after loading leaves the temporary folder empty
                  // again.
                  damaged.deleteFile();
                  auto image = paintPanel(processor);
                  // If loading raised no warning, the plain panel is the result.
                  if (alerts.warnings.isEmpty())
                      return image;

                  // The framework's alert window needs a display; this draws one like it.
                  juce::Graphics g(image);
                  // The panel is dimmed to 35 % black, and only the first warning is drawn, in a
                  // 380 x 130 box centred on the image.
                  g.fillAll(juce::Colours::black.withAlpha(0.35f));
                  drawAlert(g, image.getBounds().withSizeKeepingCentre(380, 130), alerts.warnings[0]);
                  return image;
              });
} // namespace
