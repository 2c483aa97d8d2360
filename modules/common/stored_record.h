#pragma once
// A stored record that a request answers as JSON, member for member from
// its field table: the read, the table and the answer in one place for the
// modules whose views are nothing more.

#include "frontend/answer.h"
#include "json/fields.h"
#include "json/kit.h"
#include "store/store.h"

// read is the record family's reader: read_multicast, read_auto_restart, ...
template <typename Rec>
Answer answer_stored(int (*read)(const char *, Rec *), const webjson::WireTable &table)
{
    Rec rec;
    read(QXDB_PATH, &rec);
    webjson::JsonPtr out(json_object_new_object());
    webjson::fields_to_json(out.get(), &rec, sizeof rec, table);
    return Answer::json(out.get());
}
