// Store transactions: one write transaction on the process's connection,
// held for a scope.

#include "store/store_internal.h"

StoreTransaction::StoreTransaction(const char *db) : conn_(store_conn(db)), ok_(false), done_(false)
{
    ok_ = conn_ && engine_begin((EngineConn *)conn_) == 0;
}

StoreTransaction::~StoreTransaction()
{
    if (ok_ && !done_) engine_commit((EngineConn *)conn_);
}

int StoreTransaction::commit()
{
    if (!ok_ || done_) return -1;
    done_ = true;
    return engine_commit((EngineConn *)conn_);
}

void StoreTransaction::rollback()
{
    if (!ok_ || done_) return;
    done_ = true;
    engine_rollback((EngineConn *)conn_);
}
