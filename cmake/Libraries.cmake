# Our code as static libraries, each compiled once and linked by the plug-ins, the app, the
# tests and the benchmarks:
#   qn_juce    the JUCE modules, with the settings both plug-ins share
#   qn_engine  engine/: the audio side and the protocol the processes share; no window
#   qn_look    the look both windows share
#   qn_player  the player's adapter (plugin/player, the app's processor) and its window
#   qn_link    Link's adapter (plugin/link) and its window
# A static library hands a binary only the objects it uses, so the player's plug-in carries
# none of Link's adapter or window, and Link none of the player's.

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

# Compiled once: a target that linked the modules' own targets would compile them again.
# What the modules' targets ask of their users (include paths, the modules' definitions)
# goes on to whatever links this one.
add_library(qn_juce STATIC)
target_link_libraries(qn_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_osc
        PkgConfig::QN_CODECS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(qn_juce
    PUBLIC
        ${QN_JUCE_SETTINGS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    INTERFACE
        $<TARGET_PROPERTY:qn_juce,COMPILE_DEFINITIONS>)
target_include_directories(qn_juce INTERFACE $<TARGET_PROPERTY:qn_juce,INCLUDE_DIRECTORIES>)
# Everything that goes into a plug-in keeps its symbols to itself, as the framework's wrappers
# do: a host built with JUCE of its own must never bind to this copy, nor this copy to the host's.
set(QN_LIBRARY_PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
set_target_properties(qn_juce PROPERTIES ${QN_LIBRARY_PROPERTIES})
target_link_libraries(qn_juce INTERFACE PkgConfig::QN_CODECS)
# Debian's JUCE draws images with the system's libpng and libjpeg, which the framework links
# only to the targets it makes itself.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(qn_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(WIN32)
    # On Windows they, and zlib, are the static builds of scripts/windows/deps; FLAC's headers
    # would otherwise ask for its DLL.
    pkg_check_modules(QN_WINDOWS_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    target_link_libraries(qn_juce PUBLIC PkgConfig::QN_WINDOWS_IMAGES ZLIB::ZLIB)
    target_compile_definitions(qn_juce PUBLIC FLAC__NO_DLL)
endif()

function(qn_add_library target)
    add_library(${target} STATIC ${ARGN})
    qn_strict_warnings(${ARGN})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES ${QN_LIBRARY_PROPERTIES})
endfunction()

set(QN_ENGINE_SOURCES
    engine/Parameters.cpp
    engine/decode/AudioFormats.cpp
    engine/decode/ChannelFold.cpp
    engine/decode/ChunkReader.cpp
    engine/decode/FileReading.cpp
    engine/decode/HugePages.cpp
    engine/decode/Mp3Format.cpp
    engine/decode/RateConversion.cpp
    engine/decode/SampleDecoder.cpp
    engine/ducker/Ducker.cpp
    engine/listener/ClickDetector.cpp
    engine/listener/CyclePairing.cpp
    engine/listener/DetectionTable.cpp
    engine/listener/Listener.cpp
    engine/loading/DecodePool.cpp
    engine/loading/PadLoader.cpp
    engine/loading/RateFollower.cpp
    engine/loading/SampleLoad.cpp
    engine/loudness/Gating.cpp
    engine/loudness/KWeighting.cpp
    engine/loudness/LoudnessMeter.cpp
    engine/loudness/TruePeak.cpp
    engine/measure/ClickMeasurement.cpp
    engine/measure/MeasureEvaluation.cpp
    engine/pads/Outline.cpp
    engine/pads/PadBank.cpp
    engine/pads/Pages.cpp
    engine/pads/SampleReleasePool.cpp
    engine/playback/CommandQueue.cpp
    engine/playback/DelayedOutputs.cpp
    engine/playback/InterpolatedMix.cpp
    engine/playback/PadNotes.cpp
    engine/control/MidiBindings.cpp
    engine/control/PadLights.cpp
    engine/control/OscPacket.cpp
    engine/control/OscCommands.cpp
    engine/control/OscServer.cpp
    engine/playback/VoiceMixer.cpp
    engine/remote/JsonText.cpp
    engine/remote/QrCode.cpp
    engine/remote/RemoteRoute.cpp
    engine/remote/RemoteServer.cpp
    engine/remote/RemoteToken.cpp
    engine/relink/BackgroundTask.cpp
    engine/relink/CollectSet.cpp
    engine/relink/Fingerprint.cpp
    engine/relink/FolderMoves.cpp
    engine/relink/FolderSearch.cpp
    engine/relink/MissingFiles.cpp
    engine/playback/VoiceRequests.cpp
    engine/show/Show.cpp
    engine/show/ShowCommands.cpp
    engine/show/ShowPresets.cpp
    engine/show/ShowRelink.cpp
    engine/show/ShowState.cpp
    engine/shared/BlockClock.cpp
    engine/shared/ClickWave.cpp
    engine/shared/Clocks.cpp
    engine/shared/Cycles.cpp
    engine/shared/HostCycleKey.cpp
    engine/shared/SharedAccess.cpp
    engine/shared/SharedFiles.cpp
    engine/state/AtomicFile.cpp
    engine/state/LeadingInt.cpp
    engine/state/CueFields.cpp
    engine/state/LoudnessFields.cpp
    engine/state/PathNames.cpp
    engine/state/PlainFile.cpp
    engine/state/PresetFile.cpp
    engine/state/PropertiesSave.cpp
    engine/state/PresetLibrary.cpp
    engine/state/SessionBlob.cpp
    engine/state/SettingsFolder.cpp
    engine/state/XmlText.cpp
    engine/stream/DiskStreamer.cpp
    engine/stream/FileStream.cpp
    engine/stream/StreamLoudness.cpp
    engine/stream/StreamSlot.cpp
    engine/stream/StreamSource.cpp
    engine/stream/StreamWatch.cpp
    engine/trigger/TriggerSlot.cpp)
# On Linux FFmpeg's libraries take the platform decoder's place (AAC, ALAC, Opus, ...).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND QN_ENGINE_SOURCES engine/decode/FfmpegFormat.cpp)
    set(QN_PLATFORM_CODECS PkgConfig::QN_FFMPEG)
endif()
# What the operating system does its own way, one file per concern and platform.
if(WIN32)
    # Media Foundation takes the platform decoder's place (AAC, ALAC, WMA, ...).
    list(APPEND QN_ENGINE_SOURCES engine/decode/MediaFoundationFormat.cpp engine/platform/windows/SharedMapping.cpp
        engine/platform/windows/NewFile.cpp engine/platform/windows/SystemRandom.cpp
        engine/platform/windows/QrLibrary.cpp engine/platform/windows/FolderReader.cpp)
    # libqrencode linked in; Asio's sockets.
    pkg_check_modules(QN_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
    list(APPEND QN_PLATFORM_CODECS PkgConfig::QN_QRENCODE ws2_32 mswsock bcrypt mfplat mfreadwrite mfuuid ole32 shlwapi)
else()
    list(APPEND QN_ENGINE_SOURCES engine/platform/posix/SharedMapping.cpp
        engine/platform/posix/NewFile.cpp engine/platform/posix/SystemRandom.cpp
        engine/platform/posix/QrLibrary.cpp engine/platform/posix/FolderReader.cpp)
endif()
qn_add_library(qn_engine ${QN_ENGINE_SOURCES})
# Asio's and Beast's templates default their enable_if parameters to 0, in our instantiations.
set_property(SOURCE engine/remote/RemoteServer.cpp APPEND PROPERTY COMPILE_OPTIONS -Wno-zero-as-null-pointer-constant)
target_link_libraries(qn_engine PUBLIC qn_juce PkgConfig::QN_CODECS PkgConfig::QN_MPG123 PkgConfig::QN_SOXR
    ${QN_PLATFORM_CODECS} ${CMAKE_DL_LIBS})
if(NOT MSVC)
    # The mixer's vector and per-frame paths must round alike: no fused multiply-adds, even
    # where the target has them.
    set_property(SOURCE engine/playback/VoiceMixer.cpp engine/playback/InterpolatedMix.cpp APPEND PROPERTY COMPILE_OPTIONS
        -ffp-contract=off)
endif()

if(WIN32)
    set(QN_LOOK_PLATFORM editor/platform/windows/WineRepaints.cpp)
else()
    set(QN_LOOK_PLATFORM editor/platform/elsewhere/WineRepaints.cpp)
endif()
qn_add_library(qn_look editor/Look.cpp editor/ScaledEditor.cpp editor/TimeLabel.cpp editor/WindowTick.cpp
    ${QN_LOOK_PLATFORM})
target_link_libraries(qn_look PUBLIC qn_juce)

# The logo and the remote page, compiled in as BinaryData::logo_png and BinaryData::index_html.
juce_add_binary_data(QNVorrelResources SOURCES "${CMAKE_SOURCE_DIR}/resources/logo.png"
    "${CMAKE_SOURCE_DIR}/engine/remote/page/index.html")
# The framework makes the data again when the list of files changes, not when a file does.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_QNVorrelResources/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS "${CMAKE_SOURCE_DIR}/resources/logo.png" "${CMAKE_SOURCE_DIR}/engine/remote/page/index.html")
set_target_properties(QNVorrelResources PROPERTIES ${QN_LIBRARY_PROPERTIES})

qn_add_library(qn_player
    plugin/player/PadsProcessor.cpp
    plugin/player/PadsProcessorState.cpp
    plugin/player/HostPadSettings.cpp
    plugin/player/PlayerOsc.cpp
    plugin/player/PlayerRemote.cpp
    plugin/player/CreateEditor.cpp
    plugin/standalone/AppProcessor.cpp
    editor/PadsEditor.cpp
    editor/KeyFocus.cpp
    editor/LiveControls.cpp
    editor/Dialogs.cpp
    editor/PresetBar.cpp
    editor/EditorLayout.cpp
    editor/EditorTimer.cpp
    editor/PadGrid.cpp
    editor/PadGridPainting.cpp
    editor/PageTabs.cpp
    editor/CueEditor.cpp
    editor/TrimView.cpp
    editor/ShowLock.cpp
    editor/OutputStrip.cpp
    editor/PadPanel.cpp
    editor/LoudnessText.cpp
    editor/LoudnessTarget.cpp
    editor/PadKeys.cpp
    editor/ShowInputs.cpp
    editor/ShowRemote.cpp
    editor/RemoteLink.cpp
    editor/ShowFiles.cpp)
target_link_libraries(qn_player PUBLIC qn_engine qn_look QNVorrelResources)

qn_add_library(qn_link
    plugin/link/LinkProcessor.cpp
    plugin/link/CreateEditor.cpp
    editor/LinkEditor.cpp
    editor/LinkViews.cpp
    editor/LinkStatus.cpp)
target_link_libraries(qn_link PUBLIC qn_engine qn_look)
