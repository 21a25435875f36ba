// Boot check of the entry page: a classic script of the page's own origin that
// runs whether or not the application bundle loads or runs. It takes the
// resume mark of a page that handed the student over during this opening, and
// shows the load-failure fallback when nothing has mounted after 15 s.
// Written for old engines too (no modules, no arrow functions).

function bootCheck(win, doc, clock) {
  'use strict';
  var RESUME_KEY = 'moravine.boot-resume';
  var RESUME_PARAM = 'boot-resume';
  var RESUME_WINDOW_MS = 10000;
  var WAIT_MS = 15000;

  function markOf(raw) {
    if (raw === null || raw === undefined || raw === '') return null;
    var n = Number(raw);
    return isFinite(n) ? n : null;
  }

  function paramName(pair) {
    var name = pair.split('=')[0].replace(/\+/g, ' ');
    try {
      return decodeURIComponent(name);
    } catch (e) {
      return name;
    }
  }

  // The session key is read and removed; unreadable storage means no mark.
  function sessionMark() {
    try {
      var storage = win.sessionStorage;
      var raw = storage.getItem(RESUME_KEY);
      if (raw !== null) storage.removeItem(RESUME_KEY);
      return markOf(raw);
    } catch (e) {
      return null;
    }
  }

  // The query key is read and taken out of the address; the rest of the
  // query stays byte for byte, with the path and the fragment.
  function queryMark() {
    var loc = win.location;
    var search = loc.search || '';
    if (search.length < 2) return null;
    var kept = [];
    var mark = null;
    var pairs = search.slice(1).split('&');
    for (var i = 0; i < pairs.length; i++) {
      if (paramName(pairs[i]) === RESUME_PARAM) {
        var eq = pairs[i].indexOf('=');
        var value = markOf(eq < 0 ? '' : pairs[i].slice(eq + 1));
        if (value !== null && (mark === null || value > mark)) mark = value;
      } else {
        kept.push(pairs[i]);
      }
    }
    if (kept.length === pairs.length) return null;
    try {
      var rest = kept.join('&');
      win.history.replaceState(win.history.state, '', loc.pathname + (rest ? '?' + rest : '') + (loc.hash || ''));
    } catch (e) {
      // The address keeps the key; the mark still counts.
    }
    return mark;
  }

  // The logo stands assembled at once and only breathes.
  function finishLogo() {
    var logo = doc.querySelector('#boot-cover svg');
    if (!logo || typeof logo.getAnimations !== 'function') return;
    var all = logo.getAnimations({ subtree: true });
    for (var i = 0; i < all.length; i++) {
      var timing = all[i].effect && all[i].effect.getComputedTiming();
      if (timing && isFinite(timing.endTime)) all[i].finish();
    }
  }

  function resume() {
    var fromSession = sessionMark();
    var fromQuery = queryMark();
    var mark = fromSession === null ? fromQuery : fromQuery === null ? fromSession : Math.max(fromSession, fromQuery);
    if (mark === null) return false;
    var age = clock.now() - mark;
    if (age < 0 || age >= RESUME_WINDOW_MS) return false;
    finishLogo();
    return true;
  }

  function showFallback() {
    var app = doc.getElementById('app');
    if (app && app.firstElementChild) return;
    var fallback = doc.getElementById('boot-fallback');
    if (!fallback) return;
    fallback.hidden = false;
    var cover = doc.getElementById('boot-cover');
    if (cover && cover.parentNode) cover.parentNode.removeChild(cover);
    var button = fallback.querySelector('button');
    if (button) {
      button.addEventListener('click', function () {
        win.location.reload();
      });
    }
    // The application may still mount late: then it is all that shows.
    if (app && win.MutationObserver) {
      var watch = new win.MutationObserver(function () {
        if (!app.firstElementChild) return;
        fallback.hidden = true;
        watch.disconnect();
      });
      watch.observe(app, { childList: true });
    }
  }

  var resumed = resume();
  clock.setTimeout(showFallback, WAIT_MS);
  return { resumed: resumed };
}

if (typeof window === 'object' && window && typeof document === 'object' && document) {
  bootCheck(window, document, {
    now: function () {
      return Date.now();
    },
    setTimeout: function (fn, ms) {
      return window.setTimeout(fn, ms);
    },
  });
}
