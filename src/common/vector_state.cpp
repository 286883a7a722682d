#include "common/vector_state.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace {

// Compiled for AVX alone; called only where the processor and the system support it.
__attribute__((target("avx"))) void zero_upper()
{
    _mm256_zeroupper();
}

} // namespace

void clear_vector_upper_state()
{
    // True only when the system saves the wide registers too, so the instruction exists.
    static const bool has_avx = __builtin_cpu_supports("avx");
    if (has_avx)
        zero_upper();
}

#else

void clear_vector_upper_state()
{
}

#endif
