// Runs inside the game's module before main: mounts the persistent folder over IndexedDB and
// loads what an earlier visit saved there before the game opens its progress store. Without
// IndexedDB (some private windows) the folder stays in memory and the game starts fresh.
Module.preRun = Module.preRun || [];
Module.preRun.push(function mountPersistentFolder() {
  var folder = "/persist";  // engine::kPersistentFolder
  FS.mkdir(folder);
  try {
    FS.mount(IDBFS, {}, folder);
  } catch (error) {
    console.warn("No IndexedDB: the progress lasts only while the page is open (" + error + ")");
    return;
  }
  addRunDependency("persistent-folder");
  FS.syncfs(true, function (error) {
    if (error) console.warn("The saved progress could not be read: " + error + "; the game starts fresh");
    Module.persistentLoaded = !error;
    removeRunDependency("persistent-folder");
  });
});
