// A hint to the processor to bring a cache line in before it is read or
// written: the report, the page and the week in depth walk records in an
// order of their own and ask for those some rows ahead.
#pragma once

namespace edge {

// Inlined without fail: GCC finds that a function of nothing but a
// prefetch changes nothing, and drops its calls.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]] inline void prefetch(const void* address) { __builtin_prefetch(address); }
[[gnu::always_inline]] inline void prefetch_for_write(const void* address) {
  __builtin_prefetch(address, 1);
}
#else
inline void prefetch(const void*) {}
inline void prefetch_for_write(const void*) {}
#endif

}  // namespace edge
