#pragma once
// The multipart/form-data reader: the request body parsed into the
// form-entry list, one temp file per uploaded file. The only parser here
// that takes a client's raw bytes, hence fuzzed (fuzz/cgi_intake).

struct FormEntry {
    char *name;
    char *value;
    int value_length;
    char *file_name;
    char *content_type;
    char *temp_path; // device path of the part's temp file, "" for none
    FormEntry *next;
};

// cgiFormFileName results
enum {
    cgiFormSuccess = 0,
    cgiFormTruncated = 1,
    cgiFormNotFound = 4,
    cgiFormNoFileName = 8,
};

// Reads the body from cgiIn, never more than cgiContentLength bytes.
// 0 = parsed (possibly empty), 1 = out of memory, 2 = input/output error.
int parse_multipart_body();
// Releases the list and deletes the temp files still in it.
void free_form_entries();
FormEntry *cgi_form_entries();
// The first entry of that name, or null.
FormEntry *cgi_find_form_entry(const char *name);

int cgiFormFileName(const char *name, char *buffer, int size);
