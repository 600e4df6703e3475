// The process's standard streams at start.
#pragma once

namespace veskar::platform {

// Puts the host's null device on each standard stream (input, output, error) that is closed,
// so that nothing the program opens later lands there: a closed standard input then reads as an
// empty redirected one, a closed standard output or error as one that discards. Called first
// thing, before anything opens a file. Where the null device cannot be opened the stream stays
// closed. Defined by each host's part.
void claim_standard_descriptors() noexcept;

}  // namespace veskar::platform
