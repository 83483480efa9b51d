// The page's hall of fame: the ten best games played in this browser, each
// with its recording, and the shared board when the site is served by
// gorimon-server.
//
// Kept in IndexedDB (database "gorimon"): the store "fame" holds the table
// (the text of src/host/hall_of_fame.h, key "table"), the player's name
// ("name") and whether it was asked ("asked"); the store "games" holds each
// entry's recording under its id, and the recording of the game that set
// the high score ("best"). The high score itself stays in localStorage,
// read at once as the game starts; IndexedDB is opened only after that, so
// it never changes a game's first frames or its recording.
//
// Who enters and where is the module's (page_fame_*: the C++ rules); the
// table is entered as stored when the write happens, so two pages of the
// game never lose each other's games. A page that kept a high score and its
// best game in localStorage before this gets them as its first entry.
// A write the browser refuses (its storage full) is said on the page: the
// score is kept without its recording when there is room for that. A
// browser without IndexedDB keeps the best game in localStorage, as the
// page did before, and says that its games cannot enter.
//
// The shared board: the page asks api/health; a server that answers
// {"ok":true} has one, and the panel shows its best ten (api/scores), each
// to watch (api/games/ID). After a game, a button sends its recording with
// the player's name (POST api/games): never without that click.
'use strict';

window.gorimonFame = function (host) {
  // host: { module, language, watch(bytes, fromMs) -> error or null,
  //         closeMenus(), state (window.gorimon) }
  const HIGH_SCORE_KEY = 'gorimon.highScore', OLD_BEST_KEY = 'gorimon.bestGame';
  const DB_NAME = 'gorimon', FAME = 'fame', GAMES = 'games';
  const module = host.module;
  const WORDS = {
    ja: {
      title: '名誉の殿堂', you: 'あなたの名前:', noName: '（まだありません）', rename: '名前を変える',
      columns: ['順位', 'スコア', '日', '名前', '日時', '長さ', '録画'],
      caption: 'このブラウザで遊んだゲームのベスト10',
      empty: 'まだ記録はありません。スコアを取って終わったゲームが入ります。',
      watch: '見る', watchPlace: (n) => n + '位のゲームを見る', noRecording: '録画は残っていません',
      last: (score, rank) => '前のゲーム: ' + score + '点' + (rank ? '（' + rank + '位に入りました）' : ''),
      send: 'みんなのランキングに送る', sending: '送っています…', sent: (rank) => 'みんなのランキングで ' + rank + ' 位です。',
      notSent: (why) => '送れませんでした: ' + why,
      board: 'みんなのランキング', boardCaption: 'サーバーに送られたゲームのベスト10',
      boardColumns: ['順位', '名前', 'スコア', '日', '録画'], boardEmpty: 'まだ誰も送っていません。',
      boardDown: (why) => 'みんなのランキングを読めません: ' + why,
      watchFailed: (why) => 'この録画は再生できません: ' + why,
      close: '閉じる', day: (d) => d + '日目',
      nameTitle: '殿堂に残す名前', nameLabel: '名前（1〜16文字）', ok: 'OK', later: 'あとで',
      badName: (why) => 'この名前は使えません（' + why + '）',
      unavailable: (why) => 'このブラウザはページの記録を残せません（' + why + '）。',
      gameNotKept: (why) => 'スコアは殿堂に残しましたが、そのゲームの録画は残せませんでした: ' + why,
      notKept: (why) => 'このゲームを殿堂に残せませんでした: ' + why,
      bestNotKept: (why) => 'ハイスコアは残しましたが、そのゲームの録画は残せませんでした: ' + why,
      full: 'このブラウザの保存場所がいっぱいです', dismiss: '閉じる',
    },
    en: {
      title: 'Hall of fame', you: 'Your name:', noName: '(none yet)', rename: 'Change name',
      columns: ['#', 'Score', 'Day', 'Name', 'Date', 'Length', 'Game'],
      caption: 'The ten best games played in this browser',
      empty: 'No game here yet: a game that ends with a score enters.',
      watch: 'Watch', watchPlace: (n) => 'Watch the game in place ' + n, noRecording: 'Its recording was not kept',
      last: (score, rank) => 'Your last game: ' + score + ' points' + (rank ? ', in place ' + rank + '.' : '.'),
      send: 'Send to the shared board', sending: 'Sending…', sent: (rank) => 'On the shared board in place ' + rank + '.',
      notSent: (why) => 'Not sent: ' + why,
      board: 'Shared board', boardCaption: 'The ten best games sent to this server',
      boardColumns: ['#', 'Name', 'Score', 'Day', 'Game'], boardEmpty: 'Nobody has sent a game yet.',
      boardDown: (why) => 'The shared board cannot be read: ' + why,
      watchFailed: (why) => 'This recording cannot be watched: ' + why,
      close: 'Close', day: (d) => 'day ' + d,
      nameTitle: 'Your name for the hall of fame', nameLabel: 'Name (1 to 16 characters)', ok: 'OK', later: 'Later',
      badName: (why) => 'Not a name the boards take: ' + why,
      unavailable: (why) => 'This browser keeps no hall of fame for the page (' + why + ').',
      gameNotKept: (why) => 'The score is kept in the hall of fame, but its game could not be: ' + why,
      notKept: (why) => 'This game could not be kept in the hall of fame: ' + why,
      bestNotKept: (why) => 'The high score is kept, but its game could not be: ' + why,
      full: "this browser's storage for the page is full", dismiss: 'Close',
    },
  };
  const words = WORDS[host.language];
  const UNNAMED = host.language === 'en' ? 'Player' : 'ななし';  // as the module names games before a name
  const $ = (id) => document.getElementById(id);
  const button = $('fame-button'), panel = $('fame'), dialog = $('name-dialog'), kept = $('kept');
  const nameInput = $('name-input'), nameError = $('name-error');
  const status = panel.querySelector('.status');

  // What the tests (and the panel) read.
  const fame = (host.state.fame = {
    ready: false, unavailable: null, entries: [], recordings: {}, name: '', asked: false, hasBest: false,
    last: null,      // { score, rank }: the player's last game
    board: null,     // true when the server keeps a shared board, false when not, null before asking
    boardEntries: [], sent: null, kept: null,
  });

  // Strings into the module's memory and its answer back.
  function call(fn, strings, ...numbers) {
    const at = strings.map((s) => {
      const n = module.lengthBytesUTF8(s) + 1, p = module._malloc(n);
      module.stringToUTF8(s, p, n);
      return p;
    });
    try {
      return fn(...at, ...numbers);
    } finally {
      at.forEach((p) => module._free(p));
    }
  }
  const text = (fn, strings, ...numbers) => module.UTF8ToString(call(fn, strings, ...numbers));
  const json = (fn, strings, ...numbers) => JSON.parse(text(fn, strings, ...numbers));

  // IndexedDB, as promises: a transaction resolves once it is committed
  // (a write the browser refuses for room fails at the commit).
  let db = null;
  function openDb() {
    return new Promise((resolve, reject) => {
      let r;
      try {
        r = indexedDB.open(DB_NAME, 1);
      } catch (e) {
        reject(e);
        return;
      }
      r.onupgradeneeded = () => {
        r.result.createObjectStore(FAME);
        r.result.createObjectStore(GAMES);
      };
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  function run(stores, mode, body) {
    return new Promise((resolve, reject) => {
      let tx;
      try {
        tx = db.transaction(stores, mode);
      } catch (e) {
        reject(e);
        return;
      }
      let result;
      tx.oncomplete = () => resolve(result);
      tx.onabort = () => reject(tx.error || new DOMException('the write was abandoned', 'AbortError'));
      try {
        result = body(tx, (r) => (result = r));
      } catch (e) {
        tx.abort();
        reject(e);
      }
    });
  }
  const why = (e) => (e && e.name === 'QuotaExceededError' ? words.full : (e && (e.message || e.name)) || String(e));

  // Words that stay until they are put away: what could not be kept, a
  // line each.
  let told = [];
  function tell(message) {
    if (!told.includes(message)) told.push(message);
    fame.kept = told.join('\n');
    kept.querySelector('.words').textContent = fame.kept;
    kept.hidden = false;
  }
  kept.querySelector('[data-do="close"]').setAttribute('aria-label', words.dismiss);
  kept.querySelector('[data-do="close"]').addEventListener('click', () => {
    kept.hidden = true;
    told = [];
  });

  // The stored table as the panel shows it, and whose recordings are kept.
  let table = '';
  function know(stored, recordings) {
    table = stored;
    const list = json(module._page_fame_list, [stored]);
    if (list.warning) console.warn('gorimon: ' + list.warning);
    fame.entries = list.entries;
    if (recordings) fame.recordings = recordings;
    render();
  }
  function readAll() {
    return run([FAME, GAMES], 'readonly', (tx) => {
      const f = tx.objectStore(FAME), out = { table: '', name: '', asked: false, keys: [] };
      f.get('table').onsuccess = (e) => (out.table = e.target.result || '');
      f.get('name').onsuccess = (e) => (out.name = e.target.result || '');
      f.get('asked').onsuccess = (e) => (out.asked = !!e.target.result);
      tx.objectStore(GAMES).getAllKeys().onsuccess = (e) => (out.keys = e.target.result);
      return out;
    });
  }
  function learn(out) {
    fame.name = out.name;
    fame.asked = out.asked || !!out.name;
    fame.hasBest = out.keys.includes('best');
    know(out.table, Object.fromEntries(out.keys.map((k) => [k, true])));
  }

  // Opens the database; a first visit since the high score was kept in
  // localStorage alone makes that score (and its game) the first entry.
  async function load() {
    try {
      db = await openDb();
      const out = await readAll();
      if (!out.table) {
        const oldBest = storageGet(OLD_BEST_KEY) || '';
        const first = json(module._page_fame_first, [storageGet(HIGH_SCORE_KEY) || '', oldBest], Date.now() / 1000);
        const write = (withGames) => run([FAME, GAMES], 'readwrite', (tx) => {
          const f = tx.objectStore(FAME), g = tx.objectStore(GAMES);
          f.get('table').onsuccess = (e) => {
            if (e.target.result) return;  // another page of the game was first
            f.put(first.text, 'table');
            if (withGames && first.id) g.put(oldBest, first.id);
            if (withGames && oldBest) g.put(oldBest, 'best');
          };
        });
        try {
          await write(true);
          if (oldBest) storageRemove(OLD_BEST_KEY);  // IndexedDB has it now: its room goes back to localStorage
        } catch (e) {
          await write(false);
          tell(words.gameNotKept(why(e)));
        }
        learn(await readAll());
      } else {
        learn(out);
      }
    } catch (e) {
      fame.unavailable = why(e);
      console.warn('gorimon: no hall of fame in this browser: ' + fame.unavailable);
    }
    fame.ready = true;
    render();
  }
  function storageGet(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function storageRemove(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {}
  }
  const loaded = new Promise((resolve) => setTimeout(() => load().then(resolve), 0));

  // A game of the player's own ended: it enters the table if it earns a
  // place (the module's rules, on the table as stored now), its recording
  // with it; when there is no room for the recording, the entry alone.
  let lastRecording = '', lastId = '';
  async function gameEnded(score, day, startMs, lengthMs, recording) {
    const when = Math.floor(Date.now() / 1000);
    const id = 'g' + Date.now().toString(36) + '-' + score;
    fame.last = { score, rank: 0 };
    fame.sent = null;
    lastRecording = recording;
    lastId = id;
    render();
    await loaded;
    if (call(module._page_fame_rank, [table], score) === 0) return;
    if (!db) {
      tell(words.notKept(fame.unavailable));
      return;
    }
    let change = null;
    const enter = (withGame) => run([FAME, GAMES], 'readwrite', (tx) => {
      const f = tx.objectStore(FAME), g = tx.objectStore(GAMES);
      f.get('table').onsuccess = (e) => {
        change = json(module._page_fame_enter, [e.target.result || '', id, fame.name], score, day, when, lengthMs, startMs);
        if (change.warning) console.warn('gorimon: ' + change.warning);
        if (!change.rank) return;
        f.put(change.text, 'table');
        if (withGame) g.put(recording, id);
        for (const old of change.dropped) g.delete(old);
      };
    });
    try {
      await enter(true);
      fame.recordings[id] = true;
    } catch (e) {
      try {
        await enter(false);
        tell(words.gameNotKept(why(e)));
      } catch (e2) {
        tell(words.notKept(why(e2)));
        return;
      }
    }
    if (lastId === id) fame.last.rank = change.rank;
    for (const old of change.dropped) delete fame.recordings[old];
    know(change.text);
    if (change.rank && !fame.asked) askName();
  }

  // The game that set the high score, kept for "watch the best game".
  async function keepBest(recording) {
    await loaded;
    if (!db) {  // no IndexedDB here: where the page kept it before, if there is room
      try {
        localStorage.setItem(OLD_BEST_KEY, recording);
      } catch (e) {
        tell(words.bestNotKept(why(e)));
      }
      return;
    }
    try {
      await run([GAMES], 'readwrite', (tx) => tx.objectStore(GAMES).put(recording, 'best'));
      fame.hasBest = true;
    } catch (e) {
      tell(words.bestNotKept(why(e)));
    }
  }
  async function bestGame() {
    await loaded;
    if (!db) return storageGet(OLD_BEST_KEY);
    return run([GAMES], 'readonly', (tx, set) => {
      tx.objectStore(GAMES).get('best').onsuccess = (e) => set(e.target.result || null);
    });
  }
  function recordingOf(id) {
    return run([GAMES], 'readonly', (tx, set) => {
      tx.objectStore(GAMES).get(id).onsuccess = (e) => set(e.target.result || null);
    });
  }

  // The name: asked once, when a game first enters; changed in the panel.
  // The games played before the first name was given take it.
  let named = null;
  function askName() {
    return new Promise((resolve) => {
      named = resolve;
      dialog.querySelector('h2').textContent = words.nameTitle;
      $('name-label').textContent = words.nameLabel;
      dialog.querySelector('[data-do="ok"]').textContent = words.ok;
      dialog.querySelector('[data-do="later"]').textContent = words.later;
      nameInput.value = fame.name;
      nameError.textContent = '';
      nameInput.removeAttribute('aria-invalid');
      dialog.hidden = false;
      nameInput.focus({ preventScroll: true });
    });
  }
  function closeDialog(name) {
    dialog.hidden = true;
    if (dialog.contains(document.activeElement)) document.activeElement.blur();
    const done = named;
    named = null;
    if (!fame.asked) {
      fame.asked = true;
      if (db) run([FAME], 'readwrite', (tx) => tx.objectStore(FAME).put(true, 'asked')).catch(() => {});
    }
    if (done) done(name);
  }
  async function setName() {
    const r = json(module._page_check_name, [nameInput.value]);
    if (r.error) {
      nameError.textContent = words.badName(r.error);
      nameInput.setAttribute('aria-invalid', 'true');
      nameInput.focus({ preventScroll: true });
      return;
    }
    const first = !fame.name;
    fame.name = r.name;
    closeDialog(r.name);
    render();
    if (!db) return;
    let renamed = null;
    try {
      await run([FAME], 'readwrite', (tx) => {
        const f = tx.objectStore(FAME);
        f.put(r.name, 'name');
        if (first)
          f.get('table').onsuccess = (e) => {
            if (!e.target.result) return;
            renamed = text(module._page_fame_rename, [e.target.result, r.name]);
            f.put(renamed, 'table');
          };
      });
      if (renamed !== null) know(renamed);
    } catch (e) {
      tell(words.notKept(why(e)));
    }
  }
  dialog.querySelector('[data-do="ok"]').addEventListener('click', setName);
  dialog.querySelector('[data-do="later"]').addEventListener('click', () => closeDialog(null));
  dialog.addEventListener('keydown', (e) => {
    if (e.code === 'Escape') closeDialog(null);
    else if (e.target === nameInput && (e.code === 'Enter' || e.code === 'NumpadEnter')) setName();
    else return;
    e.preventDefault();
    e.stopPropagation();
  });

  // The panel.
  const cell = (tag, content) => {
    const c = document.createElement(tag);
    if (content instanceof Node) c.append(content);
    else c.textContent = content;  // names are text, never markup
    return c;
  };
  const header = (row, names) => row.replaceChildren(...names.map((n) => Object.assign(cell('th', n), { scope: 'col' })));
  function watchButton(label, onClick, disabledTitle) {
    const b = cell('button', words.watch);
    b.type = 'button';
    b.setAttribute('aria-label', disabledTitle || label);
    if (disabledTitle) {
      b.disabled = true;
      b.title = disabledTitle;
    } else {
      b.addEventListener('click', onClick);
    }
    return b;
  }
  function render() {
    panel.querySelector('h2').textContent = words.title;
    panel.querySelector('.who .label').textContent = words.you;
    panel.querySelector('.who .name').textContent = fame.name || words.noName;
    panel.querySelector('[data-do="rename"]').textContent = words.rename;
    const local = panel.querySelector('table.local');
    local.querySelector('caption').textContent = words.caption;
    header(local.querySelector('thead tr'), words.columns);
    local.querySelector('tbody').replaceChildren(...fame.entries.map((e, i) => {
      const tr = document.createElement('tr');
      const recorded = fame.recordings[e.id];
      tr.append(cell('td', String(i + 1)), cell('td', String(e.score)), cell('td', e.day ? String(e.day) : '–'),
        cell('td', e.name), cell('td', e.date), cell('td', e.day ? e.length : '–'),
        cell('td', watchButton(words.watchPlace(i + 1), () => watchEntry(e), recorded ? null : words.noRecording)));
      if (fame.last && fame.last.rank === i + 1) {
        tr.className = 'last';
        tr.setAttribute('aria-current', 'true');
      }
      return tr;
    }));
    local.hidden = fame.entries.length === 0;
    const empty = panel.querySelector(':scope > .empty');
    empty.textContent = fame.unavailable ? words.unavailable(fame.unavailable) : words.empty;
    empty.hidden = fame.entries.length > 0 || !fame.ready;
    const send = panel.querySelector('.send');
    send.hidden = !fame.last || fame.board !== true;
    if (fame.last) send.querySelector('.last').textContent = words.last(fame.last.score, fame.last.rank);
    send.querySelector('button').textContent = words.send;
    const board = panel.querySelector('.board');
    board.hidden = fame.board !== true;
    board.querySelector('h3').textContent = words.board;
    board.querySelector('caption').textContent = words.boardCaption;
    header(board.querySelector('thead tr'), words.boardColumns);
    board.querySelector('tbody').replaceChildren(...fame.boardEntries.map((e) => {
      const tr = document.createElement('tr');
      tr.append(cell('td', String(e.rank)), cell('td', String(e.name)), cell('td', String(e.score)), cell('td', String(e.day)),
        cell('td', watchButton(words.watchPlace(e.rank), () => watchBoard(e))));
      if (fame.sent && fame.sent.id === e.id) {
        tr.className = 'last';
        tr.setAttribute('aria-current', 'true');
      }
      return tr;
    }));
    board.querySelector('table').hidden = fame.boardEntries.length === 0;
    board.querySelector('.empty').textContent = words.boardEmpty;
    board.querySelector('.empty').hidden = fame.boardEntries.length > 0;
    panel.querySelector('.close').textContent = words.close;
  }
  function say(message) {
    status.textContent = message;
  }
  function close() {
    panel.hidden = true;
    button.setAttribute('aria-expanded', 'false');
    if (panel.contains(document.activeElement)) document.activeElement.blur();
  }
  function open() {
    host.closeMenus();
    say('');
    render();
    panel.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    panel.querySelector('.close').focus({ preventScroll: true });
    askBoard();
  }
  function watchFrom(recording, fromMs) {
    const error = host.watch(new TextEncoder().encode(recording || ''), fromMs);
    if (error) {
      say(words.watchFailed(error));
      return;
    }
    close();
  }
  async function watchEntry(e) {
    try {
      watchFrom(await recordingOf(e.id), e.startMs);
    } catch (err) {
      say(words.watchFailed(why(err)));
    }
  }

  // The shared board, when the server keeps one.
  async function answer(r) {
    let body = null;
    if (/^application\/json\b/.test(r.headers.get('Content-Type') || '')) body = await r.json().catch(() => null);
    return body;
  }
  async function askBoard() {
    if (fame.board === null) {
      try {
        const r = await fetch('api/health', { cache: 'no-store' });
        const body = r.ok ? await answer(r) : null;
        fame.board = !!(body && body.ok === true);
      } catch (e) {
        fame.board = false;  // offline, or no server at all
      }
    }
    if (fame.board) await loadBoard();
    render();
  }
  async function loadBoard() {
    try {
      const r = await fetch('api/scores?limit=10', { cache: 'no-store' });
      const body = await answer(r);
      if (!r.ok || !Array.isArray(body)) throw new Error((body && body.error) || r.status + ' ' + r.statusText);
      fame.boardEntries = body;
    } catch (e) {
      say(words.boardDown(e.message));
    }
  }
  async function watchBoard(e) {
    try {
      const r = await fetch('api/games/' + encodeURIComponent(e.id), { cache: 'no-store' });
      if (!r.ok) {
        const body = await answer(r);
        throw new Error((body && body.error) || r.status + ' ' + r.statusText);
      }
      watchFrom(await r.text(), 0);
    } catch (err) {
      say(words.watchFailed(err.message));
    }
  }
  // Sends the last game's recording with the player's name (asked first
  // when there is none yet); the board then shows where it went, or the
  // server says what was wrong.
  async function send() {
    const recording = lastRecording;
    if (!fame.name) await askName();
    say(words.sending);
    try {
      const name = fame.name || UNNAMED;
      const r = await fetch('api/games?name=' + encodeURIComponent(name), {
        method: 'POST', headers: { 'Content-Type': 'text/plain; charset=utf-8' }, body: recording,
      });
      const body = await answer(r);
      if (!r.ok || !body || typeof body.rank !== 'number') throw new Error((body && body.error) || r.status + ' ' + r.statusText);
      await loadBoard();
      fame.sent = body;  // last: the board, its mark and the words come with it
      render();
      say(words.sent(body.rank));
    } catch (e) {
      say(words.notSent(e.message));
    }
  }

  button.setAttribute('aria-label', words.title);
  button.title = words.title;
  button.hidden = false;
  button.addEventListener('click', () => {
    button.blur();
    if (panel.hidden) open();
    else close();
  });
  panel.querySelector('.close').addEventListener('click', close);
  panel.querySelector('[data-do="rename"]').addEventListener('click', () => askName());
  panel.querySelector('[data-do="send"]').addEventListener('click', send);
  panel.addEventListener('keydown', (e) => {
    if (e.code !== 'Escape') return;
    e.stopPropagation();
    close();
  });
  render();

  return { gameEnded, keepBest, bestGame, close, get hasBest() {
    return fame.hasBest || !!storageGet(OLD_BEST_KEY);
  } };
};
