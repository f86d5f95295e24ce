#pragma once

#include <unistd.h>

namespace tevrin::test {

// Ends the whole test program (SIGALRM) if the guarded code blocks for
// `seconds`: a call that hangs in open() or read() cannot be interrupted any
// other way, and a clear crash beats waiting for ctest's time-out.
class BlockGuard {
public:
    explicit BlockGuard(unsigned seconds = 10) { alarm(seconds); }
    ~BlockGuard() { alarm(0); }
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;
};

} // namespace tevrin::test
