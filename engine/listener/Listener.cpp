#include "engine/listener/Listener.h"

#include "engine/listener/DetectionTable.h"
#include "engine/shared/Protocol.h"
#include "engine/shared/SharedFiles.h"

namespace qn
{
namespace
{
using protocol::clicksPerRun;
constexpr int maxHeardPerBlock = 8;
// A read that meets the player writing is tried again this often, at once.
constexpr int cycleReads = 3;
} // namespace

Listener::Listener (MeasureTable* measureTable, CycleFile* cycleFile, SteadyClock steadyClock)
    : table (measureTable), cycles (cycleFile), clockNanos (steadyClock)
{
}

void Listener::prepare (double rate)
{
    clock.reset (rate);
    pairing.reset (rate);
    detector.prepare (rate);
    // Makes `follow` start over at the next block of a run, even one whose id has not changed.
    listening = false;
    listenState = (int) (table != nullptr ? ListenState::waiting : ListenState::noTable);
}

void Listener::follow (int32_t run, int32_t sent) noexcept QN_NONBLOCKING
{
    if (! listening || run != currentRun)
    {
        listening = true;
        currentRun = run;
        lastSent = 0;
        heardMask = 0;
        for (auto& waiting : waitingClicks)
            waiting.waiting = false;
        discontinuitiesAtRun = clock.discontinuities();
        detector.reset();
        report (heardCount, 0);
        report (lastHeard, 0);
    }

    // The origin is kept as it stands when a click is announced. A listener that joins at click 3
    // fills slot 3 alone, which is enough, since clicks are filed under `lastSent`.
    if (sent != lastSent)
    {
        lastSent = sent;
        if (sent >= 1 && sent <= clicksPerRun)
            originAtSent[(size_t) sent] = clock.origin();
    }
}

void Listener::pairWithPlayer (int64_t nowNanos, uint32_t hostKey) noexcept QN_NONBLOCKING
{
    pairing.note (hostKey, clock.blockStart());
    PlayerCycle player;
    for (int attempt = 0; attempt < cycleReads; ++attempt)
    {
        if (! readCycle (*cycles, player))
            continue;
        if (player.run == table->run.load() && isFreshStamp (player.beat, millisecondCounter(), protocol::cycleFreshMs))
            pairing.take (nowNanos, clock.blockStart(), player);
        else
            pairing.miss();
        return;
    }
    pairing.miss();
}

void Listener::write (int32_t run, int click, const HeardClick& heard, bool paired, int64_t offset) noexcept QN_NONBLOCKING
{
    const auto time = paired ? pairing.playerNanosAt (heard.frame, offset)
                             : clock.nanosAt (heard.frame, originAtSent[(size_t) click]);
    const auto clockWord = detectionClock::make (paired, clock.discontinuities() - discontinuitiesAtRun);
    // With the table full the reports stay as they are, and the click is not tried again, since
    // its bit in `heardMask` is already set.
    if (! appendDetection (*table, run, (uint32_t) click, time, heard.levelDb, clockWord))
        return;
    report (heardCount, heardCount.load (std::memory_order_relaxed) + 1);
    report (lastHeard, click);
}

void Listener::record (int32_t run, int click, const HeardClick& heard) noexcept QN_NONBLOCKING
{
    // Marked before anything is written, so that a second detection is turned down while the first
    // still waits. Click 3 sets bit 1 << 3 = 8.
    heardMask |= 1 << click;
    if (! pairing.hasOffset())
    {
        write (run, click, heard, false, 0);
        return;
    }
    auto& waiting = waitingClicks[(size_t) click];
    waiting = { true, run, heard, pairing.offset(), pairing.heldFor() };
    if (waiting.held >= CyclePairing::holdingBlocks)
    {
        waiting.waiting = false;
        write (run, click, heard, true, waiting.offset);
    }
}

void Listener::settleWaiting (bool stillListening) noexcept QN_NONBLOCKING
{
    for (size_t click = 1; click < waitingClicks.size(); ++click)
    {
        auto& waiting = waitingClicks[click];
        if (! waiting.waiting)
            continue;
        const auto holds = stillListening && pairing.hasOffset() && pairing.offset() == waiting.offset;
        // Counts this block only if the offset is still the one the click was heard with. Were
        // `holdingBlocks` 3, a click stored with `held` 1 would be written two blocks later. A
        // changed offset or an ended run writes it now, dated by this side's clock.
        if (holds && ++waiting.held < CyclePairing::holdingBlocks)
            continue;
        waiting.waiting = false;
        write (waiting.run, (int) click, waiting.heard, holds, waiting.offset);
    }
}

void Listener::process (const float* mono, int numFrames, uint32_t hostKey) noexcept QN_NONBLOCKING
{
    const auto now = clockNanos();
    clock.advance (now, numFrames);
    if (table == nullptr)
        return;

    const auto nowMs = millisecondCounter();
    report (present, table->present.load() == 1 && isFreshStamp (table->beat.load(), nowMs, protocol::beatFreshMs));
    report (delayMs, table->delayMs.load());

    const auto run = table->run.load();
    const auto sent = table->sent.load();
    const auto runGoesOn = run != 0 && sent >= 0 && sent <= clicksPerRun
                           && isFreshStamp (table->runBeat.load(), nowMs, protocol::runBeatFreshMs);
    // The player's cycles matter only while a run goes on: a new run starts their history anew.
    if (runGoesOn && cycles != nullptr)
        pairWithPlayer (now, hostKey);
    settleWaiting (runGoesOn && run == currentRun);
    if (! runGoesOn)
    {
        listening = false;
        report (listenState, (int) ListenState::waiting);
        return;
    }

    follow (run, sent);
    report (listenState, (int) ListenState::listening);

    std::array<HeardClick, maxHeardPerBlock> heard;
    const auto found = detector.process (mono, numFrames, clock.blockStart(), heard.data(), maxHeardPerBlock);
    for (int i = 0; i < found; ++i)
    {
        // The click heard is the last one sent: a run's gaps are longer than any latency
        // it measures. Before the first click there is nothing to hear.
        const auto click = lastSent;
        if (click >= 1 && click <= clicksPerRun && (heardMask & (1 << click)) == 0)
            record (run, click, heard[(size_t) i]);
    }
}
} // namespace qn
