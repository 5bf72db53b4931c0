// A listener on SQLite's file syncs. SQLite syncs a file exactly where it needs a write to be
// durable: a committed transaction syncs its journal and its database before the commit returns.
// A platform whose files live in memory until copied to real storage (the browser's, where the
// copy goes to IndexedDB) listens here and copies after each commit, whatever wrote it.
//
// The listener is a file-system layer ("VFS") over SQLite's default one, installed as the new
// default: every file opened after the call goes through it, and every call is passed on
// unchanged. Files opened before keep the layer they were opened with.
#pragma once

#include <functional>

namespace engine {

// Installs the layer (once) and sets the callback run after every successful sync; a later call
// replaces the callback. The callback runs inside SQLite's commit, with its locks held: it must
// not use SQLite, only note that a copy is due. False if SQLite refused the layer.
bool InstallSqliteSyncListener(std::function<void()> onSync);
// Removes the layer: the default before it is the default again. Files still open through the
// layer keep working; their syncs call no callback.
void RemoveSqliteSyncListener();

}  // namespace engine
