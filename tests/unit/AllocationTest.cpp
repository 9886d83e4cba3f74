// Counts every heap allocation and release made on the test's thread while processBlock runs. The global
// operators new and delete are replaced for the whole test program; on glibc the C allocation functions
// are too, because JUCE's own buffers allocate with malloc directly. Outside processBlock they only pass
// the calls on.

#include "SignalTestHelpers.h"

#include <gtest/gtest.h>

#include "Parameters.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports a sanitizer through __has_feature, GCC through the __SANITIZE_ macros tested
// below. A compiler that answers both tests defines the macro twice with the same body, which the
// preprocessor accepts.
#define MOONSIFT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MOONSIFT_SANITIZED 1
#endif

// A sanitizer brings its own allocator, which must keep the C functions.
#if defined(__GLIBC__) && !defined(MOONSIFT_SANITIZED)
#define MOONSIFT_COUNT_MALLOC 1
// glibc's allocator under its internal names. Calling these from the replacements below avoids
// recursion into the replaced malloc, and it keeps one operator new from being counted a second
// time as a malloc.
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void __libc_free(void* pointer);
}
#else
#define MOONSIFT_COUNT_MALLOC 0
#endif

namespace
{
// Both are per thread, so heap calls of other threads leave the result alone. They start from
// constants, so malloc can read them before any start-up code has run.
thread_local bool counting = false;
thread_local long heapCalls = 0;

// Runs inside malloc itself, so it must not allocate; it touches nothing but the two thread-local
// values.
void note()
{
    if (counting)
        ++heapCalls;
}

// A request for 0 bytes becomes 1, because malloc(0) may return null and countedNew would take
// that for exhausted memory.
void* rawAllocate(std::size_t size)
{
#if MOONSIFT_COUNT_MALLOC
    return __libc_malloc(size == 0 ? 1 : size);
#else
    return std::malloc(size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned(std::size_t size, std::size_t alignment)
{
#if MOONSIFT_COUNT_MALLOC
    return __libc_memalign(alignment, size == 0 ? 1 : size);
#else
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes aligned to 16 become (20 + 15) / 16 * 16 = 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void rawFree(void* pointer)
{
#if MOONSIFT_COUNT_MALLOC
    __libc_free(pointer);
#else
    std::free(pointer);
#endif
}

// Counts before trying, so a failed allocation counts as well.
void* countedNew(std::size_t size)
{
    note();
    if (auto* pointer = rawAllocate(size))
        return pointer;
    throw std::bad_alloc();
}

void* countedNewAligned(std::size_t size, std::align_val_t alignment)
{
    note();
    if (auto* pointer = rawAllocateAligned(size, (std::size_t)alignment))
        return pointer;
    throw std::bad_alloc();
}

// Deleting null releases nothing and is not counted. Plain and aligned blocks both end here, as
// the C allocator frees either kind through the same function.
void countedDelete(void* pointer)
{
    if (pointer != nullptr)
        note();
    rawFree(pointer);
}
} // namespace

void* operator new(std::size_t size)
{
    return countedNew(size);
}
void* operator new[](std::size_t size)
{
    return countedNew(size);
}
// The nothrow forms skip countedNew because they must hand a null back to the caller instead of
// throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return rawAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return rawAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return countedNewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return countedNewAligned(size, alignment);
}
void operator delete(void* pointer) noexcept
{
    countedDelete(pointer);
}
void operator delete[](void* pointer) noexcept
{
    countedDelete(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    countedDelete(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    countedDelete(pointer);
}
#if defined(__cpp_sized_deallocation)
// The size and alignment arguments go unused in these overloads: the allocator finds the block
// from its pointer alone.
void operator delete(void* pointer, std::size_t) noexcept
{
    countedDelete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    countedDelete(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete(pointer);
}
#endif

#if MOONSIFT_COUNT_MALLOC
// Definitions in the program take precedence over those of the shared C library, so library code
// that calls malloc lands here too. A realloc counts as one call, even when the block grows in
// place.
extern "C"
{
    void* malloc(size_t size) noexcept
    {
        note();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size) noexcept
    {
        note();
        return __libc_calloc(count, size);
    }
    void* realloc(void* pointer, size_t size) noexcept
    {
        note();
        return __libc_realloc(pointer, size);
    }
    void free(void* pointer) noexcept
    {
        if (pointer != nullptr)
            note();
        __libc_free(pointer);
    }
}
#endif

namespace
{
using namespace signaltest;

// Heap calls made by processBlock over the given blocks of audio.
long heapCallsWhileProcessing(MoonsiftAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                              int blockSize)
{
    juce::MidiBuffer midi;
    long calls = 0;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block takes what is left: 12305 samples in blocks of 512 give 24 full blocks
        // and one of 17.
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        // The view refers to the samples of audio instead of copying them. It is built before
        // counting starts, so its own set-up can't be charged to processBlock.
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        heapCalls = 0;
        // Counting covers the call to processBlock alone. The counter restarts for each block and
        // is added to the sum after counting has stopped.
        counting = true;
        processor.processBlock(view, midi);
        counting = false;
        calls += heapCalls;
    }
    return calls;
}

// Proves that the counter works, without which the zero expected by the next test would mean
// nothing. The four calls are the vector object, its array of 100 ints, and the release of each.
TEST(Allocation, CountingSeesAnAllocation)
{
    heapCalls = 0;
    counting = true;
    auto* vector = new std::vector<int>(100);
    delete vector;
    counting = false;
    EXPECT_GE(heapCalls, 4);
}

TEST(Allocation, ProcessBlockNeverTouchesTheHeap)
{
    const struct
    {
        const char* name;
        int channels;
        int blockSize;
        float pitchLeft;
        float pitchRight;
        bool bypassed;
    } cases[] = {
        {"stereo, prepared size", 2, 512, 7.0f, 7.0f, false},
        {"stereo, octaves apart", 2, 512, 12.0f, -12.0f, false},
        {"stereo, single samples", 2, 1, -11.0f, 3.0f, false},
        {"stereo, eight times the prepared size", 2, 4096, 0.0f, -12.0f, false},
        {"mono, prepared size", 1, 512, -12.0f, 12.0f, false},
        {"mono, longer than the mono scratch", 1, 3000, 5.0f, 5.0f, false},
        {"stereo, bypassed", 2, 512, 7.0f, 7.0f, true},
    };

    for (const auto& c : cases)
    {
        auto processor =
            makeProcessor(48000.0, c.channels,
                          {{ParameterIds::pitchLeft, c.pitchLeft}, {ParameterIds::pitchRight, c.pitchRight}});
        processor->editorConnection().setBypassed(c.bypassed);
        // 3 * 4096 + 17 = 12305 samples, so every block size above 1 in the table ends on a
        // shorter block: 512 gives 25 blocks, 3000 gives 5 and 4096 gives 4. The processor and the
        // noise are made before anything is counted.
        auto audio = noise(c.channels, 3 * 4096 + 17, 0.5f);
        EXPECT_EQ(heapCallsWhileProcessing(*processor, audio, c.blockSize), 0)
            << c.name << ": heap calls over " << (audio.getNumSamples() + c.blockSize - 1) / c.blockSize
            << " blocks";
    }
}
} // namespace
