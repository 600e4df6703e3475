// The process's standard descriptors at start.
#pragma once

namespace veskar::platform {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing the program
// opens later lands there: a closed standard input then reads as an empty redirected one, a
// closed standard output or error as one that discards. Called first thing, before anything
// opens a descriptor. Where /dev/null cannot be opened the descriptor stays closed.
void claim_standard_descriptors() noexcept;

}  // namespace veskar::platform
