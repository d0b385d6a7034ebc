// A JACK client that finishes late now and then, as a client on a busy machine does: every
// <every>th cycle its process callback takes <late ms> more than it should, so the server
// reports an xrun however many cores the machine has spare. Runs until it is stopped.
// Usage: qn_jack_late <client name> <every> <late ms>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
struct Lateness
{
    unsigned every = 50;
    std::chrono::microseconds late { 10000 };
    unsigned cycle = 0;
};

volatile std::sig_atomic_t stopped = 0;

int process (jack_nframes_t, void* data)
{
    auto& lateness = *static_cast<Lateness*> (data);
    if (++lateness.cycle % lateness.every == 0)
        std::this_thread::sleep_for (lateness.late);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <client name> <every> <late ms>\n", argv[0]);
        return 2;
    }
    Lateness lateness;
    lateness.every = (unsigned) std::max (1L, std::strtol (argv[2], nullptr, 10));
    lateness.late = std::chrono::microseconds ((long) (1000.0 * std::strtod (argv[3], nullptr)));

    jack_status_t status {};
    auto* client = jack_client_open (argv[1], JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }
    jack_set_process_callback (client, process, &lateness);
    std::signal (SIGTERM, [] (int) { stopped = 1; });
    std::signal (SIGINT, [] (int) { stopped = 1; });
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "could not activate\n");
        return 1;
    }
    std::printf ("late every %u cycles by %.1f ms\n", lateness.every, lateness.late.count() / 1000.0);
    std::fflush (stdout);
    while (stopped == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    jack_client_close (client);
    return 0;
}
