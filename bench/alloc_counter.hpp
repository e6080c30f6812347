// Heap allocations (operator new) made so far by the calling thread.
#pragma once

namespace qwel::bench {
unsigned long long allocationsOnThisThread();
}
