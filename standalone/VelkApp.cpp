// The standalone program: the framework's standalone application, with the
// settings file checked before its wrapper reads the saved state
// (SettingsRescue), the saved window position brought onto the screens
// (WindowPlace), and the Options menu's state files through our own choosers
// and messages (StateFiles). Everything else is as the framework's own app
// does it.
#include "core/PluginProcessor.h"
#include "editor/Alerts.h"
#include "editor/FileActions.h"
#include "standalone/SettingsRescue.h"
#include "standalone/StateFiles.h"
#include "standalone/WindowPlace.h"

// The framework's own app includes these before its window.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The framework's window with an Options button of ours in place of its own,
// whose state choosers start in a folder that may not exist and whose loader
// says nothing of a file it could not load.
class VelkWindow : public juce::StandaloneFilterWindow
{
public:
    // false tells the framework's window not to take ownership of the settings. The app keeps them
    // in OpenedSettings and destroys the window before saving them.
    VelkWindow(const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow(title, background, settings, false)
    {
        // This runs before our own button is a child, and the pointer check keeps it from ever
        // hiding our button.
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                if (button != &options && button->getButtonText() == "Options")
                    button->setVisible(false);
        Component::addAndMakeVisible(options);
        // The button opens on mouse down, as a menu does.
        options.setTriggeredOnMouseDown(true);
        options.onClick = [this] { showMenu(); };
        // The base constructor laid out the window before this button existed, so layout runs
        // again to place it.
        resized();
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        // The button sits inside the title bar: 8 pixels from the left, 6 from the top, and 8
        // pixels shorter than the bar.
        options.setBounds(8, 6, 60, getTitleBarHeight() - 8);
    }

private:
    void showMenu()
    {
        // The menu answers later, by which time the window may be gone; the SafePointer turns that
        // case into a no-op.
        juce::Component::SafePointer<VelkWindow> self(this);
        Velk::Standalone::optionsMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&options),
                                                      [self](int result)
                                                      {
                                                          if (self != nullptr)
                                                              self->choose(result);
                                                      });
    }

    void choose(int item)
    {
        switch (item)
        {
            // A dismissed menu returns 0, which falls to default and does nothing.
            case Velk::Standalone::audioSettingsItem: pluginHolder->showAudioSettingsDialog(); break;
            case Velk::Standalone::saveStateItem: chooseStateFile(true); break;
            case Velk::Standalone::loadStateItem: chooseStateFile(false); break;
            case Velk::Standalone::resetStateItem: resetToDefaultState(); break;
            default: break;
        }
    }

    void chooseStateFile(bool saving)
    {
        // Without settings there is nowhere to remember the chosen path, so the chooser is not
        // opened.
        auto* settings = pluginHolder->settings.get();
        if (settings == nullptr)
            return;
        // The chooser is kept in a member because launchAsync returns at once and the chooser must
        // stay alive until its callback runs.
        chooser = std::make_unique<juce::FileChooser>(saving ? "Save current state" : "Load a saved state",
                                                      Velk::Standalone::stateChooserStart(*settings, saving));
        // The same as Velk's own savers and loaders.
        using Kind = Velk::FileActions::Kind;
        const int chooserFlags = Velk::FileActions::chooserFlags(saving ? Kind::savePatch : Kind::loadPatch);
        juce::Component::SafePointer<VelkWindow> self(this);
        chooser->launchAsync(chooserFlags,
                             [self, saving](const juce::FileChooser& fc)
                             {
                                 // A cancelled chooser gives an empty File, which is ignored.
                                 if (self != nullptr && fc.getResult() != juce::File())
                                     self->finish(saving, fc.getResult());
                             });
    }

    void finish(bool saving, const juce::File& file)
    {
        // If the hosted processor is not a VelkProcessor, nothing is saved or loaded.
        if (auto* processor = dynamic_cast<VelkProcessor*>(getAudioProcessor()))
            Velk::Standalone::finishStateChooser(*processor, *pluginHolder->settings, saving, file);
    }

    juce::TextButton options{"Options"};
    std::unique_ptr<juce::FileChooser> chooser;
};

class VelkStandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    // Each extra instance runs on its own, and the running one ignores its start.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        // The settings are opened and rescued before the window is made, because the window's
        // holder reads the saved state from them.
        settings = Velk::Standalone::openSettings(options);
        // The saved position is brought onto the screens before the window reads it.
        Velk::Standalone::keepWindowOnScreens(*settings.user,
                                              juce::Desktop::getInstance().getDisplays().getTotalBounds(true));
        mainWindow = std::make_unique<VelkWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            settings.user.get());
        mainWindow->setVisible(true);
        // The message appears only after the window is visible, and it also goes to the log.
        const auto message = Velk::Standalone::rescueMessage(settings.rescue);
        if (message.isNotEmpty())
        {
            juce::Logger::writeToLog(message);
            Velk::Alerts::reporter().warn(message);
        }
    }

    void shutdown() override
    {
        // The window holds a raw pointer to settings.user, so it is destroyed first; the settings
        // are then written only if something changed.
        mainWindow = nullptr;
        settings.user->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // The instrument's state is written into the settings before anything is closed.
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        // While modal components such as dialogs are open, they are cancelled and the quit is
        // retried after 100 ms, until none remain and quit runs.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
        }
        else
        {
            quit();
        }
    }

private:
    Velk::Standalone::OpenedSettings settings;
    std::unique_ptr<VelkWindow> mainWindow;
};
} // namespace

// This is the framework's entry point for creating the application. The framework owns the object
// returned.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelkStandaloneApp();
}
