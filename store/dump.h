#pragma once
// The whole store as JSON (the store tool's dump): {"params": {...},
// "rows": {family: [row...]}, "schedules": [{"table", "chn", "days"}...]}.

#include <json-c/json.h>

json_object *store_dump(const char *db);
