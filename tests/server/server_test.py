#!/usr/bin/env python3
"""gorimon-server against a real store, sqlite or postgresql:
    server_test.py SERVER GORIMON BOT_SCRIPT SOURCE-DIR sqlite|postgresql
Every answer of the API, the proofs against gorimon --replay's own trace,
idempotent resubmission, recordings returned byte for byte, the fuzz corpus
posted whole, kill -9 in the middle of submissions and a restart, and (on
PostgreSQL) two servers showing one board."""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_lib import Checks, Postgres, Server  # noqa: E402

server_bin, gorimon_bin, bot_bin, source, kind = sys.argv[1:6]
golden = os.path.join(source, "tests", "golden")
corpus = os.path.join(source, "fuzz", "corpus")
check = Checks()
tmp = tempfile.mkdtemp(prefix="gorimon-server-test-")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def earned(script):
    """The best final score and its day of a game in `script` that ended, as
    gorimon --replay's trace tells: None when no game ended."""
    r = subprocess.run([gorimon_bin, "--replay", "-", "--trace", "-"], input=script, capture_output=True, check=True)
    best, was_over = None, False
    for line in r.stdout.splitlines():
        s = json.loads(line)
        over = s["phase"] == 500
        if over and not was_over and (best is None or s["score"] > best[0]):
            best = (s["score"], s["day"])
        was_over = over
    return best


def post(server, body, name="tester", headers=None):
    return server.json("POST", "/api/games?name=" + urllib.parse.quote(name, safe=""), body, headers)


def new_store(tag):
    if kind == "sqlite":
        return "sqlite:" + os.path.join(tmp, tag + ".sqlite")
    return pg_uri


def api(server):
    gameover = read(os.path.join(golden, "gameover.txt"))
    status, headers, health = server.json("GET", "/api/health")
    check(status == 200 and health == {"ok": True, "db": kind}, f"health: {health}")

    status, headers, first = post(server, gameover, "golden")
    check(status == 201 and first["score"] == 10 and first["day"] == 1 and first["rank"] == 1 and
          first["name"] == "golden", f"the golden game-over script: 201 with its known score 10 on day 1: {first}")
    check("access-control-allow-origin" not in headers, "no CORS headers: the page asks from the same origin")
    status, _, again = post(server, gameover, "someone else")
    check(status == 200 and again == first, f"the same recording again: 200, the same entry: {again}")
    status, headers, body = server.request("GET", f"/api/games/{first['id']}")
    check(status == 200 and body == gameover and headers["content-type"].startswith("text/plain"),
          "the recording comes back byte for byte")

    # Bytes a parser might change: CR LF, UTF-8 in a comment, no final newline.
    odd = b"# \xe3\x81\x94\xe3\x82\x8a\xe3\x82\x82\xe3\x82\x93 recorded\r\n" + gameover.replace(b"\n", b"\r\n").rstrip()
    status, _, entry = post(server, odd, "crlf")
    status2, _, body = server.request("GET", f"/api/games/{entry['id']}")
    check(status == 201 and entry["score"] == 10 and body == odd, "CR LF, UTF-8 and no final newline: kept as sent")

    # A tampered recording earns what its inputs earn, whatever it was.
    bot = subprocess.run([bot_bin, "600"], capture_output=True, check=True).stdout
    lines = bot.splitlines(keepends=True)
    tampered = b"".join(l for i, l in enumerate(lines) if not (b" down " in l and i % 7 == 3))
    for name, script in (("the bot's 10 minutes", bot), ("the bot's game with inputs taken out", tampered)):
        want = earned(script)
        status, _, got = post(server, script, "bot")
        check(want is not None and status == 201 and (got["score"], got["day"]) == want,
              f"{name}: the score and day the replay's own trace gives, {want}: {status} {got}")

    cases = [
        # what, body, name, status, the message says
        ("garbage", b"hello world\n", "x", 400, "line 1"),
        ("a bad line further down", gameover.replace(b"10930 down Right", b"10930 down Sideways"), "x", 400, "line 2"),
        ("not UTF-8", b"0 end\n# \xff\xfe\n", "x", 400, "UTF-8"),
        ("a script without end", b"0 key Enter\n", "x", 400, "end"),
        ("no game in it ended", read(os.path.join(golden, "pause.txt")), "x", 422, "ended"),
        ("an empty body", b"", "x", 400, "empty"),
        ("longer than a proof replays", b"0 key Enter\n20000000 end\n", "x", 422, "hours"),
        ("one byte over 1 MiB", b"#" * (1 << 20) + b"\n", "x", 413, "1 MiB"),
        ("a name of 17 characters", gameover, "ごりもんごりもんごりもんごりもんご", 400, "16"),
        ("an empty name", gameover, "", 400, "empty"),
        ("a name of spaces", gameover, "   ", 400, "empty"),
        ("a control character", gameover, "a\x01b", 400, "control"),
        ("a direction override", gameover, "a\u202eb", 400, "U+202E"),
        ("a line feed", gameover, "a\nb", 400, "control"),
    ]
    for what, body, name, want, says in cases:
        status, _, answer = post(server, body, name)
        check(status == want and says in (answer or {}).get("error", ""), f"{what}: {status} {answer}")
    status, _, answer = server.json("POST", "/api/games?name=%FF", gameover)
    check(status == 400 and "UTF-8" in answer["error"], f"a name that is not UTF-8: {status} {answer}")
    status, _, answer = server.json("POST", "/api/games?name=a%00b", gameover)
    check(status == 400, f"a name with a NUL: {status} {answer}")
    status, _, answer = server.json("POST", "/api/games", gameover)
    check(status == 400 and "name" in answer["error"], f"no name: {status} {answer}")
    status, _, answer = server.json("POST", "/api/games?name=x", gameover, {"Content-Type": "application/json"})
    check(status == 415, f"a body that is not text: {status} {answer}")

    names = [("ごりもん", "ごりもん"), ("  padded  ", "padded"), ("<b>&\"x\"</b>", "<b>&\"x\"</b>"),
             ("十六文字の名前はここまでちょうど", "十六文字の名前はここまでちょうど")]
    for i, (name, shown) in enumerate(names):
        status, _, entry = post(server, gameover + f"# name {i}\n".encode(), name)
        check(status == 201 and entry["name"] == shown, f"the name {name!r} is kept as {shown!r}: {status} {entry}")
    status, _, raw = server.request("GET", "/api/scores?limit=100")
    check(b"<" not in raw and b"\\u003cb\\u003e" in raw, "a name's markup is never markup in the JSON")

    status, _, board = server.json("GET", "/api/scores?limit=100")
    ordered = sorted(board, key=lambda e: (-e["score"], e["id"]))
    check(status == 200 and board == ordered and [e["rank"] for e in board] == list(range(1, len(board) + 1)),
          "the board: best first, ties by the earlier submission, ranked 1, 2, 3 ...")
    check(all(set(e) == {"rank", "id", "name", "score", "day", "submitted"} for e in board),
          "each entry has rank, id, name, score, day and submitted")
    status, _, top = server.json("GET", "/api/scores")
    check(status == 200 and top == board[:10], "the board without a limit: the best 10")
    for bad in ("0", "101", "ten", "-1"):
        status, _, answer = server.json("GET", "/api/scores?limit=" + bad)
        check(status == 400 and "limit" in answer["error"], f"limit={bad}: 400")
    for method, path, want in (("GET", "/api/games", 405), ("PUT", "/api/scores", 405), ("GET", "/api/nothing", 404),
                               ("GET", "/api/games/999999", 404), ("GET", "/api/games/abc", 404),
                               ("GET", "/index.html", 404)):
        status, headers, answer = server.json(method, path)
        check(status == want and "error" in answer, f"{method} {path}: {status}")

    # Each file of the fuzz target's corpus, posted whole.
    for name in sorted(os.listdir(corpus)):
        status, _, answer = post(server, read(os.path.join(corpus, name)), "fuzz")
        check(status in (200, 201, 400, 413, 422) and answer, f"fuzz corpus {name}: {status} {answer}")
    status, _, health = server.json("GET", "/api/health")
    check(status == 200, "the server still answers")


def limits(binary):
    """A rate limit, and a full queue, each on a server of its own."""
    gameover = read(os.path.join(golden, "gameover.txt"))
    server = Server(binary, new_store("rate"), "--rate-limit", "2")
    try:
        got = [post(server, gameover + f"# {i}\n".encode())[0] for i in range(3)]
        status, headers, answer = post(server, gameover)
        check(got == [201, 201, 429] and status == 429 and int(headers.get("retry-after", "0")) >= 1,
              f"two submissions a minute: the third is 429 with Retry-After {headers.get('retry-after')}: {got}")
        check(server.json("GET", "/api/scores")[0] == 200, "the board is no submission: never limited")
    finally:
        server.stop()

    # One worker, no queue: of proofs sent together, some are told to come
    # back; the board answers all the while.
    long_game = subprocess.run([bot_bin, "5400"], capture_output=True, check=True).stdout
    server = Server(binary, new_store("queue"), "--workers", "1", "--queue", "0", "--rate-limit", "0")
    try:
        answers = [None] * 4
        def send(i):
            answers[i] = post(server, long_game + f"# {i}\n".encode())
        threads = [threading.Thread(target=send, args=(i,)) for i in range(4)]
        for t in threads:
            t.start()
        board = server.json("GET", "/api/scores")[0]
        for t in threads:
            t.join()
        statuses = sorted(a[0] for a in answers)
        busy = [a for a in answers if a[0] == 503]
        check(201 in statuses and busy and all(int(a[1].get("retry-after", "0")) >= 1 for a in busy),
              f"a full queue: 503 with Retry-After, the others proven: {statuses}")
        check(board == 200, "the board answers while proofs run")
    finally:
        server.stop()


def kill_and_restart(binary):
    """kill -9 while submissions go on: after a restart every 201 answered is
    on the board, and nothing that was not sent."""
    gameover = read(os.path.join(golden, "gameover.txt"))
    db = new_store("kill")
    server = Server(binary, db, "--rate-limit", "0")
    before = {e["id"] for e in server.json("GET", "/api/scores?limit=100")[2]}
    sent = {i: gameover + f"# kill {i}\n".encode() for i in range(60)}
    answered, lock, enough = {}, threading.Lock(), threading.Event()

    def worker(ids):
        for i in ids:
            try:
                status, _, entry = post(server, sent[i], f"k{i}")
            except (OSError, ValueError):
                return  # the server is gone
            if status == 201:
                with lock:
                    answered[i] = entry
                    if len(answered) >= 10:
                        enough.set()

    threads = [threading.Thread(target=worker, args=(range(k, 60, 4),)) for k in range(4)]
    for t in threads:
        t.start()
    enough.wait(timeout=600)
    server.kill9()
    for t in threads:
        t.join()
    with lock:
        kept = dict(answered)
    server = Server(binary, db, "--rate-limit", "0")
    try:
        board = [e for e in server.json("GET", "/api/scores?limit=100")[2] if e["id"] not in before]
        on_board = {e["id"] for e in board}
        check(len(kept) >= 10 and all(e["id"] in on_board for e in kept.values()),
              f"after kill -9 and a restart: all {len(kept)} games answered 201 are on the board")
        texts = {server.request("GET", f"/api/games/{e['id']}")[2] for e in board}
        check(texts <= set(sent.values()), f"and nothing else: the {len(board)} new entries are games that were sent")
        check(all(server.request("GET", f"/api/games/{e['id']}")[2] == sent[i] for i, e in kept.items()),
              "their recordings are whole")
    finally:
        server.stop()


def second_server(binary):
    """Two servers on one PostgreSQL: one board."""
    a = Server(binary, pg_uri, "--rate-limit", "0")
    b = Server(binary, pg_uri, "--rate-limit", "0")
    try:
        gameover = read(os.path.join(golden, "gameover.txt"))
        status, _, entry = post(a, gameover + b"# two servers\n", "twin")
        status_b, _, again = post(b, gameover + b"# two servers\n", "twin")
        board_a = a.json("GET", "/api/scores?limit=100")[2]
        board_b = b.json("GET", "/api/scores?limit=100")[2]
        check(status == 201 and status_b == 200 and again["id"] == entry["id"] and board_a == board_b,
              "two servers on one PostgreSQL: one board, and a recording sent to both is one entry")
    finally:
        a.stop()
        b.stop()


def quiet_log(server):
    """A client that resets its connection, and one that sends half a head
    and waits: nothing alarming in the log, and others still answered."""
    idle = []
    for _ in range(50):
        s = socket.create_connection(("127.0.0.1", server.port))
        s.sendall(b"GET /api/scores HTTP/1.1\r\nHost: x\r\n")
        idle.append(s)
    reset = socket.create_connection(("127.0.0.1", server.port))
    reset.sendall(b"GET /api/scores HTTP/1.1\r\n")
    reset.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    reset.close()
    check(server.json("GET", "/api/health")[0] == 200, "50 half-open connections: others are still answered")
    for s in idle:
        s.close()
    n = len(server.log)
    check(server.json("GET", "/api/health")[0] == 200 and server.wait_log("GET /api/health 200", n),
          "one log line a request: method, path, status, time")
    alarming = [l for l in server.log if any(w in l.lower() for w in ("error", "exception", "abort", "sanitizer"))]
    check(not alarming, f"nothing alarming in the log: {alarming[:3]}")


pg = None
try:
    if kind == "postgresql":
        pg = Postgres()
        pg_uri = pg.uri
    server = Server(server_bin, new_store("main"), "--rate-limit", "0")
    try:
        api(server)
        quiet_log(server)
    finally:
        status = server.stop()
        check(status == 0, f"SIGTERM ends the server with status 0: {status}")
    limits(server_bin)
    kill_and_restart(server_bin)
    if pg:
        second_server(server_bin)
finally:
    if pg:
        pg.stop()
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(check.end())
