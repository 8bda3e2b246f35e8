#include "presets/SafeWrite.h"

namespace Velk
{
namespace
{
juce::Result failure(const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail("Could not save \"" + target.getFileName() + "\" in " +
                              target.getParentDirectory().getFullPathName() + ": " + reason);
}

// The system's reason as a sentence.
juce::String sentence(const juce::String& prefix, const juce::Result& status, const char* otherwise)
{
    const auto why = status.getErrorMessage().trim();
    return prefix + " (" + (why.isNotEmpty() ? why : juce::String(otherwise)) + ").";
}

// Writes all of `bytes`, going on after a short write so that the call that
// fails reports why (a full disk, a file size limit).
bool writeAll(juce::FileOutputStream& out, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*>(bytes.getData());
    size_t left = bytes.getSize();
    while (left > 0)
    {
        const auto before = out.getPosition();
        if (out.write(data, left))
            return true;
        const auto taken =
            (size_t)juce::jlimit<juce::int64>(0, (juce::int64)left, out.getPosition() - before);
        if (taken == 0 || out.getStatus().failed())
            return false;
        data += taken;
        left -= taken;
    }
    return true;
}
} // namespace

juce::Result writeThroughTemporary(const juce::File& target, int temporaryFlags,
                                   const juce::MemoryBlock& bytes)
{
    // Moving a file onto a folder's name would remove an empty folder.
    if (target.isDirectory())
        return failure(target, "A folder of that name is in the way.");
    if (!target.getParentDirectory().isDirectory())
        return failure(target, "The folder does not exist.");

    juce::TemporaryFile temporary(target, temporaryFlags);
    {
        // No buffer: every write reaches the system at once and a short one
        // shows. The stream is closed before the temporary file is moved.
        juce::FileOutputStream out(temporary.getFile(), 0);
        if (!out.openedOk())
            return failure(target,
                           sentence("The folder does not take new files", out.getStatus(), "refused"));
        const bool all = writeAll(out, bytes);
        out.flush();
        if (!all || out.getStatus().failed())
            return failure(target, sentence("The file could not be written in full", out.getStatus(),
                                            "the disk took only part of it"));
    }
    if (temporary.getFile().getSize() != (juce::int64)bytes.getSize())
        return failure(target, "The file could not be written in full.");
    // The temporary file is deleted when `temporary` goes out of scope.
    if (!temporary.overwriteTargetFileWithTemporary())
        return failure(target, "The old file could not be replaced.");
    return juce::Result::ok();
}
} // namespace Velk
