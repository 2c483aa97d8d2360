#pragma once
// Copying a whole file to another descriptor (a download to standard
// output) inside the kernel, without passing the bytes through user memory
// where the kernel allows it.

// Copies from fd_in's current position to its end into fd_out. 0 when every
// byte was written, -1 on a missing descriptor or a failed read or write
// (the output then holds a part of the file).
int qx_spliced_copy_ex(int fd_in, int fd_out);
