// Linked into our own executables, never into the library: mimalloc replaces the C
// library's malloc for the whole process (it is linked as a shared library ahead of
// libc), and is told to back its heap with large (2 MiB) pages from the start.
//
// A report of a full-chip profile is millions of small blocks, half a gigabyte in
// all: with glibc's malloc a third of the read goes to the allocator and another
// third to faulting in fresh 4 KiB pages. mimalloc's size classes waste less per
// block, and large pages turn about 120,000 page faults into a few hundred.
// MIMALLOC_LARGE_OS_PAGES=0 in the environment still switches the pages off.
#include <mimalloc.h>

namespace {

const bool large_pages_by_default = [] {
    mi_option_set_enabled_default(mi_option_large_os_pages, true);
    return true;
}();

}  // namespace
