#include "engine/Levels.h"
#include "engine/Processor.h"

#include <cmath>

namespace
{
constexpr double rampSeconds = 0.03;
constexpr double delayLineSeconds = 0.9;
constexpr int delayLineSpare = 8;
constexpr int firstPadNote = 36;
} // namespace

void PadsProcessor::prepareToPlay (double rate, int maxBlock)
{
    sampleRate = rate;

    // The ramps start at the level already, without the mutes: the first block ramps to those.
    mainGain.reset (rate, rampSeconds);
    mainGain.setCurrentAndTargetValue (qn::outputGain (outParam->load(), false));
    spkGain.reset (rate, rampSeconds);
    spkGain.setCurrentAndTargetValue (qn::outputGain (spkParam->load(), false));

    const auto mixFrames = std::max (64, maxBlock);
    if (mix.getNumChannels() != 2 || mix.getNumSamples() != mixFrames)
        mix.setSize (2, mixFrames);

    delayLength = (int32_t) (delayLineSeconds * rate) + delayLineSpare;
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    delayWrite = 0;

    prepareMeasurement();
}

void PadsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numFrames = buffer.getNumSamples();

    buffer.clear();
    // A host that skips prepareToPlay gets silence rather than writes past the delay line.
    if (delayLeft.size() < (size_t) delayLength)
    {
        midi.clear();
        return;
    }

    // The one allocation the audio thread may make: a block longer than announced.
    if (mix.getNumSamples() < numFrames)
    {
        QN_REALTIME_EXCEPTION;
        mix.setSize (2, numFrames);
    }
    mix.clear (0, numFrames);

    syncVoicesWithPads();
    takeMidi (midi);
    takeRequests();
    updateTrigger (mixVoices (numFrames));
    writeOutputs (buffer, numFrames);
    runMeasurement (buffer, numFrames);
}

void PadsProcessor::syncVoicesWithPads() noexcept QN_NONBLOCKING
{
    const juce::SpinLock::ScopedTryLockType tryLock (padLock);
    if (! tryLock.isLocked())
        return;

    for (int32_t k = 0; k < swapCount; ++k)
        std::swap (voices[(size_t) swapQueue[(size_t) k].first], voices[(size_t) swapQueue[(size_t) k].second]);
    swapCount = 0;

    // A changed pad's voice goes on only if it still plays the sample the pad publishes now.
    // Taken under the lock, after the exchanges, against one consistent view of the pads: a
    // change racing with an exchange can neither leave a removed sample playing nor stop a
    // voice that was not changed. While the lock is busy, all of this waits a block.
    for (size_t i = 0; i < (size_t) numPads; ++i)
    {
        auto& v = voices[i];
        if (qn::takeRequest (padChanged[i]) && v.sample != nullptr && v.sample != padSample[i])
        {
            v.playing = false;
            v.fading = false;
            v.sample.reset();
        }
    }
}

void PadsProcessor::takeMidi (juce::MidiBuffer& midi) noexcept QN_NONBLOCKING
{
    // Raw bytes rather than MidiMessage objects: a long SysEx would make one allocate.
    for (const auto event : midi)
    {
        const auto* bytes = event.data;
        if (event.numBytes < 3 || (bytes[0] & 0xf0) != 0x90 || bytes[2] == 0)
            continue;
        const auto pad = (int) bytes[1] - firstPadNote;
        if (pad >= 0 && pad < numPads)
            ++triggerCount[(size_t) pad];
    }
    midi.clear();
}

void PadsProcessor::takeRequests() noexcept QN_NONBLOCKING
{
    const auto stop = qn::takeRequest (stopAllRequest);
    const auto fade = qn::takeRequest (fadeAllRequest);
    const auto fadeAllRate = (float) (1.0 / (std::max ((double) fadeAllParam->load(), 0.1) * sampleRate));

    for (int i = 0; i < numPads; ++i)
    {
        auto& v = voices[(size_t) i];

        if (stop && v.playing)
        {
            v.fading = true;
            v.fadeStep = 0.0f;
        }

        if (fade && v.playing && ! v.fading)
        {
            v.fading = true;
            v.fadeAll = true;
            v.fadeStep = v.level * fadeAllRate;
        }

        if (qn::takeRequest (triggerCount[(size_t) i]) <= 0)
            continue;

        if (v.playing && ! v.fading)
        {
            v.fading = true;
            v.fadeStep = 0.0f;
            continue;
        }

        startVoice (i);
    }
}

void PadsProcessor::startVoice (int pad) noexcept QN_NONBLOCKING
{
    std::shared_ptr<Sample> sample;
    {
        const juce::SpinLock::ScopedTryLockType tryLock (padLock);
        if (! tryLock.isLocked())
        {
            ++triggerCount[(size_t) pad];
            return;
        }
        sample = padSample[(size_t) pad];
    }

    if (sample == nullptr)
        return;

    auto& v = voices[(size_t) pad];
    v.sample = std::move (sample);
    v.pos = 0.0;
    v.level = 1.0f;
    v.playing = true;
    v.fading = false;
    v.fadeAll = false;
    v.fadeStep = 0.0f;
    v.gain = qn::padGain (gainParam[(size_t) pad]->load());

    for (int j = 0; j < numPads; ++j)
    {
        auto& other = voices[(size_t) j];
        if (j != pad && other.playing && ! other.fading && ! qn::isOn (keepParam[(size_t) j]->load()))
        {
            other.fading = true;
            other.fadeStep = 0.0f;
        }
    }
}
