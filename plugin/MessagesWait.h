// Included after the framework's plug-in wrapper, which defines its message
// thread on this platform.
#pragma once

#include <optional>

namespace Velk
{
// Runs `make` (which makes an instance on a host's thread) while the
// framework's own message thread waits between two messages, starting that
// thread first if no instance has. The parameter tree starts its timer before
// it holds its parameters, and that thread's timers would otherwise walk a
// tree half built. When the host's run loop has taken the messages over, its
// thread is left alone: waiting on a host that may be waiting on us could
// hang it.
template <typename Make> auto whileMessagesWait(Make&& make)
{
    const juce::ScopedJuceInitialiser_GUI starting;
    const juce::SharedResourcePointer<juce::MessageThread> messages;
    std::optional<juce::MessageManagerLock> pause;
    if (messages->isRunning())
        pause.emplace();
    return make();
}
} // namespace Velk
