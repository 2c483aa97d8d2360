#pragma once
// Threads, locks and counted allocations of the platform, as the handlers
// that run work beside their request (the remote backup writer) use them.

#include <pthread.h>

#include <cstddef>

typedef pthread_t qx_task_t;
typedef void *(*qx_task_entry)(void *arg);

// Starts entry(arg) on a joinable thread: 0, or -1 (task untouched).
int qx_task_create_join(qx_task_t *task, qx_task_entry entry, void *arg);
// Waits for the task to end: 0 or -1.
int qx_task_join(qx_task_t task);
// Names the calling thread (cut to 15 characters, the system's limit).
int qx_task_set_name(const char *name);

typedef pthread_mutex_t qx_mutex_t;

int qx_mutex_init(qx_mutex_t *mutex);
int qx_mutex_lock(qx_mutex_t *mutex);
int qx_mutex_unlock(qx_mutex_t *mutex);
int qx_mutex_uninit(qx_mutex_t *mutex);

// Allocations that say where they were made and are counted, so that a
// stream's memory can be checked against its limits. Null for size 0 or
// when memory runs out; freeing null does nothing.
void *__qx_malloc(size_t size, const char *file, int line);
void *__qx_calloc(size_t count, size_t size, const char *file, int line);
void __qx_free(void *pointer, const char *file, int line);
#define qx_malloc(size) __qx_malloc((size), __FILE__, __LINE__)
#define qx_calloc(count, size) __qx_calloc((count), (size), __FILE__, __LINE__)
#define qx_free(pointer) __qx_free((pointer), __FILE__, __LINE__)

// Bytes held through __qx_malloc now, and the most held at once since the
// last reset.
size_t qx_mem_in_use();
size_t qx_mem_peak();
void qx_mem_reset_peak();
