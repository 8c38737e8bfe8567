// A file layer under the engine for a connection that writes a great many
// pages in one transaction. Its writes are copied and handed to a helper
// thread of the file's own, which makes them in order while the connection
// goes on building pages: the system's work of taking each page into its
// cache leaves the connection's thread.
//
// Nothing is read, synced or published before the writes handed over are
// made: a read of bytes still on their way, a sync, a size, a truncation, a
// lock and any use of the shared index first wait for them. A write that
// fails is answered by the file's next read, write, sync, truncation, size
// or close. A connection through the layer keeps the engine's full syncs
// (every commit syncs the log and every checkpoint the database before
// either is published), so a failure is heard before the change it spoils
// is visible to anyone.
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
