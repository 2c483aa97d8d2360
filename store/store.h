#pragma once
// The configuration store: record families, week schedules, key/value
// parameters and users.
//
// Every call names the database by its device path first (QXDB_PATH) and is
// complete in itself: the first call of a process opens the database (and
// creates it with the factory defaults when it is new); later calls reuse
// that connection. Writes are complete when the call returns.
//
// A read clears the record first and sets its key: a read that finds no
// row (result 1), or fails (-1), leaves a cleared record keyed to the asked
// key, never the bytes of an earlier use of the buffer. A handler that then
// writes that record back stores it under the key it asked for, never over
// another row (row 0). Reads of a schedule clear it the same way. Typed
// reads and writes of a family with a fixed number of rows refuse keys
// outside 0..max-1: the read gives the cleared, keyed record and 1; the
// write gives -1 and stores nothing.
//
// Record families are declared once, as a plain struct plus a field table:
//
//     struct camera { int32_t chn; char name[64]; ... };
//     static const StoreField camera_fields[] = {
//         STORE_FIELD(camera, chn),        // key fields first
//         STORE_FIELD(camera, name), ...
//     };
//     STORE_FAMILY(camera_family, "camera", camera, camera_fields, 1, 64, cameras);
//
// The last argument is the family's group (StoreGroup below): the file that
// holds its table. A declaration without one does not compile.
//
// The store derives the SQL table, row reads and writes, copies and the
// store tool's dump from that. A family keyed by channel or id gets its
// typed calls (read_camera, write_camera, read_cameras, ...) from one line,
// STORE_RECORD_OPS below; other typed calls are thin wrappers over the
// generic row calls.

#include "json/field_table.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#define QXDB_PATH "/mnt/nand/app/qxdb.db"
#define QXDB_OEM_PATH "/mnt/nand2/oem.db"

// ---------------------------------------------------------------------------
// Record families

// A field is the descriptor of json/field_table.h: its column is its
// name in the table, and it is answered as and filled from that name too.
using StoreField = webjson::FieldSpec;

// A member's type as the store keeps it: integers narrower than 32 bits are
// kept as raw bytes, as they always have been.
template <typename M>
constexpr webjson::FieldType store_type_of()
{
    using webjson::FieldType;
    constexpr FieldType t = webjson::field_type_of<M>();
    if constexpr (t == FieldType::I8 || t == FieldType::U8 || t == FieldType::I16 || t == FieldType::U16)
        return FieldType::Bytes;
    else
        return t;
}

// A field named after the member.
#define STORE_FIELD(T, member) STORE_FIELD_AS(T, member, #member)
// A field with a column name of its own (nested members, JSON keys).
#define STORE_FIELD_AS(T, member, column)                                                                              \
    FIELD_OF(T, member, store_type_of<FIELD_MEMBER_TYPE(T, member)>(), column, column, false, column)
// A member kept byte for byte, whatever its type.
#define STORE_FIELD_BYTES(T, member, column)                                                                           \
    FIELD_OF(T, member, ::webjson::FieldType::Bytes, column, column, false, column)

// A store is its database file, which keeps only the layout and schema
// stamps, plus one file per group ("qxdb-users.db" beside "qxdb.db"). A
// request attaches only the files whose tables it uses, so the schema SQLite
// reads before its first statement stays small however many families the
// store holds. Families read together by one request share a group. The
// settings group holds the parameters, schedules and defaults' hashes and no
// family. Moving a family to another group changes the store's layout.
enum class StoreGroup : uint8_t { users, network, system, cameras, alarms, events, other, settings };

struct StoreFamily {
    const char *name;         // SQL table name, also the name in dumps and defaults
    uint32_t record_size;     // sizeof the struct
    const StoreField *fields; // key fields first
    uint32_t field_count;
    uint32_t key_count; // the first key_count fields form the row key
    uint32_t max_rows;  // rows the family holds at most (0: no fixed limit)
    uint32_t hash;      // of name, fields and key: the store's schema stamp sums them
    StoreGroup group;   // the file that holds the table
};

// FNV-1a over a text and its terminator.
constexpr uint32_t store_fnv_text(uint32_t h, const char *s)
{
    for (;; ++s) {
        h = (h ^ (unsigned char)*s) * 16777619u;
        if (!*s)
            return h;
    }
}

// Worked out while compiling: a store's open compares the schema stamp
// without going through every field of every family.
constexpr uint32_t store_family_hash(const char *table, const StoreField *fields, uint32_t count, uint32_t key_count)
{
    uint32_t h = store_fnv_text(2166136261u, table);
    for (uint32_t k = 0; k < count; ++k) {
        h = store_fnv_text(h, fields[k].column);
        h = (h ^ (uint8_t)fields[k].type) * 16777619u;
    }
    for (int b = 0; b < 4; ++b)
        h = (h ^ ((key_count >> (8 * b)) & 0xffu)) * 16777619u;
    return h;
}

// Every field has a column the store can keep (narrow integers go in as
// bytes, see store_type_of) and lies inside the record.
constexpr bool store_fields_valid(const StoreField *fields, uint32_t count, uint32_t record_size)
{
    for (uint32_t k = 0; k < count; ++k)
        if (!fields[k].column || (uint8_t)fields[k].type > (uint8_t)webjson::FieldType::F64 ||
            fields[k].offset > record_size || fields[k].width > record_size - fields[k].offset)
            return false;
    return true;
}

// The family's fields as a table for the JSON codecs (json/fields.h): a
// record answered member for member by its column names.
constexpr webjson::FieldTable store_family_table(const StoreFamily &f)
{
    return {f.fields, f.field_count, f.record_size};
}

// Families declared with STORE_FAMILY are known from the start, in link
// order, without any code run at start-up: each leaves a pointer to itself in
// the "nvr_store_families" section of the program. Families must have unique
// names. store_register_family adds one at run time (after those), unless
// its fields fail store_fields_valid.
void store_register_family(const StoreFamily *family);
// Known families, and a lookup by table name.
int store_family_count();
const StoreFamily *store_family_at(int index);
const StoreFamily *store_find_family(const char *name);

// The field table must be constexpr; group is one of StoreGroup's names.
#define STORE_FAMILY(var, table, T, fields, key_count, max_rows, group)                                                \
    static_assert(StoreGroup::group != StoreGroup::settings, "the settings group holds no family");                    \
    static_assert(store_fields_valid(fields, (uint32_t)(sizeof(fields) / sizeof(fields[0])), (uint32_t)sizeof(T)),     \
                  "every field of a family is stored and lies inside its record");                                     \
    constinit const StoreFamily var = {table,                                                                          \
                                       (uint32_t)sizeof(T),                                                            \
                                       fields,                                                                         \
                                       (uint32_t)(sizeof(fields) / sizeof(fields[0])),                                 \
                                       key_count,                                                                      \
                                       max_rows,                                                                       \
                                       store_family_hash(table, fields,                                                \
                                                         (uint32_t)(sizeof(fields) / sizeof(fields[0])), key_count),   \
                                       StoreGroup::group};                                                             \
    [[gnu::used, gnu::section("nvr_store_families")]] static const StoreFamily *const var##_entry_ = &var

// Generic row calls. A "key record" is a record whose first match_keys key
// fields are set; the other fields are not looked at.
// Results: 0 done / found, 1 no such row, -1 failure.

// One row by its full key (key taken from key_rec, which may equal out).
// out is cleared and given key_rec's key fields first, whatever the result.
int store_read_row(const char *db, const StoreFamily *f, const void *key_rec, void *out);
// Rows whose first match_keys key fields equal key_rec's (0: the whole
// table), in key order, at most max records into out; *count gets the number
// stored. 0 (also when none matched), -1 failure.
int store_read_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, void *out, int max,
                    int *count);
// Stores a row, replacing the row with the same key.
int store_write_row(const char *db, const StoreFamily *f, const void *rec);
// Stores count rows in one transaction.
int store_write_rows(const char *db, const StoreFamily *f, const void *recs, int count);
// Replaces every row matching key_rec's first match_keys keys by recs.
int store_replace_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, const void *recs,
                       int count);
// Deletes the rows matching key_rec's first match_keys keys.
int store_delete_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys);
// Copies the rows matching key_rec's first match_keys keys to every channel
// n whose bit is set in mask (n from 0 to 63, the source's own channel
// skipped): the key field named chan_field becomes n, every other field is
// copied; the target's matching rows are replaced. One transaction.
int store_copy_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, const char *chan_field,
                    uint64_t mask);
// Writes rec once for every channel n whose bit is set in mask (0..63), with
// its integer key field chan_field set to n. One transaction.
int store_copy_record(const char *db, const StoreFamily *f, const void *rec, const char *chan_field, uint64_t mask);
// Number of rows matching key_rec's first match_keys keys; -1 on failure.
int store_count_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys);

// Sets one integer column for every row whose id column's value has its bit
// set in mask. table and column must name a registered family and field.
int copy_table_column_int(const char *db, const char *table, const char *column, int value, uint64_t mask,
                          const char *id_column);

// Typed calls of a family keyed by one int32 member (a channel or an id)
// that holds the rows 0..max-1:
//     STORE_RECORD_OPS(motion, motion_family, motion, chn, 64)
// gives
//     read_motion(db, out, key)       out cleared, out->chn = key, then the
//                                     row: 0 found; 1 no row, or key outside
//                                     0..max-1 (nothing read); -1 failure
//     write_motion(db, rec)           stores rec under rec->chn; -1 and
//                                     nothing stored when it is outside
//     read_motions(db, out, count)    every row in key order, at most max
//     write_motions(db, recs, count)  all in one transaction; -1 and nothing
//                                     stored when any key is outside
//     copy_motions(db, rec, mask)     rec stored under every key of mask
//                                     (bits max..63 ignored), one transaction
// The key member must be the family's one key field. Declare with
// STORE_RECORD_DECL.
#define STORE_RECORD_DECL(X, T)                                                                                        \
    int read_##X(const char *db, T *out, int key);                                                                     \
    int write_##X(const char *db, const T *rec);                                                                       \
    int read_##X##s(const char *db, T *out, int *count);                                                               \
    int write_##X##s(const char *db, const T *recs, int count);                                                        \
    int copy_##X##s(const char *db, const T *rec, uint64_t mask)
#define STORE_RECORD_OPS(X, family, T, key_member, max)                                                                \
    static_assert(std::is_same_v<FIELD_MEMBER_TYPE(T, key_member), int32_t>,                                           \
                  "the key of a typed family is an int32 member");                                                     \
    int read_##X(const char *db, T *out, int key)                                                                      \
    {                                                                                                                  \
        return store_read_keyed(db, &family, offsetof(T, key_member), max, out, key);                                  \
    }                                                                                                                  \
    int write_##X(const char *db, const T *rec)                                                                        \
    {                                                                                                                  \
        return store_write_keyed(db, &family, offsetof(T, key_member), max, rec, 1);                                   \
    }                                                                                                                  \
    int read_##X##s(const char *db, T *out, int *count)                                                                \
    {                                                                                                                  \
        return store_read_rows(db, &family, nullptr, 0, out, max, count);                                              \
    }                                                                                                                  \
    int write_##X##s(const char *db, const T *recs, int count)                                                         \
    {                                                                                                                  \
        return store_write_keyed(db, &family, offsetof(T, key_member), max, recs, count);                              \
    }                                                                                                                  \
    int copy_##X##s(const char *db, const T *rec, uint64_t mask)                                                       \
    {                                                                                                                  \
        return store_copy_keyed(db, &family, offsetof(T, key_member), max, rec, mask);                                 \
    }

// What STORE_RECORD_OPS calls: f's one key field is the int32 at key_offset
// and its keys run 0..max-1 (-1 when f is not keyed so).
int store_read_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, void *out, int key);
int store_write_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, const void *recs, int count);
int store_copy_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, const void *rec,
                     uint64_t mask);

// ---------------------------------------------------------------------------
// Week schedules: 8 days of 48 slots. Stored per (schedule table name,
// channel); module code gives each kind its table name.

struct schedule_slot {
    char start_time[32];
    char end_time[32];
    int32_t action_type;
};
struct schedule_day {
    schedule_slot slot[48];
    int32_t day_set;
    int32_t reserved;
};
struct week_schedule {
    schedule_day day[8];
};
static_assert(sizeof(schedule_slot) == 68);
static_assert(sizeof(schedule_day) == 48 * 68 + 8);
static_assert(sizeof(week_schedule) == 8 * sizeof(schedule_day));

// 0 found, 1 none stored, -1 failure; out is cleared first.
int read_schedule(const char *db, const char *table, int channel, week_schedule *out);
int write_schedule(const char *db, const char *table, int channel, const week_schedule *in);
// Writes the one schedule to every channel whose bit is set in mask.
int copy_schedules(const char *db, const char *table, const week_schedule *in, uint64_t mask);
int delete_schedule(const char *db, const char *table, int channel);

// Typed schedule calls for one kind in one line:
//     STORE_SCHEDULE_OPS(motion_effective, "motion_effective_schedule")
// gives read_motion_effective_schedule(db, schedule, channel),
// write_motion_effective_schedule(db, schedule, channel) and
// copy_motion_effective_schedules(db, schedule, mask). Declare with
// STORE_SCHEDULE_DECL in a header.
#define STORE_SCHEDULE_DECL(X)                                                                                         \
    int read_##X##_schedule(const char *db, week_schedule *out, int channel);                                          \
    int write_##X##_schedule(const char *db, const week_schedule *in, int channel);                                    \
    int copy_##X##_schedules(const char *db, const week_schedule *in, uint64_t mask)
#define STORE_SCHEDULE_OPS(X, table)                                                                                   \
    int read_##X##_schedule(const char *db, week_schedule *out, int channel)                                           \
    {                                                                                                                  \
        return read_schedule(db, table, channel, out);                                                                 \
    }                                                                                                                  \
    int write_##X##_schedule(const char *db, const week_schedule *in, int channel)                                     \
    {                                                                                                                  \
        return write_schedule(db, table, channel, in);                                                                 \
    }                                                                                                                  \
    int copy_##X##_schedules(const char *db, const week_schedule *in, uint64_t mask)                                   \
    {                                                                                                                  \
        return copy_schedules(db, table, in, mask);                                                                    \
    }

// ---------------------------------------------------------------------------
// Key/value parameters

// The value, or def when the key is missing (or not a number).
int get_param_int(const char *db, const char *key, int def);
// The value or def, cut to size-1 characters; 0 when found, 1 when def was
// used, -1 on bad arguments.
int get_param_value(const char *db, const char *key, char *out, int size, const char *def);
// Change an existing key: 0, or -1 when the key is missing or on failure.
int set_param_int(const char *db, const char *key, int value);
int set_param_value(const char *db, const char *key, const char *value);
// 0 when the key exists, non-zero when not.
int check_param_key(const char *db, const char *key);
// Creates the key (or sets it when it exists already): 0 or -1.
int add_param_value(const char *db, const char *key, const char *value);

// ---------------------------------------------------------------------------
// Users

#define MAX_USER_NUM 100

struct user_info {
    int32_t id;     // row 0..99, chosen by add_user
    int32_t enable; // 1 a user, 0 a free row
    char name[64];
    char password[33];
    char password_reserved[3];
    int32_t type;
    char localliveview[65];
    char localplayback[65];
    char remoteliveview[65];
    char remoteplayback[65];
    char reserved[52]; // a new user gets the text "0" here
    int32_t localLiveView;
    int32_t localPlayback;
    int32_t localRetrieve;
    int32_t localSmartAnalysis;
    int32_t localEvent;
    int32_t localCamera;
    int32_t localStorage;
    int32_t localSettings;
    int32_t localStatus;
    int32_t localShutdown;
    int32_t remoteLiveView;
    int32_t remotePlayback;
    int32_t remoteRetrieve;
    int32_t remoteSmartAnalysis;
    int32_t remoteEvent;
    int32_t remoteCamera;
    int32_t remoteStorage;
    int32_t remoteSettings;
    int32_t remoteStatus;
    int32_t remoteShutdown;
    int32_t permission;
    int32_t remotePermission;
    uint32_t localliveview_mask;
    uint32_t localplayback_mask;
    uint32_t remoteliveview_mask;
    uint32_t remoteplayback_mask;
};
static_assert(sizeof(user_info) == 528);
static_assert(offsetof(user_info, password) == 72);
static_assert(offsetof(user_info, type) == 108);
static_assert(offsetof(user_info, localliveview) == 112);
static_assert(offsetof(user_info, reserved) == 372);
static_assert(offsetof(user_info, localLiveView) == 424);
static_assert(offsetof(user_info, permission) == 504);
static_assert(offsetof(user_info, localliveview_mask) == 512);

struct oem_user_info {
    int32_t id;
    int32_t enable;
    char name[64];
    char password[33];
    char password_reserved[3];
    int32_t type;
    int32_t permission;
    int32_t remotePermission;
};
static_assert(sizeof(oem_user_info) == 120);

extern const StoreFamily user_family; // table "user"

// Row by id: 0 found, 1 no row or id outside 0..99, -1 failure; out is
// cleared and out->id set first.
int read_user(const char *db, user_info *out, int id);
// The row whose name equals name's first 31 characters (compared on their
// first 31 characters), enabled rows only: 0 found, 1 none, -1 failure;
// out is cleared first.
int read_user_by_name(const char *db, user_info *out, const char *name);
// Every row in id order, at most max; *count the number stored.
int read_users(const char *db, user_info *out, int max, int *count);
// Users held (rows with enable not 0); -1 on failure.
int read_user_count(const char *db);
// Stores the user in the lowest free row (no row or enable 0) and sets
// user->id: the id, or -1 when the table is full or on failure.
int add_user(const char *db, user_info *user);
// Replaces row user->id (0..99), whatever it held.
int write_user(const char *db, const user_info *user);
// Frees row id: the row becomes all zero with enable 0.
int delete_user(const char *db, int id);
// The OEM users of db (normally QXDB_OEM_PATH), at most max. The database is
// never created here: -1 when it does not exist.
int read_users_oem(const char *db, oem_user_info *out, int max, int *count);

// ---------------------------------------------------------------------------
// Transactions

// A read-modify-write runs in one StoreTransaction and ends with commit():
//
//     {
//         StoreTransaction tx(QXDB_PATH);
//         camera rec;
//         read_camera(QXDB_PATH, &rec, channel);
//         rec.enable = 1;
//         write_camera(QXDB_PATH, &rec);
//         tx.commit();
//     }
//     ... then the daemon message that makes the daemon read it.
//
// The calls of its scope run in one write transaction (BEGIN IMMEDIATE on
// the process's connection to db), so a concurrent change is never lost
// between the read and the write. Nothing written in the scope is kept
// unless commit() is called: a scope left without it (an early return on
// refused input, a failure half way) rolls back, as rollback() does.
//
// Nested scopes (a store call or helper with a transaction of its own, run
// inside a caller's) join the outer transaction. Only the outermost commit
// makes the writes durable; an inner commit() just ends the inner scope
// (0). An inner scope that ends without commit, or calls rollback(), or a
// store write inside that fails, dooms the whole transaction: everything is
// rolled back when the outermost scope ends, and its commit() gives -1.
// A helper's failure thus never leaves half its writes in a transaction
// that goes on.
//
// Other threads of the process wait for the scope to end before using the
// same database. Other processes (the core daemon) see the writes only
// once the outermost scope has committed: commit, and end the scope, before
// sending the daemon the message that makes it read them. Never wait for a
// daemon reply while a transaction is open: the daemon may need the store
// to answer. store_transactions_open() (platform/checks.h) counts the
// transactions open on the calling thread.
struct StoreTransaction {
    explicit StoreTransaction(const char *db);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;
    // 0 when the transaction is open (calls inside are atomic), -1 when it
    // could not be started: the calls inside then run each on its own and
    // commit() gives -1.
    int status() const { return ok_ ? 0 : -1; }
    // Ends the scope keeping its writes (outermost: commits now): 0; -1
    // when the transaction is not open or already ended, or, outermost, when
    // it was doomed or the commit failed and nothing was kept. Calls after
    // it in the same scope run on their own.
    [[nodiscard]] int commit();
    // Ends the scope dropping its writes (nested: dooms the outer one).
    void rollback();

private:
    void *conn_;
    bool ok_;
    bool done_;
};

// ---------------------------------------------------------------------------
// Maintenance (the store tool and tests)

// Opens db, creating it with the factory defaults when new and adding the
// tables, columns and default keys a newer build brings: 0 or -1.
int store_init(const char *db);
// The groups (the order of StoreGroup), and a group's file (device path)
// for a store's path, cut to size.
int store_group_count();
const char *store_group_name(int index);
void store_group_path(const char *db, const char *group, char *out, size_t size);
// Names the layout of db's files, reading them without a change (the store
// tool): 0 this build's layout or a new empty file, 1 a layout this build
// does not know or a group file missing, -1 no file or unreadable; out gets
// a line that says which.
int store_describe_layout(const char *db, char *out, size_t size);
// Closes the process's connection to db (next call reopens it).
void store_close(const char *db);
// Text of the last failure of this process, for tools and logs.
const char *store_last_error();
