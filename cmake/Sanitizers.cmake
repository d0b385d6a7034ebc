# A sanitizer applies to every target, JUCE's own code included, so that it sees both
# sides of every call.
if(QN_SANITIZER STREQUAL "address")
    # JUCE's FLAC reader shifts negative samples left, which C++20 and GCC define; the check
    # would stop every FLAC test inside JUCE's code.
    set(QN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
elseif(QN_SANITIZER STREQUAL "thread")
    set(QN_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(QN_SANITIZER STREQUAL "realtime")
    # clang only: checks at run time that functions marked [[clang::nonblocking]] never
    # allocate, free, lock or make blocking calls. Newer clang rejects a constructor template
    # in JUCE 7.0.5's AudioPluginInstance unless template bodies are parsed when used.
    set(QN_SANITIZER_FLAGS -fsanitize=realtime -fno-omit-frame-pointer -fdelayed-template-parsing)
elseif(QN_SANITIZER STREQUAL "fuzzer")
    # clang only: coverage for libFuzzer everywhere, with AddressSanitizer; the fuzz
    # targets add the fuzzer's own main.
    set(QN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=shift-base
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(NOT QN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "QN_SANITIZER must be address, thread or realtime, not ${QN_SANITIZER}")
endif()

if(QN_SANITIZER_FLAGS)
    add_compile_options(${QN_SANITIZER_FLAGS})
    add_link_options(${QN_SANITIZER_FLAGS})
    add_compile_definitions(QN_SANITIZED=1)
endif()
