#include "engine/platform/web_storage.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The copy runs on the page's event loop: FS.syncfs reads the files and writes IndexedDB
// asynchronously, and the timeout of 0 lets the SQLite commit that asked finish first.
EM_JS(void, trickshot_schedule_persistent_flush, (), {
  var s = Module.persistentStore ||
          (Module.persistentStore = {scheduled : false, running : false, again : false, flushes : 0, failures : 0, lastError : ""});
  if (!s.flush) {
    s.flush = function() {
      if (s.running) {
        s.again = true;
        return;
      }
      s.running = true;
      FS.syncfs(false, function(error) {
        s.running = false;
        if (error) {
          s.failures++;
          s.lastError = String(error);
          console.warn("The saved progress could not be written to IndexedDB: " + s.lastError);
        } else {
          s.flushes++;
        }
        if (s.again) {
          s.again = false;
          s.flush();
        }
      });
    };
  }
  if (s.scheduled) return;
  s.scheduled = true;
  setTimeout(function() {
    s.scheduled = false;
    s.flush();
  }, 0);
});

namespace engine {
void SchedulePersistentFlush() { trickshot_schedule_persistent_flush(); }
}  // namespace engine
#endif
