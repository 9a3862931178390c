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
  Module['mimicatSoundContexts'] = contexts;
  // The playback context's state ('suspended', 'running'), or 'none' (for tests).
  Module['mimicatSoundState'] = function () {
    return AL.currentCtx && AL.currentCtx.audioCtx ? AL.currentCtx.audioCtx.state : 'none';
  };
})();

// The page's master limiter: the browser's OpenAL mixes every source into one gain node; that
// node goes through the desktop's limiter (limiter-worklet.js running mimicat-limiter.wasm)
// on its way to the speakers. Until the worklet is ready the sound goes straight out.
(function () {
  function route() {
    var ctx = typeof AL !== 'undefined' && AL.currentCtx;
    if (!ctx || ctx.mimicatRouted) return;
    ctx.mimicatRouted = true;
    var ac = ctx.audioCtx;
    if (!ac.audioWorklet || typeof AudioWorkletNode === 'undefined') {
      console.warn('mimicat: this browser has no AudioWorklet; the sound plays without its limiter');
      return;
    }
    Promise.all([
      fetch('mimicat-limiter.wasm').then(function (r) {
        if (!r.ok) throw new Error('mimicat-limiter.wasm: ' + r.status);
        return r.arrayBuffer();
      }),
      ac.audioWorklet.addModule('limiter-worklet.js')
    ]).then(function (got) {
      var node = new AudioWorkletNode(ac, 'mimicat-limiter', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
        channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
        processorOptions: {wasm: got[0]}
      });
      ctx.gain.disconnect();
      ctx.gain.connect(node);
      node.connect(ac.destination);
      Module['mimicatSoundOut'] = node;
    }).catch(function (e) {
      console.warn('mimicat: the sound plays without its limiter: ' + e);
    });
  }
  Module['mimicatRouteSound'] = route;
  // The game opens its sound device in main(); the first frame finds it there.
  var before = Module['preMainLoop'];
  Module['preMainLoop'] = function () {
    route();
    return before ? before() : undefined;
  };
  // The moment the first picture is drawn (the loop's first call loads the scene), for the
  // page's loading screen and its measures (bench/lighthouse.py).
  var after = Module['postMainLoop'];
  var drawn = false;
  Module['postMainLoop'] = function () {
    if (!drawn && Module['mimicatFrames'] >= 1) {
      drawn = true;
      if (typeof performance !== 'undefined' && performance.mark) performance.mark('mimicat-first-frame');
      if (Module['onFirstFrame']) Module['onFirstFrame']();
    }
    if (after) after();
  };
})();

// A good guest on a phone: while the page is hidden (another tab, a locked screen) the game's
// loop and its sound stop, and what it holds is stored, since a hidden page may be ended
// unasked; it goes on where it was when the page shows again.
(function () {
  var paused = false;
  var suspended = [];  // the sound contexts this pause stopped, to start again
  function pause() {
    if (paused || !Module['pauseMainLoop']) return;
    paused = true;
    Module['pauseMainLoop']();
    suspended = Module['mimicatSoundContexts']().filter(function (c) { return c.state === 'running'; });
    suspended.forEach(function (c) { c.suspend(); });
    if (Module['_mimicat_store']) Module['_mimicat_store']();
    Module['mimicatPersist']();
    console.log('mimicat: paused while hidden');
  }
  function resume() {
    if (!paused) return;
    paused = false;
    suspended.forEach(function (c) { c.resume(); });
    suspended = [];
    Module['resumeMainLoop']();
    console.log('mimicat: going on');
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pause(); else resume();
  });
  // A page put away whole (the back-forward cache, a phone closing it) stores first too.
  window.addEventListener('pagehide', pause);
  window.addEventListener('pageshow', function () { if (document.visibilityState !== 'hidden') resume(); });
  Module['mimicatPaused'] = function () { return paused; };
})();

// A short buzz on a landing, a death and a reward, where the browser has a vibration and the
// player has touched the page (before that a browser refuses it, with a complaint).
(function () {
  var patterns = [[12], [60, 40, 90], [20, 30, 20]];  // by eng::Buzz
  Module['mimicatVibrate'] = function (kind) {
    if (typeof navigator === 'undefined' || !navigator.vibrate || !patterns[kind]) return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    navigator.vibrate(patterns[kind]);
  };
})();
