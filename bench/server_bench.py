#!/usr/bin/env python3
"""make bench-server: gorimon-server's figures on this machine, on loopback
only, every load bounded in count and time.
    server_bench.py BUILD [ROUNDS]
  proofs  proven 30-minute bot games a second (every core proving)
  board   GET /api/scores from 200 connections (wrk, 10 s): requests/s, p99
  idle    300 half-open connections held: other requests' latency
  memory  the server's peak resident memory over the above
  kill    kill -9 during 1000 submissions, restart: every 201 on the board,
          nothing else (SQLite, then PostgreSQL)
Each figure is the median of ROUNDS (3) rounds."""
import os
import socket
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "server"))
from server_lib import Postgres, Server  # noqa: E402

build = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
binary = os.path.join(build, "gorimon-server")
work = os.path.join(build, "bench-server")
os.makedirs(work, exist_ok=True)


def fresh_db(tag):
    path = os.path.join(work, tag + ".sqlite")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    return "sqlite:" + path


def submit_all(server, recordings, concurrency):
    """Posts every recording, `concurrency` at a time; the statuses."""
    statuses, lock, it = [], threading.Lock(), iter(enumerate(recordings))

    def worker():
        while True:
            with lock:
                nxt = next(it, None)
            if nxt is None:
                return
            i, body = nxt
            status = server.request("POST", f"/api/games?name=bench{i}", body, timeout=600)[0]
            with lock:
                statuses.append(status)

    threads = [threading.Thread(target=worker) for _ in range(concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return statuses


def peak_kb(server):
    with open(f"/proc/{server.proc.pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM"))


def median(xs):
    return statistics.median(xs)


game = subprocess.run([os.path.join(build, "tests", "bot_script"), "1800"], capture_output=True, check=True).stdout
lines = game.count(b"\n")
print(f"the bot's 30-minute game: {len(game)} bytes, {lines} lines", flush=True)

proof_rates, board_rps, board_p99, idle_max, idle_median, peaks = [], [], [], [], [], []
for r in range(rounds):
    server = Server(binary, fresh_db("figures"), "--rate-limit", "0", "--queue", "1000")
    try:
        n = 40
        recordings = [game + f"# bench {r} {i}\n".encode() for i in range(n)]
        start = time.monotonic()
        statuses = submit_all(server, recordings, 8)
        took = time.monotonic() - start
        assert statuses.count(201) == n, f"not every game was proven: {sorted(set(statuses))}"
        proof_rates.append(n / took)
        # A board of some 100 entries.
        submit_all(server, [b"".join([open(os.path.join(here, "..", "tests", "golden", "gameover.txt"), "rb").read(),
                                      f"# fill {i}\n".encode()]) for i in range(60)], 8)
        w = subprocess.run(["wrk", "-t2", "-c200", "-d10s", "--latency",
                            f"http://127.0.0.1:{server.port}/api/scores?limit=10"], capture_output=True, text=True)
        rps = float(next(l.split()[1] for l in w.stdout.splitlines() if l.startswith("Requests/sec")))
        p99 = next(l.split()[1] for l in w.stdout.splitlines() if l.strip().startswith("99%"))
        board_rps.append(rps)
        board_p99.append(float(p99[:-2]) if p99.endswith("ms") else float(p99[:-2]) / 1000 if p99.endswith("us")
                         else float(p99[:-1]) * 1000)
        # 300 half-open connections, each a head begun and never ended.
        idle = []
        for _ in range(300):
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(b"GET /api/scores HTTP/1.1\r\nHost: bench\r\n")
            idle.append(s)
        times = []
        for _ in range(100):
            t0 = time.monotonic()
            assert server.request("GET", "/api/scores")[0] == 200
            times.append((time.monotonic() - t0) * 1000)
        idle_max.append(max(times))
        idle_median.append(median(times))
        for s in idle:
            s.close()
        peaks.append(peak_kb(server) / 1024)
    finally:
        server.stop()
    print(f"round {r + 1}: {proof_rates[-1]:.1f} proofs/s; board {board_rps[-1]:.0f} requests/s, p99 "
          f"{board_p99[-1]:.1f} ms; with 300 idle connections: median {idle_median[-1]:.2f} ms, max "
          f"{idle_max[-1]:.1f} ms; peak memory {peaks[-1]:.1f} MiB", flush=True)

print(f"\nmedians of {rounds} rounds on {os.cpu_count()} cores:")
print(f"  proven 30-minute games a second: {median(proof_rates):.1f}")
print(f"  GET /api/scores, 200 connections: {median(board_rps):.0f} requests/s, p99 {median(board_p99):.1f} ms")
print(f"  beside 300 half-open connections: median {median(idle_median):.2f} ms, max {median(idle_max):.1f} ms")
print(f"  the server's peak memory: {median(peaks):.1f} MiB", flush=True)


def kill_during(db, label, total=1000, kill_after=500):
    gameover = open(os.path.join(here, "..", "tests", "golden", "gameover.txt"), "rb").read()
    sent = {i: gameover + f"# {label} {time.time()} {i}\n".encode() for i in range(total)}
    server = Server(binary, db, "--rate-limit", "0", "--queue", "1000")
    before = {e["id"] for e in server.json("GET", "/api/scores?limit=100")[2]}
    answered, lock, enough = {}, threading.Lock(), threading.Event()

    def worker(ids):
        for i in ids:
            try:
                status, _, entry = server.json("POST", f"/api/games?name=k{i}", sent[i])
            except (OSError, ValueError):
                return
            if status == 201:
                with lock:
                    answered[i] = entry["id"]
                    if len(answered) >= kill_after:
                        enough.set()

    threads = [threading.Thread(target=worker, args=(range(k, total, 8),)) for k in range(8)]
    for t in threads:
        t.start()
    enough.wait(timeout=600)
    server.kill9()
    for t in threads:
        t.join()
    server = Server(binary, db, "--rate-limit", "0")
    try:
        ids = set()
        # The board shows the best 100 at most: read every entry by its id.
        top = max(answered.values()) + 50
        texts = {}
        for i in range(1, top + 1):
            if i in before:
                continue
            status, _, body = server.request("GET", f"/api/games/{i}")
            if status == 200:
                ids.add(i)
                texts[i] = body
        lost = [i for i, gid in answered.items() if texts.get(gid) != sent[i]]
        strangers = [gid for gid, body in texts.items() if body not in sent.values()]
        print(f"  kill -9 ({label}) after {len(answered)} answers 201: {len(lost)} of them missing, "
              f"{len(strangers)} entries never sent, {len(ids) - len(answered)} kept that were in flight", flush=True)
        return not lost and not strangers
    finally:
        server.stop()


ok = kill_during(fresh_db("kill"), "sqlite")
pg = Postgres()
try:
    ok = kill_during(pg.uri, "postgresql") and ok
finally:
    pg.stop()
sys.exit(0 if ok else 1)
