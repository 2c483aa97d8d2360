#pragma once
// The end of a handler's change of the store.

#include "frontend/web_utils.h"
#include "store/store.h"

// Commits tx: true when the change was kept. A change the store did not
// keep (another process held the file past the lock wait, a write inside
// failed) is no change: the trace says why, and the caller answers what the
// request answers for refused input and returns, before any notice or log
// record could tell the daemon of a change that is not there.
//
//     if (!change_stored(tx))
//         return Answer::error(CGI_TEXT);
[[nodiscard]] inline bool change_stored(StoreTransaction &tx)
{
    if (tx.commit() == 0)
        return true;
    CGI_LOG("change not stored: %s", store_last_error());
    return false;
}
