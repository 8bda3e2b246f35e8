#include "presets/SafeWrite.h"

namespace Velk
{
bool writeThroughTemporary(const juce::File& target, int temporaryFlags, size_t bufferSize,
                           const std::function<void(juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary(target, temporaryFlags);
    bool written = false;
    {
        // The stream is closed before the temporary file is moved over the target.
        juce::FileOutputStream out(temporary.getFile(), bufferSize);
        if (out.openedOk())
        {
            write(out);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    // The temporary file is deleted when `temporary` goes out of scope.
    return written && temporary.overwriteTargetFileWithTemporary();
}
} // namespace Velk
