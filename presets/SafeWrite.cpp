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

// Passes every write on whole to the file, going on after a short write so
// that the call that fails reports why (a full disk, a file size limit), and
// keeps the end of what was written for the size check.
class WholeWrites : public juce::OutputStream
{
public:
    explicit WholeWrites(juce::FileOutputStream& file) : out(file) {}

    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }

    bool write(const void* data, size_t size) override
    {
        const bool all = writeAll(static_cast<const char*>(data), size);
        end = std::max(end, out.getPosition());
        return all;
    }

    juce::int64 end = 0;

private:
    bool writeAll(const char* data, size_t left)
    {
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

    juce::FileOutputStream& out;
};
} // namespace

juce::Result writeThroughTemporary(const juce::File& target, int temporaryFlags,
                                   const juce::MemoryBlock& bytes)
{
    return writeThroughTemporary(target, temporaryFlags,
                                 [&bytes](juce::OutputStream& out)
                                 { return bytes.isEmpty() || out.write(bytes.getData(), bytes.getSize()); });
}

juce::Result writeThroughTemporary(const juce::File& target, int temporaryFlags,
                                   const std::function<bool(juce::OutputStream&)>& write)
{
    // Moving a file onto a folder's name would remove an empty folder.
    if (target.isDirectory())
        return failure(target, "A folder of that name is in the way.");
    if (!target.getParentDirectory().isDirectory())
        return failure(target, "The folder does not exist.");

    juce::TemporaryFile temporary(target, temporaryFlags);
    juce::int64 end = 0;
    {
        // No buffer: every write reaches the system at once and a short one
        // shows. The stream is closed before the temporary file is moved.
        juce::FileOutputStream out(temporary.getFile(), 0);
        if (!out.openedOk())
            return failure(target,
                           sentence("The folder does not take new files", out.getStatus(), "refused"));
        WholeWrites whole(out);
        const bool all = write(whole);
        out.flush();
        if (!all || out.getStatus().failed())
            return failure(target, sentence("The file could not be written in full", out.getStatus(),
                                            "the disk took only part of it"));
        end = whole.end;
    }
    if (temporary.getFile().getSize() != end)
        return failure(target, "The file could not be written in full.");
    // The temporary file is deleted when `temporary` goes out of scope.
    if (!temporary.overwriteTargetFileWithTemporary())
        return failure(target, "The old file could not be replaced.");
    return juce::Result::ok();
}
} // namespace Velk
