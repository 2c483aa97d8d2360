#pragma once
// Device root of the update tool. When NVR_ROOT is set and not empty, every
// absolute path the tool touches (device nodes, /proc files, the image, the
// upgrade log, /dev/shm outputs, absolute paths from the command line) lives
// under it; unset or empty means the real root. Texts that only name a path
// (messages, stored values) keep the device path: map a path only where the
// file system is touched or a path is put on a command line, and map it once.

#include <string>

// The file-system path for device path `path`. Relative paths and a null or
// empty root come back unchanged; a null path gives "".
std::string upd_root_path(const char *path);
