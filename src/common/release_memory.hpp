#pragma once
// Hands the allocator's free memory back to the system. A capture frees tens of megabytes at
// once, spread over the arenas of the threads that encoded it, which the allocator keeps unless
// asked.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vistrel {

inline void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vistrel
