#pragma once

namespace dorirav {

// Lets the process keep the memory it frees for its next allocations instead
// of handing it back to the system at once. Compiling or running a large
// model allocates and frees tens of megabytes at a time; memory fetched
// afresh from the system costs a page fault for every page touched, which
// made up a sixth of the time of compiling a large model again. Programs call
// this first thing in main.
void KeepFreedMemoryForReuse();

}  // namespace dorirav
