#pragma once

namespace ipu_profile::bench {

// The baseline of every ratio: the profile file at `path` read whole with read() into
// fresh memory from the system, as a plain program reads a file, then every field of
// the message visited in place through Cap'n Proto's readers (each text's reader is
// taken; its bytes are neither read nor copied). The memory is an anonymous mapping,
// which is what any heap hands out for a block this size, on the system's pages
// (4 KiB where transparent huge pages come only when asked for, as on our machines),
// or on 2 MiB pages when `large_pages` asks for them. Prints a sum of the fields and
// returns 0; returns 1 with the system's reason on standard error when the file
// cannot be read. The memory is never freed: the process ends after using it.
int bare_read(const char* path, bool large_pages);

}  // namespace ipu_profile::bench
