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

#include <atomic>

namespace qn
{
// Takes a request flag or counter that another thread sets and that is clear in almost every
// block: a plain load first keeps the locked exchange off the common path. A request set
// between the load and the next block is taken then, as it would be after an exchange.
template <typename T>
T takeRequest (std::atomic<T>& request) noexcept QN_NONBLOCKING
{
    return request.load (std::memory_order_relaxed) != T {} ? request.exchange (T {}) : T {};
}

// Publishes a value that the window only displays: no ordering with anything else is needed,
// and a plain store costs a fraction of a sequentially consistent one.
template <typename T>
void report (std::atomic<T>& to, T value) noexcept QN_NONBLOCKING
{
    to.store (value, std::memory_order_relaxed);
}
} // namespace qn
