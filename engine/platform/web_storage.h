// The browser's persistent folder. A page's files live in memory; the page (app/web/pre.js)
// mounts this folder over IndexedDB and loads it before the game starts, and the game copies it
// back after every committed write of the key-value store, so a reload finds what was saved.
// Browser build only (Emscripten).
#pragma once

namespace engine {

// The folder the page mounts over IndexedDB; the data directory in the browser.
inline constexpr const char* kPersistentFolder = "/persist";

// Copies the persistent folder to IndexedDB once the current call into the game has returned
// (so a commit in progress is complete), coalescing requests: while a copy runs, later requests
// make one more copy after it. The page's Module.persistentStore counts copies and failures.
void SchedulePersistentFlush();

}  // namespace engine
