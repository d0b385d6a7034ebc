# Strict warnings for our own sources only; JUCE's module sources keep their own settings.
set(QN_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2
    # JUCE's headers are not ours to fix: include them as system headers.
    -isystem ${JUCE_MODULES_DIR})

function(qn_strict_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QN_WARNING_FLAGS}")
endfunction()
