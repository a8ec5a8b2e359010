// The page's side of the browser edge (an Emscripten JavaScript library): the canvas, the
// pointer, the hidden text field for input methods, Web Audio, the Fullscreen API, new tabs.
mergeInto(LibraryManager.library, {
  $KV: {
    platform: 0,
    canvas: null,
    ctx: null,
    field: null,
    audio: null,      // the AudioContext, made at the first gesture
    cues: {},         // alias -> {bytes, buffer, source, gain}
    fontState: 0,     // 0 not asked, 1 loading, 2 here, 3 failed
    glyphCanvas: null,
    image: null,      // the ImageData the puts copy from, and where in memory its pixels are
    imageAt: 0,
    // The canvas is wanted by the first picture, which comes before the page's events.
    setup: function() {
      if (KV.ctx) return;
      KV.canvas = document.getElementById('screen');
      // Desynchronized: a put reaches the screen without a frame of the whole page around it,
      // which costs the tab about a third less for each change of the picture; the pixels shown
      // are the same. The page's first picture asks for the same context (index.html).
      KV.ctx = KV.canvas.getContext('2d', {desynchronized: true});
      KV.field = document.getElementById('field');
      window.korvanePlaceField = KV.placeField;
      window.korvaneGesture = KV.gesture;
      KV.fit();
      if (!window.korvaneLayout) window.addEventListener('resize', KV.fit);
    },
    fit: function() {
      // The page lays the game out (index.html); alone, the largest whole-number scale that fits.
      if (window.korvaneLayout) { window.korvaneLayout(); return; }
      var k = Math.max(1, Math.floor(Math.min(window.innerWidth / 640, window.innerHeight / 480)));
      KV.canvas.style.width = (640 * k) + 'px';
      KV.canvas.style.height = (480 * k) + 'px';
    },
    // The name box's place, in the CSS pixels of the view that shows the canvas.
    fieldRect: null,
    placeField: function() {
      var r = KV.fieldRect, f = KV.field;
      if (!r) return;
      var v = window.korvaneView || {c: KV.canvas.getBoundingClientRect().width / 640, ox: 0, oy: 0};
      f.style.left = ((r[0] - v.ox) * v.c) + 'px';
      f.style.top = ((r[1] - v.oy) * v.c) + 'px';
      f.style.width = (r[2] * v.c) + 'px';
      f.style.height = (r[3] * v.c) + 'px';
    },
    // Client pixel of a pointer event: the canvas's CSS box is exactly 640k x 480k, wherever the
    // view clips it.
    at: function(e) {
      var r = KV.canvas.getBoundingClientRect();
      var k = r.width / 640;
      return [Math.floor((e.clientX - r.left) / k), Math.floor((e.clientY - r.top) / k)];
    },
    button: function(e) {
      if (e.pointerType === 'touch' || e.pointerType === 'pen') return 1;
      return e.button === 2 ? 2 : e.button === 1 ? 4 : 1;
    },
    gesture: function() {
      KV.lastInput = performance.now();
      // Audio may start only with a gesture of the player's.
      if (KV.audio) {
        // Held by the browser until a gesture (not put to sleep here): let it run.
        if (KV.audio.state === 'suspended' && !KV.asleep) KV.audio.resume();
        return;
      }
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try { KV.audio = new AC(); } catch (e) { KV.audio = null; return; }
      for (var alias in KV.cues) KV.decode(alias);
      KV.restLater(0);
    },
    // Idle means idle: once the last cue has ended and a rest has passed in silence the context
    // is suspended, so that the browser's audio process sleeps too; the next cue wakes it and
    // starts as it resumes. A timer whose tick played a cue last time (the endless game's new
    // block) has it woken a tenth of a second ahead of its next tick (korvane_page_cue_ready),
    // so that its cue finds it awake. While the player plays the rest is a second, so that a
    // quick run of cues never waits for a wake. With no input for a few seconds (the endless game left alone,
    // a cue every few seconds) it is only the time the cue's last samples take to reach the
    // speaker, as the browser tells it (the context's own latency and the output's), and a
    // little over for the timer; a browser that cannot tell gets a quarter of a second. A running
    // context costs the tab several percent of a core even while it plays nothing, and its whole
    // cost is the time it runs: with a second's rest it ran a third of the time.
    REST_PLAYING: 1,     // seconds
    REST_UNKNOWN: 0.25,  // idle, where the browser does not say how late its output is
    REST_OVER: 0.05,     // idle, beyond the latencies the browser gives
    IDLE_AFTER: 3000,    // ms without a press, a key or a pointer move
    lastInput: 0,
    asleep: false,
    suspending: false, // the suspension under way
    waking: null,      // the resume under way
    restTimer: 0,
    restIdle: function() {
      var a = KV.audio, out = a ? a.outputLatency : undefined, base = a ? a.baseLatency : undefined;
      if (typeof out !== 'number' || typeof base !== 'number' || !(out >= 0) || !(base >= 0))
        return KV.REST_UNKNOWN;
      return base + out + KV.REST_OVER;
    },
    restLater: function(seconds) {
      var idle = performance.now() - KV.lastInput > KV.IDLE_AFTER;
      var rest = idle ? KV.restIdle() : Math.max(KV.REST_PLAYING, KV.restIdle());
      clearTimeout(KV.restTimer);
      KV.restTimer = setTimeout(KV.rest, Math.ceil((seconds + rest) * 1000));
    },
    rest: function() {
      var a = KV.audio;
      if (!a || a.state !== 'running' || KV.waking) return;
      var left = 0;
      for (var alias in KV.cues) {
        var cue = KV.cues[alias];
        if (cue.source) left = Math.max(left, cue.ends - a.currentTime);
      }
      if (left > 0) { KV.restLater(left); return; }
      KV.asleep = true;
      KV.suspending = true;
      window.korvaneAudioNaps = (window.korvaneAudioNaps || 0) + 1;
      var done = function() { KV.suspending = false; };
      a.suspend().then(done, done);
    },
    // Wakes the sleeping context; `then` runs once its promise is kept.
    wake: function(then) {
      var a = KV.audio;
      if (!KV.waking) {
        KV.waking = [];
        a.resume().then(function() {
          var waiting = KV.waking;
          KV.waking = null;
          KV.asleep = false;
          waiting.forEach(function(f) { f(); });
        }, function() { KV.waking = null; });
      }
      KV.waking.push(then);
    },
    decode: function(alias) {
      var cue = KV.cues[alias];
      if (!KV.audio || !cue || cue.buffer || cue.decoding) return;
      cue.decoding = true;
      var copy = cue.bytes.slice().buffer;
      try {
        KV.audio.decodeAudioData(copy, function(b) { cue.buffer = b; }, function() {});
      } catch (e) {}
    },
    withString: function(s, f) {
      var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
      stringToUTF8(s, p, n);
      try { f(p); } finally { _free(p); }
    },
    loadFont: function() {
      if (KV.fontState !== 0 || typeof FontFace === 'undefined') return;
      KV.fontState = 1;
      // A subset of the face (scripts/web): what it lacks is drawn in the system's face.
      var name = 'name-face.woff2';
      var face = new FontFace('KorvaneGothic',
                              'url(' + (window.korvaneFile ? window.korvaneFile(name) : name) + ')');
      face.load().then(function(f) {
        document.fonts.add(f);
        KV.fontState = 2;
        _korvane_font_arrived();
      }, function() { KV.fontState = 3; });
    },
  },

  korvane_page_init__deps: ['$KV', 'malloc', 'free'],
  korvane_page_init: function(platform) {
    KV.platform = platform;
    KV.setup();
    var c = KV.canvas;
    c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    c.addEventListener('pointerdown', function(e) {
      e.preventDefault();
      KV.gesture();
      // The canvas keeps the pointer until the buttons are up, wherever it goes.
      try { c.setPointerCapture(e.pointerId); } catch (err) {}
      var p = KV.at(e);
      _korvane_pointer(KV.platform, 0, p[0], p[1], KV.button(e));
      if (KV.field.dataset.on === '1') KV.field.focus({preventScroll: true});
    });
    c.addEventListener('pointermove', function(e) {
      KV.lastInput = performance.now();
      var p = KV.at(e);
      _korvane_pointer(KV.platform, 1, p[0], p[1], 0);
    });
    var up = function(e) {
      var p = KV.at(e);
      _korvane_pointer(KV.platform, 2, p[0], p[1], KV.button(e));
    };
    c.addEventListener('pointerup', up);
    c.addEventListener('pointercancel', up);
    window.addEventListener('keydown', KV.gesture, true);
    var f = KV.field;
    f.addEventListener('compositionupdate', function(e) {
      KV.withString(e.data || '', function(p) { _korvane_compose(KV.platform, p); });
    });
    f.addEventListener('compositionend', function(e) {
      KV.withString('', function(p) { _korvane_compose(KV.platform, p); });
      KV.withString(e.data || '', function(p) { _korvane_text(KV.platform, p); });
      f.value = '';
    });
    f.addEventListener('input', function(e) {
      if (e.isComposing) return;
      var v = f.value;
      f.value = '';
      if (v) KV.withString(v, function(p) { _korvane_text(KV.platform, p); });
    });
    // The game's sheets and the glyphs come after the first picture: the program holds the
    // player's input until they are here.
    var sheetsHere = function() {
      window.korvaneSheetsAt = performance.now();  // (for the tests)
      _korvane_sheets_arrived(KV.platform);
    };
    if (typeof window.korvaneLoadSheets === 'function')
      window.korvaneLoadSheets(sheetsHere);
    else
      sheetsHere();
    // The sounds come in a package of their own, after the first picture.
    if (typeof window.korvaneLoadSounds === 'function')
      window.korvaneLoadSounds(function() { _korvane_sounds_arrived(KV.platform); });
    if (window.korvaneFirstFrame) window.korvaneFirstFrame();
    // What the player did while the page showed the title before the program ran comes now, in
    // order, once the program listens for keys too.
    if (window.korvaneEarlyInput) window.korvaneEarlyInput();
  },

  korvane_page_put__deps: ['$KV'],
  korvane_page_put: function(rgba, width, height, x, y, w, h) {
    KV.setup();
    // One ImageData over the window's pixels in the program's memory, made again only when they
    // moved (the memory grew, or another window is shown): a put leaves no garbage behind.
    var image = KV.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || KV.imageAt !== rgba ||
        image.width !== width || image.height !== height) {
      var data = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      image = KV.image = new ImageData(data, width, height);
      KV.imageAt = rgba;
    }
    KV.ctx.putImageData(image, 0, 0, x, y, w, h);
    if (window.korvaneAfterPut) window.korvaneAfterPut(x, y, w, h);
    KV.frames = (KV.frames || 0) + 1;
    if (KV.frames === 1) {
      // The page may have shown these very pixels already (index.html): then that was the
      // first picture.
      window.korvaneProgramFirstFrameAt = performance.now();
      if (window.korvaneFirstFrameAt === undefined)
        window.korvaneFirstFrameAt = window.korvaneProgramFirstFrameAt;
      // The face for what the name box is given comes later, never before the first picture.
    }
  },

  // The title's pictures as PAM (index.html has them decoded before the program starts): their
  // size, and a copy into the program's memory, after which the page lets them go.
  korvane_page_title_size: function(index) {
    var t = window.korvaneTitles && window.korvaneTitles[index];
    return t ? t.length : 0;
  },
  korvane_page_title_take: function(index, out) {
    HEAPU8.set(window.korvaneTitles[index], out);
    window.korvaneTitles[index] = null;
  },

  korvane_page_text_input__deps: ['$KV'],
  korvane_page_text_input: function(on, x, y, w, h) {
    KV.setup();
    var f = KV.field;
    if (on) {
      KV.loadFont();
      KV.fieldRect = [x, y, w, h];
      KV.placeField();
      if (f.dataset.on !== '1') {
        f.dataset.on = '1';
        f.focus({preventScroll: true});
      }
    } else if (f.dataset.on === '1') {
      KV.fieldRect = null;
      f.dataset.on = '0';
      f.value = '';
      f.blur();
    }
  },

  // What the program shows now, for the page's control bar (bits, see korvane-web.cpp).
  korvane_page_state: function(state) {
    if (window.korvaneState) window.korvaneState(state);
  },

  korvane_page_fullscreen: function() {
    var d = document;
    if (d.fullscreenElement) {
      if (d.exitFullscreen) d.exitFullscreen().catch(function() {});
    } else if (d.documentElement.requestFullscreen) {
      d.documentElement.requestFullscreen().catch(function() {});
    }
  },

  korvane_page_open_url: function(url) {
    // A new tab that cannot reach back into the game's page.
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  // The value of `name` in the page's address into `out`, cut to `size` bytes with its end;
  // returns the bytes the whole of it takes with its end, 0 if there is none.
  korvane_page_param: function(name, out, size) {
    var s = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (s === null) return 0;
    stringToUTF8(s, out, size);
    return lengthBytesUTF8(s) + 1;
  },

  korvane_page_failed: function(why) {
    if (window.korvaneFailed) window.korvaneFailed(UTF8ToString(why));
  },

  korvane_page_glyph__deps: ['$KV'],
  korvane_page_glyph: function(code, px, bold, ascent, out, bw, bh, pad, provisional) {
    if (!KV.glyphCanvas) {
      KV.glyphCanvas = document.createElement('canvas');
    }
    var g = KV.glyphCanvas;
    g.width = bw; g.height = bh;
    var ctx = g.getContext('2d', {willReadFrequently: true});
    if (!ctx) return -1;
    KV.loadFont();
    ctx.clearRect(0, 0, bw, bh);
    ctx.font = (bold ? 'bold ' : '') + px + 'px KorvaneGothic, sans-serif';
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    var s = String.fromCodePoint(code);
    ctx.fillText(s, pad, ascent);
    var a = ctx.getImageData(0, 0, bw, bh).data;
    for (var i = 0; i < bw * bh; i++) HEAPU8[out + i] = a[i * 4 + 3];
    HEAP32[provisional >> 2] = KV.fontState === 2 ? 0 : 1;
    return Math.round(ctx.measureText(s).width);
  },

  korvane_page_cue_open__deps: ['$KV'],
  korvane_page_cue_open: function(alias, bytes, length) {
    var name = UTF8ToString(alias);
    KV.cues[name] = {bytes: HEAPU8.slice(bytes, bytes + length)};
    KV.decode(name);
  },

  korvane_page_cue_play__deps: ['$KV'],
  korvane_page_cue_play: function(alias) {
    var cue = KV.cues[UTF8ToString(alias)];
    var a = KV.audio;
    if (!cue || !cue.buffer || !a) return;
    // Held by the browser until a gesture (not put to sleep here): silent, as ever.
    if (a.state !== 'running' && !KV.asleep && !KV.waking) return;
    var token = {};
    cue.wanted = token;
    // How many cues were asked for and started, and the longest a cue waited for a sleeping
    // context to wake (the end-to-end test and tools/web-budget.mjs read them).
    var stats = window.korvaneCueStats || (window.korvaneCueStats = {asked: 0, started: 0, late: 0});
    var asked = performance.now();
    stats.asked++;
    var start = function() {
      stats.started++;
      var t = a.currentTime;
      // One instance a cue: the running one fades out over 4 ms while the new one starts.
      if (cue.source) {
        cue.gain.gain.setValueAtTime(1, t);
        cue.gain.gain.linearRampToValueAtTime(0, t + 0.004);
        try { cue.source.stop(t + 0.004); } catch (e) {}
      }
      var gain = a.createGain();
      gain.connect(a.destination);
      var src = a.createBufferSource();
      src.buffer = cue.buffer;
      src.connect(gain);
      src.onended = function() { if (cue.source === src) { cue.source = null; } gain.disconnect(); };
      src.start(t);
      cue.source = src;
      cue.gain = gain;
      cue.ends = t + cue.buffer.duration;
    };
    if (!KV.asleep && !KV.waking) {
      start();
      KV.restLater(cue.buffer.duration);
    } else if (!KV.suspending) {
      // Asleep or waking: the cue goes on the context's clock now and sounds with its first
      // samples, without waiting for the wake's answer to come back to this thread. Its wait is
      // counted to that answer all the same.
      start();
      KV.wake(function() {
        stats.late = Math.max(stats.late, performance.now() - asked);
        KV.restLater(0);
      });
    } else {
      // Being put to sleep, it still runs until the suspension is done: a cue started now would
      // be cut by it. This one waits for the wake.
      KV.wake(function() {
        stats.late = Math.max(stats.late, performance.now() - asked);
        if (cue.wanted !== token) { stats.asked--; return; }  // stopped, or played again, first
        start();
        KV.restLater(cue.buffer.duration);
      });
    }
  },

  // A tick that played a cue last time comes in `ms`: a sleeping context wakes for it now and
  // rests again only after it, whether it sounds or not.
  korvane_page_cue_ready__deps: ['$KV'],
  korvane_page_cue_ready: function(ms) {
    var a = KV.audio;
    // Only a context put to sleep here: one the browser holds until a gesture stays held.
    if (!a || !KV.asleep || KV.waking) return;
    window.korvaneAudioReadied = (window.korvaneAudioReadied || 0) + 1;
    KV.wake(function() { KV.restLater(ms / 1000); });
  },

  korvane_page_cue_stop__deps: ['$KV'],
  korvane_page_cue_stop: function(alias) {
    var cue = KV.cues[UTF8ToString(alias)];
    if (cue) cue.wanted = null;
    if (cue && cue.source) {
      try { cue.source.stop(); } catch (e) {}
      cue.source = null;
    }
  },

  korvane_page_cue_close__deps: ['$KV'],
  korvane_page_cue_close: function(alias) {
    var name = UTF8ToString(alias);
    var cue = KV.cues[name];
    if (cue && cue.source) { try { cue.source.stop(); } catch (e) {} }
    delete KV.cues[name];
  },
});
