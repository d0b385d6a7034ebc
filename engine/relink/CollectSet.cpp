#include "engine/relink/CollectSet.h"

#include "engine/state/PlainFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace qn
{
namespace
{
// Also the step between two progress calls, and so how soon a stop takes effect.
constexpr size_t chunkBytes = 1 << 20;

juce::String reason (int error)
{
    return juce::String (std::strerror (error));
}

// " (2)" before the extension, " (3)", ... until the name is free in `taken` and the folder,
// without regard to case: FAT, exFAT, NTFS and macOS's disks take "applause.wav" for
// "Applause.wav".
juce::String freeName (const juce::File& folder, const juce::String& name, const juce::StringArray& taken)
{
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? name.substring (0, dot) : name;
    const auto extension = dot > 0 ? name.substring (dot) : juce::String();
    const auto inFolder = [&folder] (const juce::String& candidate)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories
                                                                                       | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getFileName().equalsIgnoreCase (candidate))
                return true;
        return folder.getChildFile (candidate).exists();
    };
    auto candidate = name;
    for (int n = 2; taken.contains (candidate, true) || inFolder (candidate); ++n)
        candidate = stem + " (" + juce::String (n) + ")" + extension;
    return candidate;
}

// The name with what FAT, exFAT and NTFS refuse replaced by "_": control characters and
// : ? * " < > | \ (a "/" cannot be in a name), and no dot or space at its end.
juce::String portableFileName (const juce::String& name)
{
    juce::String legal;
    for (const auto c : name)
        legal += (c < 32 || juce::String (":?*\"<>|\\").containsChar (c)) ? juce::juce_wchar ('_') : c;
    while (legal.endsWithChar ('.') || legal.endsWithChar (' '))
        legal = legal.dropLastCharacters (1);
    return legal.isNotEmpty() ? legal : juce::String ("_");
}

// What the collect wrote so far, removed again unless it is kept.
struct Written
{
    juce::File folder;
    bool madeFolder = false;
    std::vector<juce::File> files;
    bool keep = false;

    ~Written()
    {
        if (keep)
            return;
        for (const auto& file : files)
            removeFile (file);
        if (madeFolder)
            folder.deleteFile();
    }
};

// A new hidden file in the folder for the copy on its way: created here, never an old one.
std::unique_ptr<NewFile> createHidden (const juce::File& folder, const juce::String& name, juce::File& hidden)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        hidden = folder.getChildFile ("." + name + "." + juce::String (attempt) + ".collecting");
        auto file = NewFile::create (hidden);
        if (file != nullptr || errno != EEXIST)
            return file;
    }
    return nullptr;
}
} // namespace

CollectSet::Outcome CollectSet::run (const juce::File& folder) const
{
    Outcome outcome;
    const auto writeBytes = write ? write : WriteBytes ([] (NewFile& file, const char* data, size_t size) {
        return file.write (data, size);
    });
    Written written;
    written.folder = folder;

    if (folder.existsAsFile())
    {
        outcome.problem = "\"" + folder.getFileName() + "\" is a file, not a folder.";
        return outcome;
    }
    if (! folder.isDirectory())
    {
        if (! folder.createDirectory())
        {
            outcome.problem = "Could not make the folder \"" + folder.getFullPathName() + "\": " + reason (errno) + ".";
            return outcome;
        }
        written.madeFolder = true;
    }

    // Each file once, however many pads hold it, under a name of its own in the folder.
    std::map<juce::String, juce::String> copyName;
    juce::StringArray taken;
    int64_t totalBytes = 0;
    for (const auto& pad : pads)
    {
        const auto& source = pad.preset.file;
        if (pad.missing || source.isEmpty() || copyName.count (source) > 0)
            continue;
        const auto copy = freeName (folder, portableFileName (juce::File (source).getFileName()), taken);
        taken.add (copy);
        copyName[source] = copy;
        totalBytes += std::max ((int64_t) 0, (int64_t) juce::File (source).getSize());
    }

    std::map<juce::String, FileStamp> copiedStamps;
    std::vector<char> chunk (chunkBytes);
    int64_t copiedBytes = 0;
    for (const auto& [source, copy] : copyName)
    {
        const juce::File original (source);
        if (! isPlainFile (original))
        {
            outcome.problem = "Not a plain file: \"" + original.getFullPathName() + "\".";
            return outcome;
        }
        juce::FileInputStream in (original);
        if (in.failedToOpen())
        {
            outcome.problem = "Could not read \"" + original.getFullPathName() + "\": " + in.getStatus().getErrorMessage() + ".";
            return outcome;
        }

        juce::File hidden;
        auto file = createHidden (folder, copy, hidden);
        if (file == nullptr)
        {
            outcome.problem = "Could not write in \"" + folder.getFullPathName() + "\": " + reason (errno) + ".";
            return outcome;
        }
        written.files.push_back (hidden);

        auto ok = true;
        auto error = 0;
        while (ok && ! in.isExhausted())
        {
            const auto got = in.read (chunk.data(), (int) chunk.size());
            if (got < 0 || (got == 0 && ! in.isExhausted()))
            {
                ok = false;
                error = EIO;
                break;
            }
            if (! writeBytes (*file, chunk.data(), (size_t) got))
            {
                ok = false;
                error = errno;
                break;
            }
            copiedBytes += got;
            if (progress && ! progress (totalBytes > 0 ? (double) copiedBytes / (double) totalBytes : 1.0))
            {
                file->close();
                outcome.stopped = true;
                return outcome;
            }
        }
        if (ok)
        {
            // The copy keeps the original's time, so that what was measured of it still holds.
            file->setModificationTime (original.getLastModificationTime().toMilliseconds());
            if (! file->flush())
            {
                ok = false;
                error = errno;
            }
        }
        if (! file->close() && ok)
        {
            ok = false;
            error = errno;
        }
        if (! ok)
        {
            outcome.problem = "Could not copy \"" + original.getFileName() + "\": " + reason (error) + ".";
            return outcome;
        }

        const auto target = folder.getChildFile (copy);
        if (! renameWithoutReplacing (hidden, target))
        {
            outcome.problem = "Could not name the copy \"" + copy + "\": " + reason (errno) + ".";
            return outcome;
        }
        written.files.back() = target;
        // The time as the disk keeps it (FAT to two seconds, exFAT to ten milliseconds), so
        // that what was measured of the file still holds for the copy.
        copiedStamps[source] = FileStamp::of (target);
        ++outcome.filesCopied;
    }

    // The preset names each copy by its name alone: the folder can go anywhere.
    std::vector<PresetPad> collected;
    for (const auto& held : pads)
    {
        auto pad = held.preset;
        if (const auto copy = copyName.find (pad.file); copy != copyName.end())
        {
            if (pad.loudness.has_value() && pad.loudness->stamp == FileStamp::of (juce::File (pad.file)))
                pad.loudness->stamp = copiedStamps[pad.file];
            pad.file = copy->second;
        }
        else if (pad.file.isNotEmpty())
            ++outcome.padsLeftOut;
        collected.push_back (pad);
    }

    const auto legal = juce::File::createLegalFileName (name.trim());
    const auto presetName = freeName (folder, (legal.isNotEmpty() ? legal : juce::String ("Set")) + presetFileExtension, taken);
    juce::File hidden;
    auto file = createHidden (folder, presetName, hidden);
    if (file == nullptr)
    {
        outcome.problem = "Could not write the preset: " + reason (errno) + ".";
        return outcome;
    }
    written.files.push_back (hidden);
    const auto text = presetText (name.trim(), collected).toStdString();
    auto ok = writeBytes (*file, text.data(), text.size()) && file->flush();
    const auto error = errno;
    ok = file->close() && ok;
    const auto preset = folder.getChildFile (presetName);
    if (! ok || ! renameWithoutReplacing (hidden, preset))
    {
        outcome.problem = "Could not write the preset: " + reason (ok ? errno : error) + ".";
        return outcome;
    }
    written.files.back() = preset;

    written.keep = true;
    outcome.done = true;
    outcome.preset = preset;
    return outcome;
}
} // namespace qn
