#pragma once

namespace vestamor {

// Lowers the calling thread's claim on the processor and the disk, for long work beside the
// window (an export, a print): on a busy machine the window's thread then gets them first
// whenever it wants them, and goes on painting and taking keys. Qt's LowPriority changes nothing
// for an ordinary thread on Linux, which keeps a niceness and an I/O priority per thread
// instead; elsewhere nothing changes. Not for work that holds a lock of the ledger a save waits
// for (the day's copy): starved of the processor, it would hold the save up the longer.
void YieldToTheWindow();

}  // namespace vestamor
