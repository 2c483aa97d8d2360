/*
 * Wraps pthreads for starting, joining and naming threads and for mutexes, and counts the heap
 * bytes handed out by __qx_malloc. Each block stores its size in kHead bytes in front of the
 * returned pointer, so __qx_free can subtract it. g_in_use and g_peak are atomics shared by all
 * threads. Blocks from __qx_malloc must be released with __qx_free, never plain free.
 */
#include "platform/task.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<size_t> g_in_use{0};
std::atomic<size_t> g_peak{0};

// Keeps the size in front of the block, aligned for any type.
constexpr size_t kHead = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// A failed compare-exchange reloads peak. The loop ends once the stored peak is at least now, so a
// concurrent thread's larger value is never lowered.
void count_up(size_t size)
{
    size_t now = g_in_use.fetch_add(size) + size;
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

int qx_task_create_join(qx_task_t *task, qx_task_entry entry, void *arg)
{
    if (!task || !entry)
        return -1;
    pthread_t t;
    if (pthread_create(&t, nullptr, entry, arg) != 0)
        return -1;
    *task = t;
    return 0;
}

int qx_task_join(qx_task_t task) { return pthread_join(task, nullptr) == 0 ? 0 : -1; }

int qx_task_set_name(const char *name)
{
    if (!name)
        return -1;
    // The system limit is 15 characters plus the terminator, so a longer name is cut rather than
    // refused.
    char cut[16];
    strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    return pthread_setname_np(pthread_self(), cut) == 0 ? 0 : -1;
}

int qx_mutex_init(qx_mutex_t *mutex) { return mutex && pthread_mutex_init(mutex, nullptr) == 0 ? 0 : -1; }

int qx_mutex_lock(qx_mutex_t *mutex) { return mutex && pthread_mutex_lock(mutex) == 0 ? 0 : -1; }

int qx_mutex_unlock(qx_mutex_t *mutex) { return mutex && pthread_mutex_unlock(mutex) == 0 ? 0 : -1; }

int qx_mutex_uninit(qx_mutex_t *mutex) { return mutex && pthread_mutex_destroy(mutex) == 0 ? 0 : -1; }

void *__qx_malloc(size_t size, const char *, int)
{
    // Keeps kHead + size from wrapping. Size 0 gives null, not a block.
    if (size == 0 || size > SIZE_MAX - kHead)
        return nullptr;
    auto *block = static_cast<unsigned char *>(malloc(kHead + size));
    if (!block)
        return nullptr;
    memcpy(block, &size, sizeof size);
    count_up(size);
    return block + kHead;
}

void *__qx_calloc(size_t count, size_t size, const char *file, int line)
{
    // Catches count * size overflow before multiplying. For example, count 2 with size
    // SIZE_MAX/2+1 returns null.
    if (count != 0 && size > SIZE_MAX / count)
        return nullptr;
    void *p = __qx_malloc(count * size, file, line);
    if (p)
        memset(p, 0, count * size);
    return p;
}

void __qx_free(void *pointer, const char *, int)
{
    if (!pointer)
        return;
    unsigned char *block = static_cast<unsigned char *>(pointer) - kHead;
    size_t size;
    memcpy(&size, block, sizeof size);
    g_in_use.fetch_sub(size);
    free(block);
}

size_t qx_mem_in_use() { return g_in_use.load(); }

size_t qx_mem_peak() { return g_peak.load(); }

// The peak restarts from the bytes still held, not from zero.
void qx_mem_reset_peak() { g_peak.store(g_in_use.load()); }
