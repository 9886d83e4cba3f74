#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

namespace
{
// Plain thread-local storage of the executable itself: reading it never allocates.
thread_local std::int64_t allocations = 0;
} // namespace

std::int64_t allocationsOnThisThread() noexcept
{
    return allocations;
}

// glibc's allocator under its own names, for the definitions below to hand over to.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept
{
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    ++allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) noexcept
{
    ++allocations;
    return __libc_realloc(pointer, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    ++allocations;
    return __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    ++allocations;
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    ++allocations;
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* memory = __libc_memalign(alignment, size);
    if (memory == nullptr && size != 0)
        return ENOMEM;
    *result = memory;
    return 0;
}
