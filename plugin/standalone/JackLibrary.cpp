#include "plugin/standalone/JackLibrary.h"

#include <dlfcn.h>

namespace qn
{
namespace
{
template <typename Function>
bool find (void* library, const char* name, Function& function)
{
    // The field's type comes from the JACK headers, so the cast gives the pointer the signature
    // declared there.
    function = reinterpret_cast<Function> (::dlsym (library, name));
    return function != nullptr;
}

JackLibrary load()
{
    JackLibrary jack;
    auto* library = ::dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return jack;
    // Kept loaded for the life of the process: clients may call back into it until exit.
    const auto complete = find (library, "jack_client_open", jack.clientOpen) && find (library, "jack_client_close", jack.clientClose)
                          && find (library, "jack_port_register", jack.portRegister)
                          && find (library, "jack_port_get_buffer", jack.portGetBuffer)
                          && find (library, "jack_port_name", jack.portName)
                          && find (library, "jack_set_process_callback", jack.setProcessCallback)
                          && find (library, "jack_on_shutdown", jack.onShutdown) && find (library, "jack_activate", jack.activate)
                          && find (library, "jack_deactivate", jack.deactivate)
                          && find (library, "jack_get_sample_rate", jack.getSampleRate)
                          && find (library, "jack_get_buffer_size", jack.getBufferSize)
                          && find (library, "jack_get_ports", jack.getPorts) && find (library, "jack_connect", jack.connect)
                          && find (library, "jack_port_get_connections", jack.portGetConnections)
                          && find (library, "jack_port_by_id", jack.portById)
                          && find (library, "jack_port_is_mine", jack.portIsMine)
                          && find (library, "jack_set_port_connect_callback", jack.setPortConnectCallback)
                          && find (library, "jack_set_client_registration_callback", jack.setClientRegistrationCallback)
                          && find (library, "jack_free", jack.free)
                          && find (library, "jack_midi_get_event_count", jack.midiEventCount)
                          && find (library, "jack_midi_event_get", jack.midiEventGet)
                          && find (library, "jack_midi_clear_buffer", jack.midiClearBuffer)
                          && find (library, "jack_midi_event_write", jack.midiEventWrite)
                          && find (library, "jack_set_error_function", jack.setErrorFunction)
                          && find (library, "jack_set_info_function", jack.setInfoFunction);
    if (! complete)
    {
        jack.clientOpen = nullptr;
        return jack;
    }
    find (library, "jack_last_frame_time", jack.lastFrameTime);
    // Looking for a server that is not there is normal, not worth lines on the terminal.
    jack.setErrorFunction ([] (const char*) {});
    jack.setInfoFunction ([] (const char*) {});
    return jack;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    // Initialised once even if several threads arrive together. A failed load is kept as well and
    // not tried again.
    static const JackLibrary jack = load();
    return jack.clientOpen != nullptr ? &jack : nullptr;
}
} // namespace qn
