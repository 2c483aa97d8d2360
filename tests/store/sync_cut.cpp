/*
 * Wraps the default SQLite VFS in one that counts sync points: each file sync, and each delete
 * that asks for a folder sync, passes through sync_point, which ends the process when the count
 * reaches the armed number. Every other file call is forwarded unchanged to the real VFS's file.
 * Each file SQLite allocates holds a CutFile header followed by the real file's bytes, which is
 * why szOsFile adds both sizes. sync_cut_arm installs the layer once, as the default VFS, and
 * resets the count on every call.
 */
#include "sync_cut.h"

#include <sqlite3.h>

#include <cstring>
#include <unistd.h>

namespace {

// The VFS that was the default before the first arming; each real file operation goes through it.
sqlite3_vfs *g_real;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
// Sync points seen since the last sync_cut_arm; g_cut_at is the one that ends the process.
int g_points;
int g_cut_at;

void sync_point()
{
    // The count is raised before the comparison, so with n = 1 the very first sync exits. _exit
    // runs no atexit handlers or destructors, so the process stops with nothing tidied up.
    if (++g_points == g_cut_at)
        _exit(kSyncCutStatus);
}

// A file of the cutting layer: its own header, then the real file.
struct CutFile {
    sqlite3_file base;
    // this + 1 is the first byte after the header, inside the szOsFile bytes SQLite allocated for
    // the file.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
CutFile *cut(sqlite3_file *f) { return reinterpret_cast<CutFile *>(f); }
sqlite3_file *real(sqlite3_file *f) { return cut(f)->real(); }

int x_close(sqlite3_file *f)
{
    int rc = real(f)->pMethods->xClose(real(f));
    f->pMethods = nullptr;
    return rc;
}
int x_read(sqlite3_file *f, void *p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int x_write(sqlite3_file *f, const void *p, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int x_truncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int x_sync(sqlite3_file *f, int flags)
{
    // Counting before forwarding means the sync that cuts never reaches the real file.
    sync_point();
    return real(f)->pMethods->xSync(real(f), flags);
}
int x_file_size(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int x_lock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int x_unlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int x_check_reserved(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int x_file_control(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int x_sector_size(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file *f, int pg, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), pg, size, extend, out);
}
int x_shm_lock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file *f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int x_fetch(sqlite3_file *f, sqlite3_int64 off, int n, void **out)
{
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int x_unfetch(sqlite3_file *f, sqlite3_int64 off, void *p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

int x_open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out_flags)
{
    // pMethods stays null if the real open fails, so SQLite treats the file as never opened and
    // calls no method of the wrapper on it.
    f->pMethods = nullptr;
    int rc = g_real->xOpen(g_real, name, real(f), flags, out_flags);
    if (rc == SQLITE_OK)
        f->pMethods = &g_methods;
    return rc;
}

// Deleting a super-journal is a commit's point of no return; SQLite syncs
// the folder after it.
int x_delete(sqlite3_vfs *, const char *name, int sync_dir)
{
    // Only deletes that sync their folder count; plain deletes pass straight through.
    if (sync_dir)
        sync_point();
    return g_real->xDelete(g_real, name, sync_dir);
}

} // namespace

void sync_cut_arm(int n)
{
    if (!g_real) {
        g_real = sqlite3_vfs_find(nullptr);
        // The copy takes every VFS method and setting from the real one; only the name, file size,
        // open and delete are replaced below.
        g_vfs = *g_real;
        g_vfs.zName = "sync-cut";
        g_vfs.szOsFile = (int)sizeof(CutFile) + g_real->szOsFile;
        g_vfs.xOpen = x_open;
        g_vfs.xDelete = x_delete;
        // Version 3 includes the shared-memory and memory-map methods, so each of them is
        // forwarded as well.
        g_methods =
            sqlite3_io_methods{3,           x_close,   x_read,     x_write,          x_truncate,     x_sync,
                               x_file_size, x_lock,    x_unlock,   x_check_reserved, x_file_control, x_sector_size,
                               x_device,    x_shm_map, x_shm_lock, x_shm_barrier,    x_shm_unmap,    x_fetch,
                               x_unfetch};
        // Registering with makeDflt = 1 makes every connection opened afterwards use this layer;
        // connections that are already open keep their VFS.
        sqlite3_vfs_register(&g_vfs, 1);
    }
    // Each arming starts a fresh count, so one process can be armed again for another cut point.
    g_points = 0;
    g_cut_at = n;
}
