// The store tool's dump: every parameter, family row and schedule as JSON.

#include "store/dump.h"
#include "json/fields.h"
#include "store/store_internal.h"

#include <vector>

json_object *store_dump(const char *db)
{
    // Params and schedules are read on the settings connection, which is held under its lock for
    // the whole dump. Family rows go through store_count_rows and store_read_rows, which take
    // their own family's group connection.
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return nullptr;
    EngineLock lk(c);
    json_object *out = json_object_new_object();

    json_object *params = json_object_new_object();
    if (sqlite3_stmt *st = engine_prepare(c, "SELECT key,value FROM params ORDER BY key")) {
        StmtScope scope(st);
        // Every value is emitted as a JSON string, whatever its stored type.
        while (engine_step(st) == SQLITE_ROW)
            json_object_object_add(params, (const char *)sqlite3_column_text(st, 0),
                                   json_object_new_string((const char *)sqlite3_column_text(st, 1)));
    }
    json_object_object_add(out, "params", params);

    json_object *families = json_object_new_object();
    for (int i = 0; i < store_family_count(); ++i) {
        const StoreFamily *f = store_family_at(i);
        int n = store_count_rows(db, f, nullptr, 0);
        // Makes room for n records. A count of 0, or a failed count of -1, reads nothing and gives
        // an empty array.
        std::vector<unsigned char> recs((size_t)(n > 0 ? n : 0) * f->record_size);
        int got = 0;
        json_object *rows = json_object_new_array();
        if (n > 0 && store_read_rows(db, f, nullptr, 0, recs.data(), n, &got) == 0) {
            for (int r = 0; r < got; ++r) {
                json_object *row = json_object_new_object();
                // Each record is decoded through its family's field table. got may be below n if
                // rows vanished between the count and the read.
                webjson::fields_to_json(row, recs.data() + (size_t)r * f->record_size, f->record_size,
                                        store_family_table(*f));
                json_object_array_add(rows, row);
            }
        }
        json_object_object_add(families, f->name, rows);
    }
    json_object_object_add(out, "rows", families);

    json_object *scheds = json_object_new_array();
    if (sqlite3_stmt *st = engine_prepare(c, "SELECT tbl,chn,data FROM schedule ORDER BY tbl,chn")) {
        StmtScope scope(st);
        while (engine_step(st) == SQLITE_ROW) {
            json_object *e = json_object_new_object();
            json_object_object_add(e, "table", json_object_new_string((const char *)sqlite3_column_text(st, 0)));
            json_object_object_add(e, "chn", json_object_new_int(sqlite3_column_int(st, 1)));
            // Schedule data is stored as JSON text and parsed back. Text that does not parse
            // becomes JSON null under "days".
            json_object *data = json_tokener_parse((const char *)sqlite3_column_text(st, 2));
            json_object_object_add(e, "days", data ? data : json_object_new_null());
            json_object_array_add(scheds, e);
        }
    }
    json_object_object_add(out, "schedules", scheds);
    return out;
}
