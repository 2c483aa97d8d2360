#pragma once
// Facts one platform library records and another one checks, kept here so
// that neither depends on the other.
//
// Open store transactions. A store transaction holds the database's write
// lock until it ends; the core daemon reads and writes the same database to
// act on a message, so a request that waits for a daemon reply while it
// holds a transaction can stall the daemon until the wait budget runs out,
// and the daemon would not see the request's own changes anyway. The store
// engine counts the transactions of each thread; the daemon link asks before
// a waited exchange.

// Store transactions open on the calling thread: every begin that succeeded
// and has not yet ended in a commit or a rollback, nested ones each counted
// (a handler's transaction with a store call's own inside it counts 2).
// Other threads' transactions are not counted.
int store_transactions_open();

// Called by the store engine only: a transaction (outermost or nested) has
// begun on the calling thread, and one has ended.
void store_transaction_opened();
void store_transaction_closed();
