#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qn
{
// A file made new for writing: created only where no file or link is (never an old file, never
// through a link), written whole, flushed to the disk. Every call sets errno on failure (the
// platform's own codes translated), so that callers can say why. Any thread but the audio
// thread; one object on one thread at a time.
class NewFile
{
public:
    // The new file, or null with errno set (EEXIST when the name is taken).
    static std::unique_ptr<NewFile> create (const juce::File& file);
    ~NewFile();

    // All `size` bytes, going on after interruptions.
    bool write (const char* data, size_t size);
    // What was written, on the disk.
    bool flush();
    // The file's size as the file system keeps it; -1 on failure.
    int64_t sizeOnDisk() const;
    // The modification time (ms since 1970) the file keeps after it is closed.
    void setModificationTime (int64_t milliseconds);
    bool close();

    NewFile (const NewFile&) = delete;
    NewFile& operator= (const NewFile&) = delete;

private:
    struct Native;
    explicit NewFile (std::unique_ptr<Native>);
    std::unique_ptr<Native> native;
};

// Gives `from` the name `to` only if no file has it; false with errno EEXIST otherwise.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);
// Puts `from` in the place of `to` in one step: a reader sees the old file or the new one.
bool renameReplacing (const juce::File& from, const juce::File& to);
// Removes a file (not a folder); false with errno set.
bool removeFile (const juce::File& file);
} // namespace qn
