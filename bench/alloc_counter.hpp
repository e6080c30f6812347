// Heap allocations made so far by the calling thread: every malloc, calloc,
// realloc and aligned allocation, whoever asks (the game, the C++ library,
// SDL, the GL driver), since C++'s new goes through malloc too.
#pragma once

namespace qwel::bench {
unsigned long long allocationsOnThisThread();
}
