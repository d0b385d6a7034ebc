# The built Windows VST3s in JUCE's Windows host, under Wine: what the host sees, a restored
# session played through both outputs, Link passing audio; the windows and LV2 are Linux's.
set(QN_HOST_TEST_SOURCES HostTests.cpp LinkHostTests.cpp PluginFormats.cpp HostTestMain.cpp ../PrivateFolder.cpp ../FrequencyContent.cpp)
target_sources(qn_host_tests PRIVATE ${QN_HOST_TEST_SOURCES})
qn_strict_warnings(${QN_HOST_TEST_SOURCES})

# JUCE's Windows host loads the module inside the bundle, not the bundle's folder.
get_target_property(QN_VST3_BUNDLE QNVorrel_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(QN_LINK_VST3_BUNDLE QNVorrelLink_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(QN_VST3_MODULE "${QN_VST3_BUNDLE}/Contents/x86_64-win/QN Vorrel.vst3")
set(QN_LINK_VST3_MODULE "${QN_LINK_VST3_BUNDLE}/Contents/x86_64-win/QN Vorrel Link.vst3")

target_compile_definitions(qn_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    QN_VST3_BUNDLE="${QN_VST3_MODULE}"
    QN_LV2_BUNDLE=""
    QN_LV2_URI=""
    QN_LINK_VST3_BUNDLE="${QN_LINK_VST3_MODULE}"
    QN_LINK_LV2_BUNDLE=""
    QN_LINK_LV2_URI="")
# The framework's images draw with the static libpng and libjpeg of the Windows build.
target_link_libraries(qn_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    PkgConfig::QN_WINDOWS_IMAGES
    ZLIB::ZLIB
    GTest::gtest)
add_dependencies(qn_host_tests QNVorrel_VST3 QNVorrelLink_VST3)
qn_add_gtests(qn_host_tests "-HostEditor.*" host 600)

# MEASURE with the player and Link in two processes, each in a host of its own.
juce_add_console_app(qn_room_host PRODUCT_NAME "QN Vorrel room host")
target_sources(qn_room_host PRIVATE windows/RoomHost.cpp)
qn_strict_warnings(windows/RoomHost.cpp)
target_compile_definitions(qn_room_host PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=0 JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(qn_room_host PRIVATE juce::juce_audio_processors juce::juce_recommended_config_flags
    PkgConfig::QN_WINDOWS_IMAGES ZLIB::ZLIB)
add_dependencies(qn_room_host QNVorrel_VST3 QNVorrelLink_VST3)
add_test(NAME two_process_measure
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/check_two_process_measure.sh" "$<TARGET_FILE:qn_room_host>"
        "${QN_VST3_MODULE}" "${QN_LINK_VST3_MODULE}")
set_tests_properties(two_process_measure PROPERTIES LABELS host TIMEOUT 300)
