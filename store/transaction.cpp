// Store transactions: one write transaction on the process's connection,
// held for a scope and kept only when committed.

#include "store/store_internal.h"

StoreTransaction::StoreTransaction(const char *db) : conn_(store_conn(db, kStoreEveryGroup)), ok_(false), done_(false)
{
    EngineConn *c = (EngineConn *)conn_;
    ok_ = c && engine_begin(c) == 0;
    // Every file of the store is locked: a cut's leftover super-journals go
    // before they pile up on the flash.
    if (ok_ && engine_txn_depth(c) == 1)
        engine_remove_stale_super_journals(c);
}

// A scope left without commit() (an early return on refused input, a
// failure half way) must leave the store as it was.
StoreTransaction::~StoreTransaction() { rollback(); }

int StoreTransaction::commit()
{
    if (!ok_ || done_)
        return -1;
    done_ = true;
    return engine_commit((EngineConn *)conn_);
}

void StoreTransaction::rollback()
{
    if (!ok_ || done_)
        return;
    done_ = true;
    engine_rollback((EngineConn *)conn_);
}
