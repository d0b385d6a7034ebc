#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

namespace qn
{
// The JACK client library, loaded when first asked for, so that the app starts (on ALSA) where
// it is not installed. Any thread once loaded.
struct JackLibrary
{
    // Null when the library cannot be loaded.
    static const JackLibrary* get();

    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_port_get_connections) portGetConnections = nullptr;
    decltype (&::jack_port_by_id) portById = nullptr;
    decltype (&::jack_port_is_mine) portIsMine = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_set_client_registration_callback) setClientRegistrationCallback = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_midi_get_event_count) midiEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;
    decltype (&::jack_midi_clear_buffer) midiClearBuffer = nullptr;
    decltype (&::jack_midi_event_write) midiEventWrite = nullptr;
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;
    // Null where the library lacks it.
    decltype (&::jack_last_frame_time) lastFrameTime = nullptr;
};
} // namespace qn
