#pragma once

// Marks a function of the audio thread. With clang's realtime sanitizer, a call from it that
// allocates, frees, locks or blocks stops the program at run time.
#if defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define QN_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif
#ifndef QN_NONBLOCKING
 #define QN_NONBLOCKING
#endif

#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #include <sanitizer/rtsan_interface.h>
  #define QN_REALTIME_EXCEPTION __rtsan::ScopedDisabler qnRealtimeException
 #endif
#endif
#ifndef QN_REALTIME_EXCEPTION
 // Names the one place where the audio thread may allocate; nothing to do without the sanitizer.
 #define QN_REALTIME_EXCEPTION static_cast<void> (0)
#endif
