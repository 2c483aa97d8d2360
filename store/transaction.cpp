// Store transactions: one write transaction on the process's connection,
// held for a scope and kept only when committed.

#include "store/store_internal.h"

StoreTransaction::StoreTransaction(const char *db) : conn_(store_conn(db)), ok_(false), done_(false)
{
    ok_ = conn_ && engine_begin((EngineConn *)conn_) == 0;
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
