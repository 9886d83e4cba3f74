/*
 * Checks that a path can be written, then puts a block of bytes into a file or onto standard
 * output, turning each failure into a juce::Result with a message ready to show. replaceWith()
 * runs checkWritable() itself, so calling that earlier is a way to fail early and not a
 * precondition.
 */
#include "OutputFile.h"

#include <cstdio>

namespace OutputFile
{
namespace
{
juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

juce::Result checkWritable(const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    if (file.isDirectory())
        return juce::Result::fail("cannot write " + quoted(file) + ": it is a folder");
    if (!folder.isDirectory())
        return juce::Result::fail("cannot write " + quoted(file) + ": the folder " + quoted(folder) +
                                  " does not exist");
    if (!folder.hasWriteAccess())
        return juce::Result::fail("cannot write " + quoted(file) + ": the folder is not writable");
    return juce::Result::ok();
}

juce::Result replaceWith(const juce::File& file, const juce::MemoryBlock& data)
{
    if (const auto writable = checkWritable(file); writable.failed())
        return writable;

    // JUCE puts this file in the target's own folder, so the final move stays on one file system,
    // and its destructor deletes it if an early return leaves it behind.
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        // The inner scope closes the stream before the file is moved over the target.
        juce::FileOutputStream out(temporary.getFile());
        written = out.openedOk() && out.write(data.getData(), data.getSize());
        // write() may only have filled the stream's buffer, so the status counts only after this
        // flush.
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (!written)
        return juce::Result::fail("cannot write " + quoted(file) +
                                  ": the disk refused the data (is it full?)");
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("cannot write " + quoted(file) + ": it could not be replaced");
    return juce::Result::ok();
}

juce::Result writeToStandardOutput(const juce::MemoryBlock& data)
{
    const auto size = data.getSize();
    // With an item size of 1, fwrite returns a byte count, so a short write shows as a mismatch;
    // the flush brings out errors still hidden in the buffer.
    if (std::fwrite(data.getData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return juce::Result::fail("cannot write to standard output");
    return juce::Result::ok();
}
} // namespace OutputFile
