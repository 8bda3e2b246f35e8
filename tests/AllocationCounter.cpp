#include "AllocationCounter.h"

#include <cstddef>

// Every allocation reaches malloc: operator new, and the framework's heap
// blocks directly. Under a sanitizer its own allocator calls a hook; otherwise
// malloc and its kin are replaced here by glibc's own, counted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELK_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELK_SANITIZED_ALLOCATOR 1
#endif

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long releases = 0;

void noteAllocation()
{
    if (counting)
        ++allocations;
}

void noteFree(const volatile void* p)
{
    if (counting && p != nullptr)
        ++releases;
}
} // namespace

#if defined(VELK_SANITIZED_ALLOCATOR)
#include <sanitizer/allocator_interface.h>

namespace
{
void mallocHook(const volatile void*, size_t)
{
    noteAllocation();
}
void freeHook(const volatile void* p)
{
    noteFree(p);
}
const int installed = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
} // namespace
#else
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void free(void* p)
    {
        noteFree(p);
        __libc_free(p);
    }
}
#endif

namespace AllocationCounter
{
Scope::Scope()
{
    allocations = 0;
    releases = 0;
    counting = true;
}

Scope::~Scope()
{
    counting = false;
}

long Scope::count() const
{
    return allocations;
}

long Scope::frees() const
{
    return releases;
}
} // namespace AllocationCounter
