// Start-up of the browser build, run inside the module before main(): the data folder lives on
// the page's IndexedDB, read in before the game starts and copied back after every write.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('mimicat-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('mimicat: cannot read the stored data, starting afresh: ' + err);
    removeRunDependency('mimicat-data');
  });
});

(function () {
  var running = false;
  var again = false;
  // One copy at a time; writes that land while one runs are taken by the next.
  function persist() {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('mimicat: cannot store data in the browser: ' + err);
      if (Module['onPersisted']) Module['onPersisted'](!err);
      if (again) {
        again = false;
        persist();
      }
    });
  }
  Module['mimicatPersist'] = persist;
  // True when every write so far has reached IndexedDB (tests wait on it before closing).
  Module['mimicatPersisted'] = function () {
    return !running && !again;
  };
})();
