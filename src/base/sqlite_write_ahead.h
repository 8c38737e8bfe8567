// Large writes to a database's write-ahead log, and the checkpoints that
// copy them into the database file, set the disk to work while they are
// still being written: the sync that ends them then waits for what is left,
// not for all of it. Nothing is synced less, or later, than before.
#pragma once

namespace corvane::sql {

// Makes the engine's default file system one that starts writing out each
// large run of writes to a log or a checkpointed database as it goes. Safe
// to call again and from any thread; later calls do nothing.
void use_write_ahead_files();

}  // namespace corvane::sql
