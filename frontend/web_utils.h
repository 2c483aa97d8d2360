#pragma once
// What every handler shares: answers, the debug trace, commands, the file
// lock, the cookie's user name and small file helpers.

#include <cstdint>

struct json_object;

enum { CGI_TEXT = 0, CGI_JSON = 1 };

int cgi_writeback_webserver(int kind, const char *text);
int cgi_error_to_webserver(int kind);
// The object's JSON text as the JSON answer.
int cgi_answer_json(json_object *answer);

int cgi_log(const char *file, int line, const char *func, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
#define CGI_LOG(...) cgi_log(__FILE__, __LINE__, __func__, __VA_ARGS__)

int file_lock(const char *path);
int file_unlock(int fd);

int get_current_username(char *buffer, int size);

int IsFileExisted(const char *path);
int IsDirExisted(const char *path);
int DeleteFile(const char *path);
// Moves a file like mv (device paths; a folder as the target receives it
// under its own name): 0, or -1 when the file is not at the target or the
// source could not be removed.
int RemoveFile(const char *from, const char *to);
