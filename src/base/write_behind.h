// A file layer under the engine for a connection that writes a great many
// pages in one transaction. The writes to its log are copied and handed to
// a helper thread of the log's own, which makes them in order while the
// connection goes on building pages: the system's work of taking each page
// into its cache leaves the connection's thread. The database file itself
// is written as ever, at checkpoints, straight down.
//
// Nothing is read, synced or published before the writes handed over are
// made: a read of bytes still on their way, a sync, a size, a truncation,
// and every lock of the database's shared index (which publishes a commit
// and ends a transaction) first wait for them. A write that fails is told
// by every later write, read, size and truncation of the log until its
// sync, which takes it, or until the transaction is over. A connection
// through the layer keeps the engine's full syncs (every commit syncs the
// log before it is published), so a failure is heard before the change it
// spoils is visible to anyone. It also needs the engine's normal locking
// mode, whose locks of the shared index mark where a transaction ends, and
// a database that says its device overwrites power-safely (otherwise the
// log is written straight down: the engine then writes after a commit's
// sync).
#pragma once

#include <sqlite3.h>

namespace corvane::sql {

// The name of the layer over the engine's default file system, registered
// on first use; null when it cannot be.
const char* write_behind_vfs();

// Registers the layer over `below` under `name`, a text that outlives the
// program. Tests lay it over a file system of their own. False when it
// cannot be registered.
bool register_write_behind(sqlite3_vfs* below, const char* name);

}  // namespace corvane::sql
