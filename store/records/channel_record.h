#pragma once
// Reads and writes of the families that hold one row per channel and whose
// callers always get a whole record back.

#include "store/store.h"

#include <cstring>

// rec is cleared and keyed to channel first, so a channel without a row, or
// one outside 0..channels-1 (1, nothing read), still gives a record of
// zeros for that channel. 0 when the row was read, -1 on failure.
template <typename T>
int read_channel_record(const char *db, const StoreFamily *family, T *rec, int32_t T::*key, int channel,
                        int channels)
{
    if (rec == nullptr)
        return -1;
    memset(rec, 0, sizeof *rec);
    rec->*key = channel;
    if (channel < 0 || channel >= channels)
        return 1;
    return store_read_row(db, family, rec, rec);
}

// -1 without writing when rec's channel is outside 0..channels-1.
template <typename T>
int write_channel_record(const char *db, const StoreFamily *family, const T *rec, int32_t T::*key, int channels)
{
    if (rec == nullptr || rec->*key < 0 || rec->*key >= channels)
        return -1;
    return store_write_row(db, family, rec);
}
