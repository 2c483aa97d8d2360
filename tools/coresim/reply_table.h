#pragma once
// The simulator's reply table: for each request code, the messages it sends
// back (data/coresim/README.md describes the format).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SimReply {
    int32_t code = 0;
    std::vector<uint8_t> payload;
    int delay_ms = 0;
};

struct ReplyTable {
    // Code -> replies in order; an empty list is an explicit "no reply".
    std::map<int32_t, std::vector<SimReply>> codes;
};

// Adds the entries of a table text to table, replacing entries of the same
// codes. On a bad text, false with a message naming the code and member;
// table is then unchanged.
bool reply_table_load(const char *json_text, ReplyTable *table, std::string *error);

// The replies for code, or null when the code is not answered.
const std::vector<SimReply> *reply_table_find(const ReplyTable &table, int32_t code);

// The reply files built into the program (data/coresim/*.json), ended by a
// row of nulls.
struct BuiltinReplies {
    const char *name;
    const char *text;
};
extern const BuiltinReplies coresim_builtin_replies[];

// Loads every built-in file into table. A code that two files answer is an
// error: each module keeps its own codes.
bool reply_table_load_builtin(ReplyTable *table, std::string *error);
