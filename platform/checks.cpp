#include "platform/checks.h"

namespace {

// Per thread: the socket library's delivery thread runs reply callbacks
// while the handler's thread may hold a transaction of its own.
thread_local int t_store_transactions;

} // namespace

int store_transactions_open() { return t_store_transactions; }

void store_transaction_opened() { ++t_store_transactions; }

void store_transaction_closed()
{
    if (t_store_transactions > 0)
        --t_store_transactions;
}
