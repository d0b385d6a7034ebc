#include "engine/loading/PadLoader.h"

#include "engine/loading/SampleLoad.h"

#include <algorithm>

namespace qn
{
namespace
{
// The two halves of a file decode on two threads and report out of turn: keep the furthest.
void raiseTo (std::atomic<float>& value, float fraction)
{
    auto seen = value.load (std::memory_order_relaxed);
    while (fraction > seen && ! value.compare_exchange_weak (seen, fraction, std::memory_order_relaxed))
    {
    }
}

// The share of a load's progress bar that decoding fills; measuring fills the rest.
constexpr double decodeShare = 0.8;

bool isPad (int pad)
{
    return pad >= 0 && pad < numPads;
}

// The pads a load's started files are heading for: consecutive from its next pad.
template <typename Load>
bool covers (const Load& load, int pad)
{
    return pad >= load.nextPad && pad < load.nextPad + (int) load.started.size();
}
} // namespace

PadLoader::PadLoader (juce::AudioFormatManager& f, PadBank& p, juce::CriticalSection& lock)
    : formats (f),
      pads (p),
      padsLock (lock)
{
}

PadLoader::~PadLoader()
{
    cancelAll();
    outlining->store (false);
}

void PadLoader::outlineLater (const std::shared_ptr<Sample>& sample)
{
    if (sample->stream == nullptr || sample->outline->isReady())
        return;
    // A pass over the whole file, queued behind the loads asked for already, so that every
    // pad of a session is ready before any long file is outlined. It stops once the sound has
    // left every pad (and the release pool), or the loader ends.
    workers.add ([stream = sample->stream, outline = sample->outline, going = outlining]
    {
        try
        {
            // The sound's versions (at other rates too) share the outline: once none is left
            // but this job, the sound has left every pad.
            outlineStream (*stream, *outline, [&] (double) { return going->load() && outline.use_count() > 1; });
        }
        catch (...)
        {
            // Without its outline, the pad plays as it would; the window draws no waveform.
        }
    });
}

void PadLoader::loadInOrder (int firstPad, const juce::Array<juce::File>& files)
{
    if (! isPad (firstPad) || files.isEmpty())
        return;
    // The pads it may fill are no longer promised to anything pending.
    const auto endPad = (firstPad / padsPerPage + 1) * padsPerPage;
    for (int pad = firstPad; pad < juce::jmin (endPad, firstPad + files.size()); ++pad)
        cancel (pad);

    Load load;
    load.nextPad = firstPad;
    load.endPad = endPad;
    load.inOrder = true;
    load.told = true;
    for (const auto& file : files)
        load.waiting.push_back (std::make_shared<LoadJob> (file, std::nullopt));
    start (loads.emplace_back (std::move (load)));
}

void PadLoader::loadOnto (int pad, const juce::File& file, std::optional<StoredLoudness> stored, std::optional<Fingerprint> print)
{
    startOne (pad, std::make_shared<LoadJob> (file, std::move (stored), std::move (print)), true);
}

void PadLoader::relinkOnto (int pad, const juce::File& file, std::optional<Fingerprint> print)
{
    const auto mustMatch = print.has_value();
    startOne (pad, std::make_shared<LoadJob> (file, std::nullopt, std::move (print), mustMatch), false);
}

void PadLoader::startOne (int pad, std::shared_ptr<LoadJob> job, bool missingOnFailure)
{
    if (! isPad (pad))
        return;
    cancel (pad);
    Load load;
    load.nextPad = pad;
    load.missingOnFailure = missingOnFailure;
    load.waiting.push_back (std::move (job));
    start (loads.emplace_back (std::move (load)));
}

void PadLoader::start (Load& load)
{
    // An in-order load decodes no more files at once than it has pads left to fill.
    const auto room = load.inOrder ? load.endPad - load.nextPad : 1;
    // Files past the page's last pad are left out.
    if (room <= 0)
        load.waiting.clear();
    while (! load.waiting.empty() && (int) load.started.size() < room)
    {
        auto job = load.waiting.front();
        load.waiting.pop_front();
        load.started.push_back (job);
        workers.add ([this, job]
        {
            const auto rate = targetRate.load();
            const auto reportFrom = [&job] (double from, double share)
            {
                return [&job, from, share] (double fraction)
                {
                    raiseTo (job->progress, (float) (from + fraction * share));
                    return ! job->cancelled.load (std::memory_order_relaxed);
                };
            };
            try
            {
                auto sample = decodeSample (formats, job->file, reportFrom (0.0, decodeShare), rate);
                if (sample != nullptr && job->mustMatch && ! job->print->sameFile (sample->print))
                    sample = nullptr;
                if (sample != nullptr && settleLoudness (*sample, job->stored, reportFrom (decodeShare, 1.0 - decodeShare)))
                    job->sample = std::move (sample);
            }
            catch (...)
            {
                // A file that cannot be decoded, for whatever reason, fails like any other.
            }
            job->done.store (true, std::memory_order_release);
            triggerAsyncUpdate();
        });
    }
    // Past the last pad, the files still waiting have nowhere to go.
    if (room <= 0)
        load.waiting.clear();
}

void PadLoader::handleAsyncUpdate()
{
    std::vector<int> placed;
    {
        const juce::ScopedLock hold (padsLock);
        for (auto load = loads.begin(); load != loads.end();)
            load = deliver (*load, placed) ? loads.erase (load) : std::next (load);
    }
    // Told after the loop: whoever is told may start or cancel loads.
    if (onPlaced)
        for (const auto pad : placed)
            onPlaced (pad);
    if (onLanded)
        onLanded();
}

// Puts the load's finished files on their pads, in order; true when nothing is left of it.
bool PadLoader::deliver (Load& load, std::vector<int>& placed)
{
    while (! load.started.empty() && load.started.front()->done.load (std::memory_order_acquire))
    {
        const auto job = load.started.front();
        load.started.pop_front();
        if (job->sample != nullptr)
        {
            outlineLater (job->sample);
            if (load.told && onReplacing)
                onReplacing (load.nextPad);
            pads.publish (load.nextPad, std::move (job->sample), job->file);
            if (load.told)
                placed.push_back (load.nextPad);
            ++load.nextPad;
        }
        else if (load.missingOnFailure)
        {
            pads.markMissing (load.nextPad, job->file.getFullPathName(), job->print);
        }
    }
    if (load.inOrder)
        start (load);
    return load.started.empty() && load.waiting.empty();
}

std::list<PadLoader::Load>::iterator PadLoader::loadAt (int pad)
{
    return std::find_if (loads.begin(), loads.end(), [pad] (const Load& load) { return covers (load, pad); });
}

const LoadJob* PadLoader::jobAt (int pad) const
{
    for (const auto& load : loads)
        if (covers (load, pad))
            return load.started[(size_t) (pad - load.nextPad)].get();
    return nullptr;
}

// Turns an in-order load into one load per pad it was heading for, so that its files keep
// their pads whatever happens to the others.
void PadLoader::splitUp (std::list<Load>::iterator load)
{
    if (! load->inOrder)
        return;
    for (size_t i = 0; i < load->started.size(); ++i)
    {
        Load single;
        single.nextPad = load->nextPad + (int) i;
        single.told = load->told;
        single.started.push_back (load->started[i]);
        // A file that fails still leaves its pad as it was, as in the load it came from.
        loads.insert (load, std::move (single));
    }
    loads.erase (load);
    // A file that waited only for the ones before it is free to land now.
    triggerAsyncUpdate();
}

void PadLoader::cancel (int pad)
{
    auto load = loadAt (pad);
    if (load == loads.end())
        return;
    const auto job = load->started[(size_t) (pad - load->nextPad)];
    job->cancelled = true;
    splitUp (load);
    loads.remove_if ([&job] (const Load& l) { return l.started.size() == 1 && l.started.front() == job; });
}

void PadLoader::cancelAll()
{
    for (auto& load : loads)
        for (auto& job : load.started)
            job->cancelled = true;
    loads.clear();
}

void PadLoader::swap (int a, int b)
{
    if (! isPad (a) || ! isPad (b) || a == b)
        return;
    for (const auto pad : { a, b })
    {
        auto load = loadAt (pad);
        if (load != loads.end())
            splitUp (load);
    }
    for (auto& load : loads)
    {
        if (load.inOrder)
            continue;
        if (load.nextPad == a)
            load.nextPad = b;
        else if (load.nextPad == b)
            load.nextPad = a;
    }
}

float PadLoader::progress (int pad) const
{
    const auto* job = jobAt (pad);
    return job != nullptr ? job->progress.load (std::memory_order_relaxed) : -1.0f;
}

juce::String PadLoader::pendingPresetPath (int pad) const
{
    for (const auto& load : loads)
        if (load.missingOnFailure && load.nextPad == pad && ! load.started.empty())
            return load.started.front()->file.getFullPathName();
    return {};
}

std::optional<Fingerprint> PadLoader::pendingPresetPrint (int pad) const
{
    for (const auto& load : loads)
        if (load.missingOnFailure && load.nextPad == pad && ! load.started.empty())
            return load.started.front()->print;
    return std::nullopt;
}
} // namespace qn
