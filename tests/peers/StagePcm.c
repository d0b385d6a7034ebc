/* An ALSA playback device that can be pulled out like a USB interface, for the app's tests on
 * machines without sound hardware. It consumes audio in real time (a timer per period) and
 * keeps in a small text file how many frames it has taken and how many of them were loud
 * (above 0.1). While the file named by "gone" exists, the device is not there: it cannot be
 * opened, and a running stream fails every call with ENODEV, as the kernel's does when its
 * card disappears.
 *
 *   pcm_type.qnstage { lib "<path>/libasound_module_pcm_qnstage.so" }
 *   pcm.qnstage { type qnstage  stats "<file>"  gone "<file>"  hint.description "QN test stage" }
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

/* One open device, allocated by the open function and freed by stageClose. The plug-in header
   lives inside it, and its private_data points back to the whole. consumed is the clock-driven
   play position and restarts with the stream, while frames and loud add up over all transfers
   since the device was opened. */
typedef struct
{
    snd_pcm_ioplug_t io;
    char stats[PATH_MAX];
    char gone[PATH_MAX];
    int statsFd;
    struct timespec started;
    snd_pcm_uframes_t consumed;
    unsigned long long frames;
    unsigned long long loud;
} Stage;

/* Looks at the file system on each call, so creating or deleting the file takes effect on a
   running stream. */
static int isGone (const Stage* stage)
{
    return access (stage->gone, F_OK) == 0;
}

static void writeStats (Stage* stage)
{
    char line[64];
    /* Both numbers are padded to 20 characters, the most a 64-bit count needs, so each line is 42
       bytes long and overwrites the previous one completely at offset 0. */
    const int length = snprintf (line, sizeof line, "%20llu %20llu\n", stage->frames, stage->loud);
    if (pwrite (stage->statsFd, line, (size_t) length, 0) != length)
        fprintf (stderr, "qnstage: could not write %s\n", stage->stats);
}

static int stageStart (snd_pcm_ioplug_t* io)
{
    Stage* stage = io->private_data;
    if (isGone (stage))
        return -ENODEV;
    clock_gettime (CLOCK_MONOTONIC, &stage->started);
    stage->consumed = 0;
    /* The length of a period: 480 frames at 48000 Hz give 10,000,000 ns. It is split into seconds
       and nanoseconds below because tv_nsec must stay under one second. */
    const long long periodNs = (long long) io->period_size * 1000000000LL / io->rate;
    struct itimerspec every = { { periodNs / 1000000000LL, periodNs % 1000000000LL },
                                { periodNs / 1000000000LL, periodNs % 1000000000LL } };
    return timerfd_settime (io->poll_fd, 0, &every, NULL) == 0 ? 0 : -errno;
}

static int stageStop (snd_pcm_ioplug_t* io)
{
    /* A zero expiry time disarms the timer, so a stopped stream gets no more wake-ups. */
    struct itimerspec never = { { 0, 0 }, { 0, 0 } };
    timerfd_settime (io->poll_fd, 0, &never, NULL);
    return 0;
}

static int stagePrepare (snd_pcm_ioplug_t* io)
{
    Stage* stage = io->private_data;
    stage->consumed = 0;
    return isGone (stage) ? -ENODEV : 0;
}

/* Frames are taken at the device's rate from the start, never more than have been written. */
static snd_pcm_sframes_t stagePointer (snd_pcm_ioplug_t* io)
{
    Stage* stage = io->private_data;
    if (isGone (stage))
        return -ENODEV;
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    const double elapsed = (double) (now.tv_sec - stage->started.tv_sec) + (double) (now.tv_nsec - stage->started.tv_nsec) * 1e-9;
    snd_pcm_uframes_t due = (snd_pcm_uframes_t) (elapsed * io->rate);
    /* The clock may run ahead of the writer: after 30 ms at 48000 Hz 1440 frames are due, but with
       960 written the position stops at 960. */
    const snd_pcm_uframes_t written = io->appl_ptr;
    if (due > written)
        due = written;
    if (due > stage->consumed)
        stage->consumed = due;
    /* ioplug expects a position within the ring buffer: 5000 consumed frames in a buffer of 4096
       are reported as 904. */
    return (snd_pcm_sframes_t) (stage->consumed % io->buffer_size);
}

/* Measures the audio and discards it. Frames are counted when they are written, ahead of the
   moment at which stagePointer reports them as played. */
static snd_pcm_sframes_t stageTransfer (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    Stage* stage = io->private_data;
    if (isGone (stage))
        return -ENODEV;
    /* constrain() admits only interleaved floats, so the first channel's area leads to all of
       them. first is in bits, hence the division by 8, and offset is in frames: 480 frames of
       stereo skip 960 floats. */
    const float* samples = (const float*) ((const char*) areas[0].addr + areas[0].first / 8) + offset * io->channels;
    for (snd_pcm_uframes_t frame = 0; frame < size; ++frame)
    {
        /* A frame counts as loud once, however many of its channels exceed the limit. */
        int loud = 0;
        for (unsigned channel = 0; channel < io->channels; ++channel)
            loud |= fabsf (samples[frame * io->channels + channel]) > 0.1f;
        stage->loud += (unsigned long long) loud;
    }
    stage->frames += size;
    writeStats (stage);
    return (snd_pcm_sframes_t) size;
}

/* Translates the timer's readiness for the application: a tick makes the descriptor readable, but
   a playback client waits for POLLOUT. The read uses up the tick, as the descriptor would
   otherwise stay readable and poll would return at once. EAGAIN only means that the tick was
   already taken. */
static int stagePollRevents (snd_pcm_ioplug_t* io, struct pollfd* fds, unsigned int count, unsigned short* revents)
{
    Stage* stage = io->private_data;
    unsigned long long ticks;
    if (count > 0 && (fds[0].revents & POLLIN) != 0 && read (io->poll_fd, &ticks, sizeof ticks) < 0 && errno != EAGAIN)
        return -errno;
    if (isGone (stage))
    {
        *revents = POLLERR;
        return -ENODEV;
    }
    *revents = (count > 0 && (fds[0].revents & POLLIN) != 0) ? POLLOUT : 0;
    return 0;
}

static int stageClose (snd_pcm_ioplug_t* io)
{
    Stage* stage = io->private_data;
    close (io->poll_fd);
    close (stage->statsFd);
    free (stage);
    return 0;
}

static const snd_pcm_ioplug_callback_t stageCallbacks = {
    .start = stageStart,
    .stop = stageStop,
    .pointer = stagePointer,
    .transfer = stageTransfer,
    .close = stageClose,
    .prepare = stagePrepare,
    .poll_revents = stagePollRevents,
};

/* Narrows what applications may negotiate. stageTransfer relies on the access and format set here,
   so widening either means changing its sample arithmetic too. */
static int constrain (snd_pcm_ioplug_t* io)
{
    static const unsigned int access[] = { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned int formats[] = { SND_PCM_FORMAT_FLOAT_LE };
    static const unsigned int rates[] = { 44100, 48000 };
    int err;
    if ((err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 4)) < 0
        || (err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_RATE, 2, rates)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 65536)) < 0
        || (err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIODS, 2, 8)) < 0)
        return err;
    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC (qnstage)
{
    (void) root;
    const char* statsPath = NULL;
    const char* gonePath = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each (i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry (i);
        const char* id;
        if (snd_config_get_id (entry, &id) < 0)
            continue;
        if (strcmp (id, "comment") == 0 || strcmp (id, "type") == 0 || strcmp (id, "hint") == 0)
            continue;
        /* A value that is not a string fails this test and ends in the unknown field error below,
           as does a bad "gone". */
        if (strcmp (id, "stats") == 0 && snd_config_get_string (entry, &statsPath) == 0)
            continue;
        if (strcmp (id, "gone") == 0 && snd_config_get_string (entry, &gonePath) == 0)
            continue;
        SNDERR ("qnstage: unknown field %s", id);
        return -EINVAL;
    }
    /* Both paths are required. The length limit leaves room for the terminator, which the strcpy
       calls below depend on. */
    if (statsPath == NULL || gonePath == NULL || strlen (statsPath) >= PATH_MAX || strlen (gonePath) >= PATH_MAX)
        return -EINVAL;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -ENODEV;
    if (access (gonePath, F_OK) == 0)
        return -ENODEV;

    Stage* stage = calloc (1, sizeof (Stage));
    if (stage == NULL)
        return -ENOMEM;
    strcpy (stage->stats, statsPath);
    strcpy (stage->gone, gonePath);
    stage->statsFd = open (statsPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    /* The same clock as the start time in stageStart. Non-blocking, so that the read in
       stagePollRevents cannot stall its caller. */
    const int timer = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (stage->statsFd < 0 || timer < 0)
    {
        /* Saved first, because the close calls may overwrite errno. */
        const int err = -errno;
        if (stage->statsFd >= 0)
            close (stage->statsFd);
        if (timer >= 0)
            close (timer);
        free (stage);
        return err;
    }
    stage->io.version = SND_PCM_IOPLUG_VERSION;
    stage->io.name = "QN test stage";
    stage->io.callback = &stageCallbacks;
    stage->io.private_data = stage;
    stage->io.poll_fd = timer;
    stage->io.poll_events = POLLIN;
    /* Until this succeeds the descriptors and the memory are released by hand. */
    int err = snd_pcm_ioplug_create (&stage->io, name, stream, mode);
    if (err < 0)
    {
        close (timer);
        close (stage->statsFd);
        free (stage);
        return err;
    }
    if ((err = constrain (&stage->io)) < 0)
    {
        /* From here on, deleting the plug-in runs stageClose, which closes both descriptors and
           frees stage; doing so here as well would free it twice. */
        snd_pcm_ioplug_delete (&stage->io);
        return err;
    }
    *pcmp = stage->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (qnstage);
