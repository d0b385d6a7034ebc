# QN Vorrel Link, the microphone-side plug-in: an effect, audio in = out, no MIDI; its formats'
# wrappers around Link's library (cmake/Libraries.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Bundle.cmake)

set(QN_LINK_LV2_URI "https://quenlith.invalid/plugins/qn-vorrel-link")

set(QN_LINK_FORMATS VST3)
if(APPLE)
    list(APPEND QN_LINK_FORMATS AU)
endif()
if(NOT WIN32)
    list(APPEND QN_LINK_FORMATS LV2)
endif()

juce_add_plugin(QNVorrelLink
    PRODUCT_NAME "QN Vorrel Link"
    COMPANY_NAME "Quenlith"
    COMPANY_WEBSITE "https://quenlith.invalid"
    COMPANY_EMAIL "mailto:support@quenlith.invalid"
    BUNDLE_ID "invalid.quenlith.qnvorrellink"
    DESCRIPTION "Hears QN Vorrel's measurement clicks on the microphone and ducks it while pads sound"
    PLUGIN_MANUFACTURER_CODE Qnlt
    PLUGIN_CODE QnVl
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX QN_VorrelLinkAU
    VST3_CATEGORIES Fx Analyzer
    LV2URI "${QN_LINK_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${QN_LINK_FORMATS})
if(TARGET QNVorrelLink_LV2)
    qn_correct_lv2_bundle(QNVorrelLink)
endif()

target_sources(QNVorrelLink PRIVATE plugin/link/Entry.cpp)
qn_strict_warnings(plugin/link/Entry.cpp)
target_link_libraries(QNVorrelLink PRIVATE qn_link)
target_compile_definitions(QNVorrelLink
    PUBLIC
        # As for the player: Debian's JUCE would put the product name in place of the URI.
        JucePlugin_LV2URI="${QN_LINK_LV2_URI}")
