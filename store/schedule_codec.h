#pragma once
// How a week schedule is kept in the store: compact JSON text of the days up
// to the last one in use, each [daySet, reserved, [start, end, type], ...]
// with the slots up to the last one in use.

#include "store/store.h"

#include <string>

std::string schedule_encode(const week_schedule *s);
// Fills out (cleared first) from the text: 0, or -1 when it does not parse.
int schedule_decode(const char *text, week_schedule *out);
