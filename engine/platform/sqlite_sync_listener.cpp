/*
 * Puts a thin SQLite file system (VFS) in front of the default one, so that a callback runs after
 * each successful sync of a file opened through it. Open places our header and the lower layer's
 * file in one allocation; the file methods unwrap the header and forward to the lower file, while
 * calls about no open file reach the lower VFS through pAppData. The listener has to be installed
 * before a database is opened, because a connection picks its VFS at that moment. One callback,
 * guarded by the mutex in ListenerState, serves all files.
 */
#include "engine/platform/sqlite_sync_listener.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <mutex>

namespace engine {

namespace {

// Our file: SQLite allocates szOsFile bytes for it; the layer below's file follows the header.
struct ListenedFile {
  // Must stay the first member: SQLite knows the file by a sqlite3_file*, and the methods cast
  // that same address to ListenedFile*.
  sqlite3_file base;      // pMethods points at kFileMethods
  sqlite3_file* below;    // the file of the layer below, in the same allocation
};

// The VFS object is kept here because SQLite stores the pointer given to sqlite3_vfs_register, not
// a copy. The mutex covers installing, removing and reading the callback.
struct ListenerState {
  std::mutex mutex;
  sqlite3_vfs vfs{};
  sqlite3_vfs* below = nullptr;
  bool installed = false;
  std::function<void()> onSync;
};

ListenerState& State() {
  static ListenerState* state = new ListenerState();  // lives as long as SQLite may call it
  return *state;
}

sqlite3_file* Below(sqlite3_file* f) { return reinterpret_cast<ListenedFile*>(f)->below; }

int Close(sqlite3_file* f) {
  sqlite3_file* below = Below(f);
  // The header owns nothing, and SQLite frees the allocation, so closing the lower file is all
  // there is to do.
  return below->pMethods ? below->pMethods->xClose(below) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Below(f)->pMethods->xRead(Below(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  return Below(f)->pMethods->xWrite(Below(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Below(f)->pMethods->xTruncate(Below(f), size); }
int Sync(sqlite3_file* f, int flags) {
  const int rc = Below(f)->pMethods->xSync(Below(f), flags);
  if (rc == SQLITE_OK) {
    std::function<void()> onSync;
    {
      // The callback is copied under the lock and called outside it, so it may install or remove
      // the listener without deadlocking. A copy taken just before a removal can still run after
      // it, so whatever the callback uses has to outlive that call.
      std::lock_guard lock(State().mutex);
      onSync = State().onSync;
    }
    if (onSync) onSync();
  }
  return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Below(f)->pMethods->xFileSize(Below(f), size); }
int Lock(sqlite3_file* f, int level) { return Below(f)->pMethods->xLock(Below(f), level); }
int Unlock(sqlite3_file* f, int level) { return Below(f)->pMethods->xUnlock(Below(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Below(f)->pMethods->xCheckReservedLock(Below(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Below(f)->pMethods->xFileControl(Below(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Below(f)->pMethods->xSectorSize(Below(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Below(f)->pMethods->xDeviceCharacteristics(Below(f)); }
// The shared-memory and memory-map calls exist only from version 2 and 3 of the methods.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // Our table declares version 3, so SQLite may call this whatever the lower layer supports. The
  // version is tested first because an older method table need not have the field at all.
  const sqlite3_io_methods* m = Below(f)->pMethods;
  return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(Below(f), region, size, extend, out) : SQLITE_IOERR_SHMMAP;
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  const sqlite3_io_methods* m = Below(f)->pMethods;
  return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(Below(f), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void ShmBarrier(sqlite3_file* f) {
  const sqlite3_io_methods* m = Below(f)->pMethods;
  if (m->iVersion >= 2 && m->xShmBarrier) m->xShmBarrier(Below(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  const sqlite3_io_methods* m = Below(f)->pMethods;
  return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(Below(f), deleteFlag) : SQLITE_OK;
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  const sqlite3_io_methods* m = Below(f)->pMethods;
  if (m->iVersion >= 3 && m->xFetch) return m->xFetch(Below(f), offset, amount, out);
  *out = nullptr;  // no memory map: SQLite reads instead
  return SQLITE_OK;
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  const sqlite3_io_methods* m = Below(f)->pMethods;
  // Without lower support Fetch handed out null, so there is nothing to give back.
  return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(Below(f), offset, p) : SQLITE_OK;
}

// In the order sqlite3_io_methods declares them.
const sqlite3_io_methods kFileMethods = {
    3,          Close,  Read,    Write,      Truncate, Sync,  FileSize, Lock,    Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* below = static_cast<sqlite3_vfs*>(vfs->pAppData);
  auto* file = reinterpret_cast<ListenedFile*>(f);
  // Points just past our header, into the room that szOsFile adds for the lower file.
  file->below = reinterpret_cast<sqlite3_file*>(file + 1);
  // A lower xOpen may fail before it sets this, and the check after the call reads it whatever the
  // result.
  file->below->pMethods = nullptr;
  const int rc = below->xOpen(below, name, file->below, flags, outFlags);
  // SQLite closes a file whose methods are set even when the open failed; pass that on.
  f->pMethods = file->below->pMethods ? &kFileMethods : nullptr;
  return rc;
}

// Everything that is not about one open file goes straight to the layer below.
sqlite3_vfs* BelowVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
int Delete(sqlite3_vfs* v, const char* name, int syncDir) { return BelowVfs(v)->xDelete(BelowVfs(v), name, syncDir); }
int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return BelowVfs(v)->xAccess(BelowVfs(v), name, flags, out);
}
int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return BelowVfs(v)->xFullPathname(BelowVfs(v), name, n, out);
}
void* DlOpen(sqlite3_vfs* v, const char* name) { return BelowVfs(v)->xDlOpen(BelowVfs(v), name); }
void DlError(sqlite3_vfs* v, int n, char* out) { BelowVfs(v)->xDlError(BelowVfs(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
  return BelowVfs(v)->xDlSym(BelowVfs(v), handle, symbol);
}
void DlClose(sqlite3_vfs* v, void* handle) { BelowVfs(v)->xDlClose(BelowVfs(v), handle); }
int Randomness(sqlite3_vfs* v, int n, char* out) { return BelowVfs(v)->xRandomness(BelowVfs(v), n, out); }
int Sleep(sqlite3_vfs* v, int microseconds) { return BelowVfs(v)->xSleep(BelowVfs(v), microseconds); }
int CurrentTime(sqlite3_vfs* v, double* out) { return BelowVfs(v)->xCurrentTime(BelowVfs(v), out); }
int GetLastError(sqlite3_vfs* v, int n, char* out) {
  return BelowVfs(v)->xGetLastError ? BelowVfs(v)->xGetLastError(BelowVfs(v), n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  sqlite3_vfs* below = BelowVfs(v);
  if (below->iVersion >= 2 && below->xCurrentTimeInt64) return below->xCurrentTimeInt64(below, out);
  // The older call gives fractional days, and a day has 86400000 ms: 2.5 days become 216000000.
  double days = 0;
  const int rc = below->xCurrentTime(below, &days);
  *out = sqlite3_int64(days * 86400000.0);
  return rc;
}

}  // namespace

bool InstallSqliteSyncListener(std::function<void()> onSync) {
  ListenerState& s = State();
  std::lock_guard lock(s.mutex);
  // Replaced even when already installed, so a second call swaps the callback without registering
  // the VFS again.
  s.onSync = std::move(onSync);
  if (s.installed) return true;
  // Initialising registers SQLite's built-in file systems; the null name below then asks for the
  // default one.
  if (sqlite3_initialize() != SQLITE_OK) return false;
  sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
  if (!below) {
    Log::Error("Key-value store: SQLite has no default file system to listen on");
    return false;
  }
  s.below = below;
  s.vfs = {};
  s.vfs.iVersion = 2;
  // SQLite reserves this much per open file. With a 16-byte header and a lower file of 120 bytes
  // it is 136, and the lower file starts at byte 16.
  s.vfs.szOsFile = int(sizeof(ListenedFile)) + below->szOsFile;
  s.vfs.mxPathname = below->mxPathname;
  s.vfs.zName = "trickshot-sync-listener";
  s.vfs.pAppData = below;
  s.vfs.xOpen = Open;
  s.vfs.xDelete = Delete;
  s.vfs.xAccess = Access;
  s.vfs.xFullPathname = FullPathname;
  s.vfs.xDlOpen = DlOpen;
  s.vfs.xDlError = DlError;
  s.vfs.xDlSym = DlSym;
  s.vfs.xDlClose = DlClose;
  s.vfs.xRandomness = Randomness;
  s.vfs.xSleep = Sleep;
  s.vfs.xCurrentTime = CurrentTime;
  s.vfs.xGetLastError = GetLastError;
  s.vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  // The 1 makes this the default VFS, so databases opened without naming one go through it.
  if (sqlite3_vfs_register(&s.vfs, 1) != SQLITE_OK) {
    Log::Error("Key-value store: SQLite refused the sync listener");
    return false;
  }
  // Set only after registration succeeds, so a failed install can be tried again.
  s.installed = true;
  return true;
}

void RemoveSqliteSyncListener() {
  ListenerState& s = State();
  std::lock_guard lock(s.mutex);
  // Files still open through our VFS keep forwarding, now without a callback. They can, because
  // State() is not freed and kFileMethods is static.
  s.onSync = nullptr;
  if (!s.installed) return;
  // Unregistering makes the next registered file system the default again.
  sqlite3_vfs_unregister(&s.vfs);
  if (s.below) sqlite3_vfs_register(s.below, 1);
  s.installed = false;
}

}  // namespace engine
