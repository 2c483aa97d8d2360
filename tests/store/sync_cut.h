#pragma once
// Cuts a process short at a sync point, as a power cut would a device's
// commit: every file sync and every delete that syncs its folder is a sync
// point; the n-th one ends the process with _exit(kSyncCutStatus) before it
// happens. For children forked by a test (the parent's SQLite goes on as it
// was).

inline constexpr int kSyncCutStatus = 77;

// Makes SQLite open every file of this process through the cutting layer
// and cuts at sync point n (1-based).
void sync_cut_arm(int n);
