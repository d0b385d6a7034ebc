# The plug-in and its shared-code library. The library (target QNVorrel) holds our
# sources and the JUCE modules, compiled once; the format wrappers, the tests and the
# benchmarks all link it.
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Bundle.cmake)

set(QN_LV2_URI "https://quenlith.invalid/plugins/qn-vorrel")

set(QN_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND QN_FORMATS AU)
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
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX QN_VorrelAU
    VST3_CATEGORIES Instrument Sampler
    LV2URI "${QN_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${QN_FORMATS})
qn_correct_lv2_bundle(QNVorrel)

# The app is our own application class around the framework's standalone window: JACK among
# its audio devices, both output pairs, a notice when no output opens.
target_sources(QNVorrel_Standalone PRIVATE plugin/standalone/StandaloneApp.cpp)
target_compile_definitions(QNVorrel_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # libjack is loaded when the app starts, not linked: the app runs where it is missing.
    target_sources(QNVorrel_Standalone PRIVATE plugin/standalone/JackDevice.cpp plugin/standalone/JackLibrary.cpp)
    target_link_libraries(QNVorrel_Standalone PRIVATE ${CMAKE_DL_LIBS})
endif()

# The sources of the microphone-side plug-in, which the player's library holds too, so that
# the tests run both in one process.
set(QN_LINK_ENGINE_SOURCES
    engine/LinkProcessor.cpp
    engine/listener/ClickDetector.cpp
    engine/listener/CyclePairing.cpp
    engine/listener/DetectionTable.cpp
    engine/listener/Listener.cpp
    engine/ducker/Ducker.cpp
    engine/measure/BlockClock.cpp
    engine/measure/ClickWave.cpp
    engine/link/SharedFiles.cpp
    engine/link/CycleLink.cpp
    engine/link/EngineLinks.cpp
    engine/state/SessionBlob.cpp
    engine/state/XmlText.cpp)
set(QN_LINK_EDITOR_SOURCES
    editor/CreateLinkEditor.cpp
    editor/LinkEditor.cpp
    editor/LinkStatus.cpp
    editor/Look.cpp)

set(QN_ENGINE_SOURCES
    engine/Processor.cpp
    engine/ProcessorPads.cpp
    engine/ProcessorPresets.cpp
    engine/ProcessorState.cpp
    engine/Parameters.cpp
    engine/pads/PadBank.cpp
    engine/pads/SampleReleasePool.cpp
    engine/playback/VoiceRequests.cpp
    engine/playback/VoiceMixer.cpp
    engine/playback/InterpolatedMix.cpp
    engine/playback/DelayedOutputs.cpp
    engine/playback/PadNotes.cpp
    engine/measure/ClickMeasurement.cpp
    engine/measure/MeasureEvaluation.cpp
    engine/link/TriggerLink.cpp
    engine/state/PresetFile.cpp
    engine/state/PresetLibrary.cpp
    engine/state/AtomicFile.cpp
    engine/state/LeadingInt.cpp
    engine/state/SettingsFolder.cpp
    engine/decode/AudioFormats.cpp
    engine/decode/SampleDecoder.cpp
    engine/decode/Mp3Format.cpp
    engine/decode/ChannelFold.cpp
    engine/loading/DecodePool.cpp
    engine/loading/PadLoader.cpp)
set(QN_EDITOR_SOURCES
    editor/CreateEditor.cpp
    editor/PadsEditor.cpp
    editor/EditorPresets.cpp
    editor/EditorLayout.cpp
    editor/EditorPainting.cpp
    editor/EditorTimer.cpp
    editor/PadGrid.cpp
    editor/TimeLabel.cpp
    editor/ScaledEditor.cpp)
set(QN_PLUGIN_SOURCES
    plugin/Entry.cpp
    plugin/standalone/AppProcessor.cpp)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND QN_ENGINE_SOURCES engine/decode/FfmpegFormat.cpp)
    set(QN_PLATFORM_CODECS PkgConfig::QN_FFMPEG)
endif()
set(QN_SOURCES ${QN_ENGINE_SOURCES} ${QN_LINK_ENGINE_SOURCES} ${QN_EDITOR_SOURCES} ${QN_LINK_EDITOR_SOURCES}
    ${QN_PLUGIN_SOURCES})

target_sources(QNVorrel PRIVATE ${QN_SOURCES})
qn_strict_warnings(${QN_SOURCES} plugin/standalone/StandaloneApp.cpp plugin/standalone/JackDevice.cpp plugin/standalone/JackLibrary.cpp)
if(NOT MSVC)
    # The mixer's vector and per-frame paths must round alike: no fused multiply-adds, even
    # where the target has them.
    set_property(SOURCE engine/playback/VoiceMixer.cpp engine/playback/InterpolatedMix.cpp APPEND PROPERTY COMPILE_OPTIONS
        -ffp-contract=off)
endif()

target_include_directories(QNVorrel PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

# The framework's settings both plug-ins share.
set(QN_JUCE_SETTINGS
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        # MP3 comes from libmpg123 (engine/decode/Mp3Format), not from JUCE's own decoder.
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_compile_definitions(QNVorrel
    PUBLIC
        # Debian's JUCE replaces the configured LV2 URI with the product name,
        # which hosts then resolve against the bundle path.
        JucePlugin_LV2URI="${QN_LV2_URI}"
        ${QN_JUCE_SETTINGS})

# The logo, compiled in as BinaryData::logo_png.
juce_add_binary_data(QNVorrelResources SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/resources/logo.png")
set_target_properties(QNVorrelResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(QNVorrel
    PRIVATE
        QNVorrelResources
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
        PkgConfig::QN_CODECS
        PkgConfig::QN_MPG123
        ${QN_PLATFORM_CODECS}
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Tests and benchmarks link the shared-code library and see what its sources see.
add_library(qn_plugin_code INTERFACE)
target_link_libraries(qn_plugin_code INTERFACE QNVorrel QNVorrelResources PkgConfig::QN_CODECS PkgConfig::QN_MPG123
    ${QN_PLATFORM_CODECS})
target_include_directories(qn_plugin_code INTERFACE
    $<TARGET_PROPERTY:QNVorrel,INCLUDE_DIRECTORIES>)
target_compile_definitions(qn_plugin_code INTERFACE
    $<TARGET_PROPERTY:QNVorrel,COMPILE_DEFINITIONS>)
