# JUCE's LV2 wrapper names audio ports "Audio Out 1..." and describes switches and choices
# in a form LV2 allows on ports only; lv2/correct_lv2_bundle.py corrects the bundle's Turtle.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QN_LV2_CORRECTION "${CMAKE_CURRENT_LIST_DIR}/lv2/correct_lv2_bundle.py")
set(QN_LV2_CORRECTION_SOURCES "${QN_LV2_CORRECTION}" "${CMAKE_CURRENT_LIST_DIR}/lv2/turtle_document.py")

# Call after juce_add_plugin(<target>): post-build steps run in the order they were added, so
# this one runs on the Turtle that JUCE's own step has just written.
function(qn_correct_lv2_bundle target)
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND Python3::Interpreter "${QN_LV2_CORRECTION}" "$<TARGET_FILE_DIR:${target}_LV2>"
        VERBATIM)
    # A changed correction relinks the bundle, so that both steps run again.
    set_property(TARGET ${target}_LV2 APPEND PROPERTY LINK_DEPENDS ${QN_LV2_CORRECTION_SOURCES})
endfunction()
