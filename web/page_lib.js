// What the page host calls in the page (web/page.js sets these up on Module).
mergeInto(LibraryManager.library, {
  // The 640 x 480 RGBA picture at `rgba`, and `count` rectangles of it
  // (x, y, width, height) that changed.
  gorimon_present: function (rgba, rects, count) {
    Module.gorimonPresent(HEAPU8.buffer, rgba, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count));
  },
  gorimon_play_cue: function (name) {
    Module.gorimonPlayCue(UTF8ToString(name));
  },
  gorimon_set_title: function (text) {
    document.title = UTF8ToString(text);
  },
  gorimon_shot: function (path) {
    Module.gorimonShot(UTF8ToString(path));
  },
  gorimon_replay_done: function (status, message) {
    Module.gorimonReplayDone(status, UTF8ToString(message));
  },
  // A replay's trace, a piece at a time: `length` bytes of UTF-8 at `text`.
  gorimon_trace: function (text, length) {
    Module.gorimonTrace(HEAPU8.subarray(text, text + length));
  },
  // Bytes of the script the page holds (page.js's scriptBytes) from `at`,
  // at most `length`, into `buffer`: how many, 0 at its end.
  gorimon_script_read: function (buffer, length, at) {
    return Module.gorimonScriptRead(HEAPU8.subarray(buffer, buffer + length), at);
  },
  // The sound's level as the game keeps it, and the samples' factor.
  gorimon_sound: function (muted, volume, gain) {
    Module.gorimonSound(muted, volume, gain);
  },
  // What goes over the canvas (LiveOverlay): the watching and its speed, the
  // badge's and the note's words, the card, a menu waiting for Enter.
  gorimon_overlay: function (watch, speed, badge, note, card, menuWaiting) {
    Module.gorimonOverlay(watch, speed, UTF8ToString(badge), UTF8ToString(note), card, menuWaiting);
  },
  // A game of the player's own ended, for the hall of fame (web/fame.js).
  gorimon_game_ended: function (score, day, startMs, lengthMs, recording) {
    Module.gorimonGameEnded(score, day, startMs, lengthMs, UTF8ToString(recording));
  },
  // The recording of the game that set the high score, to keep.
  gorimon_keep_best: function (recording) {
    Module.gorimonKeepBest(UTF8ToString(recording));
  },
  gorimon_toggle_fullscreen: function () {
    Module.gorimonToggleFullscreen();
  },
  // The browser's storage; a browser that keeps none (or refuses) reads
  // as empty and fails to write.
  gorimon_storage_get__deps: ['$stringToNewUTF8'],
  gorimon_storage_get: function (key) {
    let value = null;
    try {
      value = localStorage.getItem(UTF8ToString(key));
    } catch (e) {}
    return value === null ? 0 : stringToNewUTF8(value);
  },
  gorimon_storage_set: function (key, value) {
    try {
      localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },
});
