#pragma once
// Files that a client names, and the one file copy.
//
// A client's name is trusted only as one plain component of one folder that
// the request itself chose; every request that takes a name asks here, so
// there is one place where a traversal could slip through. Where a client's
// file is read or replaced, a link at the name is refused (or, for the
// device's own read-only folders, followed only while it ends inside the
// folder): a link planted in a shared folder such as /tmp must not lead a
// request to the configuration database or a key.

#include <string>
#include <string_view>

// The folder intake places uploads in (device path).
#define UPLOAD_DIR "/tmp"

// What a folder refuses beyond names that are no plain name.
enum ClientNameRule : unsigned {
    NAME_PLAIN = 0,
    // ".." anywhere and '\': folders of words (languages), where such a
    // name can only be an attempt at a path of this or another system.
    NAME_NO_DOTS_OR_BACKSLASH = 1u << 0,
    // A leading '.': the system's own hidden files of a shared folder.
    NAME_NOT_HIDDEN = 1u << 1,
};

// One path component: not empty, not "." or "..", no '/' and no zero byte,
// at most NAME_MAX bytes, and nothing that rules add.
bool plain_file_name(std::string_view name, unsigned rules = NAME_PLAIN);

// The name that path gives inside folder when path is folder, one '/' and a
// plain name ("/tmp/a.pem" in "/tmp" gives "a.pem"); "" otherwise. Both
// are device paths; the result lies inside path.
std::string_view name_in_folder(std::string_view path, std::string_view folder);

// Whether name is a regular file of the device folder and not a link: the
// check before a client's file is handed to a tool, renamed or removed.
// The folder itself is resolved.
bool regular_file_in_folder(const char *folder, std::string_view name);

// The plain name of an upload as intake leaves it: path is "/tmp/" and the
// name of a regular file that is no link. "" otherwise; the result lies
// inside path.
std::string_view upload_name(std::string_view path);

// How a link among a folder's names is taken when a file is opened.
enum class FolderLinks {
    refuse, // folders clients write into
    inside, // the device's own files: a link is followed while it ends inside
};

// Opens the regular file name of the device folder for reading: a
// descriptor, or -1 when name is no plain name under rules, is missing, is
// not a regular file, or is a link that links refuses.
int open_in_folder(const char *folder, std::string_view name, FolderLinks links = FolderLinks::refuse,
                   unsigned rules = NAME_PLAIN);

// Writes all size bytes to fd, resuming after interruptions and short
// writes: true, or false with errno set (EIO when the file takes no more).
bool write_all(int fd, const void *bytes, size_t size);

// Copies the regular file from to to (file-system paths, dev_path already
// applied). The copy is written beside to under a temporary name and renamed
// over it only when complete and synced, so to is either what it was or the
// whole copy, and no temporary file is left. Exactly the bytes the source
// held when it was opened are copied. A link at from is refused; one at to is
// replaced, never followed. mode: the copy's permission bits, or -1 for the
// source's. 0, or -1 with errno set.
int copy_file(const std::string &from, const std::string &to, int mode = -1);
