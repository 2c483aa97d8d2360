#pragma once
// A whole file as bytes, and its permission bits, for tests and fuzz
// targets alike (header only: the fuzz build has no test-support library).

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace nvrtest {

// Every byte of the file at path; "" when it cannot be opened.
inline std::string file_text(const std::string &path)
{
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

// The permission bits of the entry at path itself (a link is not followed);
// 0 when there is none.
inline mode_t file_mode(const std::string &path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace nvrtest
