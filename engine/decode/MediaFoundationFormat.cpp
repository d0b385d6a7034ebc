#include "engine/decode/MediaFoundationFormat.h"

#include "engine/decode/ChannelFold.h"
#include "engine/decode/ChunkReader.h"

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <vector>

namespace qn
{
namespace
{
const char* const ownExtensions[] = { ".m4a", ".mp4", ".aac", ".wma" };

// Media Foundation wants COM and its own start on each thread that uses it, undone when the
// thread ends.
struct MediaFoundationOnThisThread
{
    MediaFoundationOnThisThread()
        : com (SUCCEEDED (::CoInitializeEx (nullptr, COINIT_MULTITHREADED))),
          started (SUCCEEDED (::MFStartup (MF_VERSION, MFSTARTUP_LITE)))
    {
    }
    ~MediaFoundationOnThisThread()
    {
        if (started)
            ::MFShutdown();
        if (com)
            ::CoUninitialize();
    }
    const bool com, started;
};

bool mediaFoundationHere()
{
    thread_local const MediaFoundationOnThisThread here;
    return here.started;
}

template <typename Interface>
struct Held
{
    ~Held()
    {
        if (pointer != nullptr)
            pointer->Release();
    }
    Interface* operator->() const { return pointer; }
    Interface* pointer = nullptr;
};

ChannelOrder orderOfMask (UINT32 mask, int channels)
{
    using Set = juce::AudioChannelSet;
    const std::pair<UINT32, Set::ChannelType> known[] = {
        { SPEAKER_FRONT_LEFT, Set::left },
        { SPEAKER_FRONT_RIGHT, Set::right },
        { SPEAKER_FRONT_CENTER, Set::centre },
        { SPEAKER_LOW_FREQUENCY, Set::LFE },
        { SPEAKER_BACK_LEFT, Set::leftSurroundRear },
        { SPEAKER_BACK_RIGHT, Set::rightSurroundRear },
        { SPEAKER_FRONT_LEFT_OF_CENTER, Set::leftCentre },
        { SPEAKER_FRONT_RIGHT_OF_CENTER, Set::rightCentre },
        { SPEAKER_BACK_CENTER, Set::centreSurround },
        { SPEAKER_SIDE_LEFT, Set::leftSurroundSide },
        { SPEAKER_SIDE_RIGHT, Set::rightSurroundSide },
    };
    ChannelOrder order;
    for (const auto& [bit, type] : known)
        if ((mask & bit) != 0)
            order.push_back (type);
    return (int) order.size() == channels ? order : ChannelOrder();
}

class MediaFoundationReader : public ChunkReader,
                              public KnowsItsChannelOrder
{
public:
    explicit MediaFoundationReader (juce::InputStream* stream) : ChunkReader (stream, "Media Foundation file")
    {
        if (auto* file = dynamic_cast<juce::FileInputStream*> (stream); file != nullptr && mediaFoundationHere())
            valid = open (file->getFile());
    }

    ChannelOrder channelOrder() const override { return order; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        return mediaFoundationHere()
               && ChunkReader::readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                            numSamples);
    }

private:
    bool open (const juce::File& file)
    {
        if (FAILED (::MFCreateSourceReaderFromURL (file.getFullPathName().toWideCharPointer(), nullptr, &source.pointer)))
            return false;
        const auto audio = (DWORD) MF_SOURCE_READER_FIRST_AUDIO_STREAM;
        source->SetStreamSelection ((DWORD) MF_SOURCE_READER_ALL_STREAMS, FALSE);
        if (FAILED (source->SetStreamSelection (audio, TRUE)))
            return false;

        Held<IMFMediaType> wanted;
        if (FAILED (::MFCreateMediaType (&wanted.pointer)) || FAILED (wanted->SetGUID (MF_MT_MAJOR_TYPE, MFMediaType_Audio))
            || FAILED (wanted->SetGUID (MF_MT_SUBTYPE, MFAudioFormat_Float))
            || FAILED (source->SetCurrentMediaType (audio, nullptr, wanted.pointer)))
            return false;
        Held<IMFMediaType> given;
        UINT32 channels = 0, rate = 0, bits = 0, mask = 0;
        if (FAILED (source->GetCurrentMediaType (audio, &given.pointer))
            || FAILED (given->GetUINT32 (MF_MT_AUDIO_NUM_CHANNELS, &channels))
            || FAILED (given->GetUINT32 (MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate))
            || FAILED (given->GetUINT32 (MF_MT_AUDIO_BITS_PER_SAMPLE, &bits)) || bits != 32 || channels == 0 || rate == 0)
            return false;
        if (SUCCEEDED (given->GetUINT32 (MF_MT_AUDIO_CHANNEL_MASK, &mask)))
            order = orderOfMask (mask, (int) channels);

        PROPVARIANT duration;
        ::PropVariantInit (&duration);
        juce::int64 frames = 0;
        if (SUCCEEDED (source->GetPresentationAttribute ((DWORD) MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &duration))
            && duration.vt == VT_UI8)
            frames = (juce::int64) ((double) duration.uhVal.QuadPart * rate / 1e7 + 0.5);
        ::PropVariantClear (&duration);

        numChannels = channels;
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = frames;
        return true;
    }

    // The next sample the source reader gives, spread into one array per channel.
    bool nextChunk (std::vector<std::vector<float>>& chunk, int& frames) override
    {
        while (! finished)
        {
            DWORD flags = 0;
            LONGLONG time = 0;
            Held<IMFSample> sample;
            if (FAILED (source->ReadSample ((DWORD) MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, &flags, &time,
                                            &sample.pointer))
                || (flags & (DWORD) (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM)) != 0)
                finished = true;
            // A change of format midway is not followed: the stream ends there.
            if ((flags & (DWORD) MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0)
                finished = true;
            if (finished || sample.pointer == nullptr)
                continue;
            Held<IMFMediaBuffer> buffer;
            BYTE* data = nullptr;
            DWORD bytes = 0;
            if (FAILED (sample->ConvertToContiguousBuffer (&buffer.pointer)) || FAILED (buffer->Lock (&data, nullptr, &bytes)))
            {
                finished = true;
                continue;
            }
            const auto* values = reinterpret_cast<const float*> (data);
            frames = (int) (bytes / sizeof (float) / numChannels);
            for (size_t c = 0; c < chunk.size(); ++c)
            {
                chunk[c].resize ((size_t) frames);
                for (int k = 0; k < frames; ++k)
                    chunk[c][(size_t) k] = values[(size_t) k * numChannels + c];
            }
            buffer->Unlock();
            return true;
        }
        return false;
    }

    // The system's seeks land near a time, not on a frame: back to the start only.
    bool rewind() override
    {
        PROPVARIANT start;
        ::PropVariantInit (&start);
        start.vt = VT_I8;
        start.hVal.QuadPart = 0;
        const auto moved = SUCCEEDED (source->SetCurrentPosition (GUID_NULL, start));
        ::PropVariantClear (&start);
        finished = ! moved;
        return moved;
    }

    Held<IMFSourceReader> source;
    ChannelOrder order;
    bool finished = false;
};
} // namespace

MediaFoundationFormat::MediaFoundationFormat()
    : juce::AudioFormat ("Media Foundation file", juce::StringArray (ownExtensions, juce::numElementsInArray (ownExtensions)))
{
}

juce::AudioFormatReader* MediaFoundationFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return ChunkReader::open<MediaFoundationReader> (stream, deleteStreamIfOpeningFails);
}
} // namespace qn
