// A preset file with any bytes in it, as another user or a broken disk may leave one.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = [] () -> qn::PadsProcessor& {
        auto& p = qn::fuzz::processor();
        p.show().setPresetFolder (qn::fuzz::folder ("qn-fuzz-presets"));
        return p;
    }();
    processor.show().presetFile ("Fuzzed").replaceWithData (data, size);
    processor.show().loadPreset ("Fuzzed");
    return 0;
}
