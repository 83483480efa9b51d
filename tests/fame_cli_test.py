"""The hall of fame from the command line, with no display: gorimon --scores
on an empty and a filled table, --watch-best and --submit with no such
entry, and --submit against a real gorimon-server on a free port with a
SQLite board in a temporary folder.

    fame_cli_test.py GAME SERVER SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "server"))
from server_lib import Server  # noqa: E402

GAME, SERVER, SOURCE = sys.argv[1:4]
FIRST_LINE = "# gorimon hall of fame, format 1"
failures = []


def no(what):
    failures.append(what)
    print("FAIL: " + what)


def run(*args, env):
    # Bounded: none of these may wait on anything but the board.
    return subprocess.run([GAME, *args], env=env, capture_output=True, text=True, timeout=120)


def put(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    work = tempfile.mkdtemp(prefix="gorimon-fame-")
    try:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(XDG_STATE_HOME=os.path.join(work, "state"), XDG_CONFIG_HOME=os.path.join(work, "config"), TZ="UTC")
        kept = os.path.join(work, "state", "gorimon")

        # Nothing kept yet: an empty table, and nothing made to show it.
        r = run("--scores", env=env)
        if r.returncode != 0 or "no games yet" not in r.stdout:
            no(f"--scores on nothing: {r.returncode} {r.stdout!r} {r.stderr!r}")
        if os.path.exists(kept):
            no("--scores made the folder")
        for args, said in ((["--watch-best", "3"], "no game has entered the hall of fame yet"),
                           (["--submit", "http://127.0.0.1:9", "2"], "no game has entered the hall of fame yet")):
            r = run(*args, env=env)
            if r.returncode != 1 or said not in r.stderr or r.stderr.count("\n") != 1:
                no(f"{args} on nothing: {r.returncode} {r.stderr!r}")

        # A filled table: the first entry a real game, the second the same
        # game under another name (another recording: a comment more), the
        # third a recording in which no game ends.
        os.makedirs(kept)
        game = open(os.path.join(SOURCE, "tests", "golden", "gameover.txt"), encoding="utf-8").read()
        put(os.path.join(kept, "fame-1.txt"), game)
        put(os.path.join(kept, "fame-2.txt"), "# once more\n" + game)
        put(os.path.join(kept, "fame-3.txt"), "100 key Enter\n200 end\n")
        when = 1781700000  # 2026-06-17 12:40 UTC
        entries = [(1230, 3, when, 185000, 6917, "fame-1.txt", "Ada"),
                   (1230, 3, when + 60, 185000, 6917 + 11, "fame-2.txt", "ごりもん"),
                   (40, 0, when + 120, 0, 0, "fame-3.txt", "Cy")]
        put(os.path.join(kept, "hall-of-fame.txt"),
            FIRST_LINE + "\n" + "".join("\t".join(str(f) for f in e) + "\n" for e in entries))
        r = run("--scores", env=env)
        want = ["rank      score  day  name              date              length",
                "   1       1230    3  Ada               2026-06-17 12:40    3:05",
                "   2       1230    3  ごりもん              2026-06-17 12:41    3:05",
                "   3         40    ?  Cy                2026-06-17 12:42       ?"]
        if r.returncode != 0 or r.stdout.splitlines() != want or r.stderr:
            no("--scores on three entries:\n" + r.stdout + r.stderr + "\nwanted:\n" + "\n".join(want))
        r = run("--watch-best", "4", env=env)
        if r.returncode != 1 or r.stderr != "gorimon: the hall of fame holds no game 4: it holds 3 (gorimon --scores lists them)\n":
            no(f"--watch-best 4 of 3: {r.returncode} {r.stderr!r}")

        # A real board.
        server = Server(SERVER, "sqlite:" + os.path.join(work, "board.sqlite"))
        try:
            url = f"http://127.0.0.1:{server.port}"
            r = run("--submit", url, env=env)
            status, _, board = server.json("GET", "/api/scores")
            if status != 200 or len(board) != 1:
                no(f"the board after one game: {status} {board}")
            else:
                first = board[0]
                if r.returncode != 0 or r.stdout != f"proven: {first['score']} points, rank 1 on {url}\n":
                    no(f"--submit: {r.returncode} {r.stdout!r} {r.stderr!r} (the board holds {first})")
                if first["name"] != "Ada" or first["score"] <= 0:
                    no(f"the board's entry: {first}")
            # Entry 2 under a name given now, escaped in the address.
            r = run("--name", "Zoë & co?", "--submit", url + "/", "2", env=env)
            status, _, board = server.json("GET", "/api/scores")
            if r.returncode != 0 or not r.stdout.startswith("proven: ") or [e["name"] for e in board] != ["Ada", "Zoë & co?"]:
                no(f"--submit 2 --name: {r.returncode} {r.stdout!r} {r.stderr!r} {board}")
            # The board's own word when it refuses.
            r = run("--submit", url, "3", env=env)
            if r.returncode != 1 or not r.stderr.startswith(f"gorimon: {url} did not take the game: ") \
                    or "(HTTP 422)" not in r.stderr or r.stderr.count("\n") != 1:
                no(f"--submit of a game that never ends: {r.returncode} {r.stderr!r}")
        finally:
            if server.stop() != 0:
                no("the server did not stop cleanly")
        # A board that is not there: said in one line, no wait beyond the refusal.
        r = run("--submit", url, env=env)
        if r.returncode != 1 or not r.stderr.startswith(f"gorimon: cannot send the game to {url}: "):
            no(f"--submit to nothing: {r.returncode} {r.stderr!r}")
        # A pipe in place of a kept recording: refused at once, never waited on.
        os.remove(os.path.join(kept, "fame-3.txt"))
        os.mkfifo(os.path.join(kept, "fame-3.txt"))
        for args in (["--watch-best", "3"], ["--submit", url, "3"]):
            r = run(*args, env=env)
            if r.returncode != 1 or "is not a regular file" not in r.stderr:
                no(f"{args} on a pipe: {r.returncode} {r.stderr!r}")
        # A name that is no name refuses the command line.
        r = run("--name", "x" * 17, "--scores", env=env)
        if r.returncode != 2:
            no(f"--name of 17 characters: {r.returncode} {r.stderr!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("fame command line test passed")


main()
