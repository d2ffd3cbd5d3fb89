/*
 * Probes for room by mapping the bytes and unmapping them at once, untouched.
 */
#include "headroom.h"

#include <sys/mman.h>

namespace output {

bool addressSpaceFree(std::size_t bytes)
{
    // mmap refuses a length of 0, so zero bytes gives false.
    void *const room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    ::munmap(room, bytes);
    return true;
}

} // namespace output
