# The player: its formats' wrappers around the player's library (cmake/Libraries.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Bundle.cmake)

set(QN_LV2_URI "https://quenlith.invalid/plugins/qn-vorrel")

set(QN_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND QN_FORMATS AU)
endif()
if(NOT WIN32)
    list(APPEND QN_FORMATS LV2)
endif()

juce_add_plugin(QNVorrel
    PRODUCT_NAME "QN Vorrel"
    COMPANY_NAME "Quenlith"
    COMPANY_WEBSITE "https://quenlith.invalid"
    COMPANY_EMAIL "mailto:support@quenlith.invalid"
    BUNDLE_ID "invalid.quenlith.qnvorrel"
    DESCRIPTION "Sixteen pads of audio files with a delayed Main output"
    PLUGIN_MANUFACTURER_CODE Qnlt
    PLUGIN_CODE QnVr
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX QN_VorrelAU
    VST3_CATEGORIES Instrument Sampler
    LV2URI "${QN_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${QN_FORMATS})
if(TARGET QNVorrel_LV2)
    qn_correct_lv2_bundle(QNVorrel)
endif()

# The app is our own application class around the framework's standalone window: JACK among
# its audio devices, both output pairs, a notice when no output opens.
target_sources(QNVorrel_Standalone PRIVATE plugin/standalone/StandaloneApp.cpp)
target_compile_definitions(QNVorrel_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The app's audio devices, in a library of their own that the tests drive too. libjack is
    # loaded when the app starts, not linked: the app runs where it is missing.
    qn_add_library(qn_app_audio plugin/standalone/JackDevice.cpp plugin/standalone/JackLibrary.cpp
        plugin/standalone/AudioFallback.cpp plugin/standalone/KeptConnections.cpp)
    target_link_libraries(qn_app_audio PUBLIC qn_juce ${CMAKE_DL_LIBS})
    target_link_libraries(QNVorrel_Standalone PRIVATE qn_app_audio)
endif()

target_sources(QNVorrel PRIVATE plugin/player/Entry.cpp)
qn_strict_warnings(plugin/player/Entry.cpp plugin/standalone/StandaloneApp.cpp)
target_link_libraries(QNVorrel PRIVATE qn_player)
target_compile_definitions(QNVorrel
    PUBLIC
        # Debian's JUCE replaces the configured LV2 URI with the product name,
        # which hosts then resolve against the bundle path.
        JucePlugin_LV2URI="${QN_LV2_URI}")
