#include "engine/decode/FfmpegFormat.h"

#include "engine/decode/ChunkReader.h"

#include "engine/decode/ChannelFold.h"
#include "engine/decode/SampleDecoder.h"

// FFmpeg's headers are plain C; without this the C++ compiler would mangle their function names
// and linking would fail.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <utility>
#include <vector>

namespace qn
{
namespace
{
// The extensions FFmpeg is the reader for.
const char* const ownExtensions[] = { ".m4a", ".caf", ".aac", ".opus", ".oga", ".webm", ".mka" };
// Those of the readers before it, whose refusals it takes (MP3 comes after it, and keeps its own).
const char* const lastResortExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg" };

int readPacket (void* opaque, uint8_t* buffer, int size)
{
    // FFmpeg wants AVERROR_EOF at the end, not a count of zero, so zero and negative counts both
    // become it.
    const auto got = static_cast<juce::InputStream*> (opaque)->read (buffer, size);
    return got > 0 ? got : AVERROR_EOF;
}

int64_t seekStream (void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    // With AVSEEK_SIZE FFmpeg asks only for the size, so the stream must not move.
    if ((whence & AVSEEK_SIZE) != 0)
        return stream->getTotalLength();
    juce::int64 target = offset;
    // AVSEEK_FORCE is a flag that can be added to the origin; it is masked off so that the cases
    // still match.
    switch (whence & ~AVSEEK_FORCE)
    {
        case SEEK_SET: break;
        case SEEK_CUR: target += stream->getPosition(); break;
        case SEEK_END: target += stream->getTotalLength(); break;
        default: return -1;
    }
    return target >= 0 && stream->setPosition (target) ? stream->getPosition() : -1;
}

juce::AudioChannelSet::ChannelType channelType (AVChannel channel)
{
    using Set = juce::AudioChannelSet;
    const std::pair<AVChannel, Set::ChannelType> known[] = {
        { AV_CHAN_FRONT_LEFT, Set::left },
        { AV_CHAN_FRONT_RIGHT, Set::right },
        { AV_CHAN_FRONT_CENTER, Set::centre },
        { AV_CHAN_LOW_FREQUENCY, Set::LFE },
        { AV_CHAN_BACK_LEFT, Set::leftSurroundRear },
        { AV_CHAN_BACK_RIGHT, Set::rightSurroundRear },
        { AV_CHAN_FRONT_LEFT_OF_CENTER, Set::leftCentre },
        { AV_CHAN_FRONT_RIGHT_OF_CENTER, Set::rightCentre },
        { AV_CHAN_BACK_CENTER, Set::centreSurround },
        { AV_CHAN_SIDE_LEFT, Set::leftSurroundSide },
        { AV_CHAN_SIDE_RIGHT, Set::rightSurroundSide },
    };
    for (const auto& [av, type] : known)
        if (av == channel)
            return type;
    // One unknown channel makes orderOf() give up the whole layout.
    return Set::unknown;
}

// Everything FFmpeg needs to read one audio stream of a file, from a JUCE stream.
class FfmpegReader : public ChunkReader,
                     public KnowsItsChannelOrder
{
public:
    explicit FfmpegReader (juce::InputStream* stream) : ChunkReader (stream, "FFmpeg file")
    {
        open();
    }

    ~FfmpegReader() override
    {
        // This also runs after an open() that stopped halfway, so any of these may still be null.
        // The container goes before the I/O context it reads through, and the base class deletes
        // the JUCE stream last. The buffer is freed through the context because FFmpeg may have
        // replaced the one allocated in open().
        swr_free (&converter);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&decoder);
        avformat_close_input (&container);
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }

    ChannelOrder channelOrder() const override { return order; }

private:
    void open()
    {
        constexpr int ioBytes = 1 << 16;
        auto* buffer = static_cast<unsigned char*> (av_malloc (ioBytes));
        io = buffer != nullptr ? avio_alloc_context (buffer, ioBytes, 0, input, readPacket, nullptr, seekStream) : nullptr;
        if (io == nullptr)
        {
            av_free (buffer);
            return;
        }
        container = avformat_alloc_context();
        if (container == nullptr)
            return;
        container->pb = io;
        container->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input (&container, nullptr, nullptr, nullptr) < 0)
            return;
        if (avformat_find_stream_info (container, nullptr) < 0)
            return;

        // A cover picture is a video stream: the best audio stream is the one to play.
        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || codec == nullptr)
            return;
        for (unsigned i = 0; i < container->nb_streams; ++i)
            if ((int) i != streamIndex)
                container->streams[i]->discard = AVDISCARD_ALL;
        auto* stream = container->streams[streamIndex];

        decoder = avcodec_alloc_context3 (codec);
        if (decoder == nullptr || avcodec_parameters_to_context (decoder, stream->codecpar) < 0)
            return;
        decoder->pkt_timebase = stream->time_base;
        if (avcodec_open2 (decoder, codec, nullptr) < 0)
            return;

        const auto rate = decoder->sample_rate;
        const auto channels = decoder->ch_layout.nb_channels;
        if (rate <= 0 || channels <= 0)
            return;
        // Plain float, one array per channel, whatever the codec gives.
        if (swr_alloc_set_opts2 (&converter, &decoder->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &decoder->ch_layout,
                                 decoder->sample_fmt, rate, 0, nullptr) < 0
            || swr_init (converter) < 0)
            return;

        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (packet == nullptr || frame == nullptr)
            return;
        inputFormat = decoder->sample_fmt;

        sampleRate = rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = lengthOf (*stream);
        if (lengthInSamples <= 0)
            return;
        order = orderOf (decoder->ch_layout);
        channelStarts.resize ((size_t) channels);
        valid = true;
    }

    // The sound's length without the encoder's priming, as the container states it.
    juce::int64 lengthOf (const AVStream& stream) const
    {
        // One tick per sample frame: a duration of 2500 in a time base of 1/1000 at 48000 Hz
        // becomes 120000 frames. The stream's own duration is preferred, then the container's,
        // which counts microseconds; zero means neither is known, and open() refuses the file.
        const AVRational perSample { 1, decoder->sample_rate };
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
            return av_rescale_q (stream.duration, stream.time_base, perSample);
        if (container->duration != AV_NOPTS_VALUE && container->duration > 0)
            return av_rescale_q (container->duration, AV_TIME_BASE_Q, perSample);
        return 0;
    }

    static ChannelOrder orderOf (const AVChannelLayout& channels)
    {
        // Only a layout FFmpeg knows: an unspecified order is no layout at all.
        if (channels.order != AV_CHANNEL_ORDER_NATIVE)
            return {};
        ChannelOrder order;
        for (int c = 0; c < channels.nb_channels; ++c)
        {
            const auto type = channelType (av_channel_layout_channel_from_index (&channels, (unsigned) c));
            // A gap would shift the later channels out of step with the frames, so no order is
            // returned rather than a partial one.
            if (type == juce::AudioChannelSet::unknown)
                return {};
            order.push_back (type);
        }
        return order;
    }

    // Decodes the next frame; false at the end of the sound or on an error.
    bool nextChunk (std::vector<std::vector<float>>& chunk, int& frames) override
    {
        for (;;)
        {
            const auto received = avcodec_receive_frame (decoder, frame);
            if (received == 0)
                return convertFrame (chunk, frames);
            if (received != AVERROR (EAGAIN) || finished)
                return false;

            const auto read = av_read_frame (container, packet);
            if (read < 0)
            {
                // The end: the decoder gives up what it still holds.
                finished = true;
                avcodec_send_packet (decoder, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (decoder, packet);
            av_packet_unref (packet);
        }
    }

    // The converter was made for the stream's first shape: a frame of another sample format,
    // rate or channel count (a broken file, a stream that changes midway), or one whose planes
    // are missing, ends the sound there rather than being read past its data.
    bool frameFitsConverter() const
    {
        if (frame->format != inputFormat || (frame->sample_rate != 0 && frame->sample_rate != (int) sampleRate)
            || frame->ch_layout.nb_channels != (int) numChannels || frame->nb_samples < 0 || frame->extended_data == nullptr)
            return false;
        const auto planes = av_sample_fmt_is_planar (inputFormat) ? (int) numChannels : 1;
        for (int p = 0; p < planes; ++p)
            if (frame->extended_data[p] == nullptr)
                return false;
        return true;
    }

    bool convertFrame (std::vector<std::vector<float>>& chunk, int& converted)
    {
        if (! frameFitsConverter())
        {
            av_frame_unref (frame);
            finished = true;
            return false;
        }
        const auto frames = frame->nb_samples;
        for (size_t c = 0; c < chunk.size(); ++c)
        {
            chunk[c].resize ((size_t) std::max (frames, 0));
            channelStarts[c] = reinterpret_cast<uint8_t*> (chunk[c].data());
        }
        converted = swr_convert (converter, channelStarts.data(), frames,
                                 const_cast<const uint8_t**> (frame->extended_data), frames);
        av_frame_unref (frame);
        return converted >= 0;
    }

    bool rewind() override
    {
        if (avformat_seek_file (container, streamIndex, INT64_MIN, 0, 0, 0) < 0)
            return false;
        avcodec_flush_buffers (decoder);
        finished = false;
        return true;
    }

    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVSampleFormat inputFormat = AV_SAMPLE_FMT_NONE;
    ChannelOrder order;
    std::vector<uint8_t*> channelStarts;
    bool finished = false;
};
} // namespace

// Only FFmpeg's own extensions are listed here; canHandleFile() adds the last-resort ones. The log
// level below holds for the whole process.
FfmpegFormat::FfmpegFormat()
    : juce::AudioFormat ("FFmpeg file", juce::StringArray (ownExtensions, juce::numElementsInArray (ownExtensions)))
{
    // A damaged file is refused, not reported on the host's terminal.
    av_log_set_level (AV_LOG_QUIET);
}

bool FfmpegFormat::canHandleFile (const juce::File& file)
{
    for (const auto* extension : lastResortExtensions)
        if (file.hasFileExtension (extension))
            return true;
    return juce::AudioFormat::canHandleFile (file);
}

juce::AudioFormatReader* FfmpegFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return ChunkReader::open<FfmpegReader> (stream, deleteStreamIfOpeningFails);
}
} // namespace qn
