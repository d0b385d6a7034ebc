#include "StreamRig.h"

#include "engine/decode/AudioFormats.h"
#include "engine/stream/FileStream.h"

namespace qn::test
{
namespace
{
std::array<VoiceControls::PadValues, numPads> padValues (StreamRig& rig)
{
    std::array<VoiceControls::PadValues, numPads> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = { &rig.gainDb[i], &rig.keep[i], &rig.loop[i], &rig.noTrigger[i] };
    return values;
}
} // namespace

StreamRig::StreamRig (double r, int blockSize, StreamOpener open)
    : rate (r), block (blockSize), controls (padValues (*this), &fadeOutMs, &fadeAllSeconds, &loudness),
      voices (std::move (open))
{
    // Every pad keeps sounding when another starts, so that pads can be compared side by side.
    for (auto& k : keep)
        k = 1.0f;
    voices.prepare (rate, block);
}

StreamRig::StreamRig (Gate& g, double r, int blockSize)
    : rate (r), block (blockSize), controls (padValues (*this), &fadeOutMs, &fadeAllSeconds, &loudness),
      voices ([this, &g] (const StreamSource& source, int64_t from) -> std::unique_ptr<StreamReader>
      {
          auto inner = openFileStream (formats, source, from);
          return inner != nullptr ? std::make_unique<GatedReader> (std::move (inner), g) : nullptr;
      }),
      gate (&g)
{
    registerAudioFormats (formats);
    for (auto& k : keep)
        k = 1.0f;
    voices.prepare (rate, block);
}

StreamRig::~StreamRig()
{
    if (gate != nullptr)
        gate->release();
}

void StreamRig::publish (int pad, std::shared_ptr<Sample> sample)
{
    const auto file = sample->stream != nullptr ? sample->stream->description().file : juce::File ("/pad.wav");
    bank.publish (pad, std::move (sample), file);
}

void StreamRig::runBlock (bool waitForDisk)
{
    voices.followPads (bank);
    voices.takeRequests (bank, controls);
    if (waitForDisk)
        voices.waitForDisk (block, controls);
    voices.mix (block, controls);
    left.insert (left.end(), voices.mixLeft(), voices.mixLeft() + block);
    right.insert (right.end(), voices.mixRight(), voices.mixRight() + block);
}

void StreamRig::run (int frames, bool waitForDisk)
{
    for (int done = 0; done < frames; done += block)
        runBlock (waitForDisk);
}
} // namespace qn::test
