// A JACK client standing in for a MIDI keyboard and a recorder: it plays notes (36, pad 1, unless
// others are given) into the app's MIDI input at once and listens to the app's Speaker pair.
// Prints the loudest sample heard in the half second before the notes and in the second after.
// Usage: qn_jack_note <app client name> [note ...]
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared by main and process(), which JACK calls on its own thread. main fills in the ports and
// notes before jack_activate and leaves them alone afterwards, so only the flags and peaks need to
// be atomic.
struct Peer
{
    jack_port_t* midiOut = nullptr;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    std::vector<unsigned char> notes;
    std::atomic<bool> sendNote { false };
    std::atomic<bool> noteSent { false };
    std::atomic<float> before { 0.0f };
    std::atomic<float> after { 0.0f };
};

// Keeps the larger of the old peak and the block's largest absolute sample. The separate load and
// store are enough because process() is the only writer.
void raise (std::atomic<float>& peak, const float* samples, jack_nframes_t frames)
{
    auto loudest = peak.load();
    for (jack_nframes_t i = 0; i < frames; ++i)
        loudest = std::max (loudest, std::abs (samples[i]));
    peak = loudest;
}

int process (jack_nframes_t frames, void* data)
{
    auto& peer = *static_cast<Peer*> (data);
    auto* midi = jack_port_get_buffer (peer.midiOut, frames);
    // A MIDI output buffer must be cleared in every cycle, with or without notes to send, or old
    // events could go out again.
    jack_midi_clear_buffer (midi);
    // Read before the notes go out, so the block that carries them still counts towards "before"
    // and the next one is the first to count towards "after".
    const auto sent = peer.noteSent.load();
    // The exchange takes main's request once, so the notes go out in a single block.
    if (peer.sendNote.exchange (false))
    {
        for (const auto note : peer.notes)
        {
            // Note-on, channel 1, velocity 100. All notes are written at frame 0 and no note-off
            // follows.
            const unsigned char noteOn[] = { 0x90, note, 100 };
            jack_midi_event_write (midi, 0, noteOn, sizeof (noteOn));
        }
        peer.noteSent = true;
    }
    auto& peak = sent ? peer.after : peer.before;
    raise (peak, static_cast<const float*> (jack_port_get_buffer (peer.left, frames)), frames);
    raise (peak, static_cast<const float*> (jack_port_get_buffer (peer.right, frames)), frames);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <app client name> [note ...]\n", argv[0]);
        return 2;
    }
    const std::string app = argv[1];
    auto* client = jack_client_open ("qn-note", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }
    Peer peer;
    for (int i = 2; i < argc; ++i)
        peer.notes.push_back ((unsigned char) std::stoi (argv[i]));
    if (peer.notes.empty())
        peer.notes.push_back (36);
    peer.midiOut = jack_port_register (client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    peer.left = jack_port_register (client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    peer.right = jack_port_register (client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, &peer);
    if (jack_activate (client) != 0)
        return 1;

    // JACK connects the ports of active clients only, so this has to follow jack_activate. Each
    // call names the source first.
    const auto connected = jack_connect (client, "qn-note:notes", (app + ":MIDI in").c_str()) == 0
                           && jack_connect (client, (app + ":Speaker L").c_str(), "qn-note:left") == 0
                           && jack_connect (client, (app + ":Speaker R").c_str(), "qn-note:right") == 0;
    if (! connected)
    {
        std::fprintf (stderr, "could not connect to %s's ports\n", app.c_str());
        jack_client_close (client);
        return 1;
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    peer.sendNote = true;
    std::this_thread::sleep_for (std::chrono::seconds (1));
    // Closing ends the callbacks, so the peaks are final when printed and process() cannot touch
    // peer after main has returned.
    jack_client_close (client);
    std::printf ("before %.6f after %.6f\n", (double) peer.before.load(), (double) peer.after.load());
    return peer.noteSent ? 0 : 1;
}
