// Start-up of the browser build, run inside the module before main(): the data folder lives on
// the page's IndexedDB, read in before the game starts and copied back after every write.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // Files a test hands the page before it loads ({path: text or Uint8Array}), such as an
  // --input script or a WAV for --mic.
  var given = (typeof window !== 'undefined' && window['mimicatFiles']) || {};
  Object.keys(given).forEach(function (path) {
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')) || '/');
    FS.writeFile(path, given[path]);
  });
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
  var failed = false;
  // One copy at a time; writes that land while one runs are taken by the next.
  function persist() {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      // Said once: without IndexedDB (some private windows) every write would fail alike.
      if (err && !failed) console.error('mimicat: cannot store data in the browser (' + err +
                                        '); what the game stores lasts until the page closes');
      if (err) failed = true;
      if (Module['onPersisted']) Module['onPersisted'](!err);
      if (again) {
        again = false;
        persist();
      }
    });
  }
  Module['mimicatPersist'] = persist;
  // Ends the run after the frame under way, as --frames would: its outputs are written and
  // onGameEnd is told.
  Module['mimicatEndRun'] = function () {
    Module['mimicatEndAsked'] = true;
  };
  // True when every write so far has reached IndexedDB (tests wait on it before closing).
  Module['mimicatPersisted'] = function () {
    return !running && !again;
  };
})();

// Browsers start sound only after a gesture. OpenAL resumes its context on a key, a mouse press
// or a touch start; some phones unlock sound only when the touch ends, so that resumes it too.
(function () {
  function contexts() {
    var out = [];
    if (typeof AL !== 'undefined') {
      if (AL.currentCtx && AL.currentCtx.audioCtx) out.push(AL.currentCtx.audioCtx);
      if (AL.sharedCaptureAudioCtx) out.push(AL.sharedCaptureAudioCtx);
    }
    return out;
  }
  function resume() {
    contexts().forEach(function (ctx) {
      if (ctx.state === 'suspended') ctx.resume();
    });
  }
  ['touchend', 'click', 'keyup'].forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
  // The playback context's state ('suspended', 'running'), or 'none' (for tests).
  Module['mimicatSoundState'] = function () {
    return AL.currentCtx && AL.currentCtx.audioCtx ? AL.currentCtx.audioCtx.state : 'none';
  };
})();
