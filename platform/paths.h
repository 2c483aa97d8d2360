#pragma once
// Device paths and where they lie on this machine.
//
// The system names its files by their device paths ("/mnt/nand/app/qxdb.db").
// When NVR_ROOT is set and not empty, every such path is resolved under it, so
// a whole device can live in a folder of a development machine. Texts keep the
// device path; only file-system calls and command lines use the rooted one.

#include <cstddef>
#include <string>

// The root folder, or "" when paths are the real ones. Read once.
const char *nvr_root();

// The rooted form of a device path. Relative paths are returned unchanged.
std::string dev_path(const char *device_path);

// Same into a caller's buffer: 0, or -1 (buffer emptied) when it does not fit
// or an argument is missing.
int dev_path_buf(const char *device_path, char *out, size_t size);
