#pragma once
// The licence-plate lists the cameras' recognitions are compared with, kept
// in a database of their own beside the configuration store. The database
// and its table are made on first use. A plate is in one list at a time: it
// is the row's key.

#include <cstdint>

#define ANPR_DB_PATH "/mnt/nand/app/anpr.db"
// Entries one request may carry, and one batch may write.
#define ANPR_LIST_MAX 10000

struct anpr_list {
    char type[16]; // the list's name, as the browser gives it
    char plate[64];
};

// Results: 0 done / found, 1 no such plate, -1 failure (nothing changed).

// Adds the entry, replacing the plate's entry if it has one.
int write_anpr_list(const char *db, const anpr_list *entry);
// The same for count entries (1..ANPR_LIST_MAX) in one transaction: all or
// none are stored.
int write_anpr_list_replace_batch(const char *db, const anpr_list *entries, int count);
// Sets the type of the entry's plate; 1 when the plate is not listed.
int update_anpr_list(const char *db, const anpr_list *entry);
// Removes a plate; 1 when it was not listed.
int delete_anpr_list(const char *db, const char *plate);
// Removes the plates of count entries (0..ANPR_LIST_MAX) in one transaction.
int delete_anpr_lists(const char *db, const anpr_list *entries, int count);
// The entry of a plate: out is cleared first.
int read_anpr_list_plate(const char *db, const char *plate, anpr_list *out);
// Every entry in plate order, at most max; *count the number stored.
int read_anpr_lists(const char *db, anpr_list *out, int max, int *count);

// Several plate calls as one change: the calls of its scope join it, and
// nothing of them is kept unless commit() is called.
struct AnprListTransaction {
    explicit AnprListTransaction(const char *db);
    ~AnprListTransaction();
    AnprListTransaction(const AnprListTransaction &) = delete;
    AnprListTransaction &operator=(const AnprListTransaction &) = delete;
    // 0 when open; -1 when it could not be started.
    int status() const { return ok_ ? 0 : -1; }
    // 0 when kept; -1 when not open, already ended, or the commit failed.
    int commit();

private:
    void *conn_;
    bool ok_;
    bool done_;
};
