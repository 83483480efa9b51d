"""Pieces the board server's tests share: starting gorimon-server on a free
port and a store of its own, asking it things, and a throwaway PostgreSQL
cluster."""
import http.client
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import threading

PG_BIN = "/usr/lib/postgresql/15/bin"


class Server:
    """gorimon-server on 127.0.0.1, a free port; its log kept in memory."""

    def __init__(self, binary, db, *args, env=None):
        self.proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--db", db, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        line = self.proc.stdout.readline()  # it says where it listens once the port is open
        if "http://127.0.0.1:" not in line:
            self.proc.wait()
            raise RuntimeError("the server did not start: " + line + self.proc.stderr.read())
        self.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])
        self.log = []
        self._logged = threading.Condition()
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()

    def _read_log(self):
        for line in self.proc.stderr:
            with self._logged:
                self.log.append(line.rstrip("\n"))
                self._logged.notify_all()

    def wait_log(self, text, start=0, timeout=60):
        """True once a log line from `start` on holds `text`: the server
        writes a request's line after its answer, so it may come later."""
        with self._logged:
            return self._logged.wait_for(lambda: any(text in l for l in self.log[start:]), timeout)

    def request(self, method, path, body=None, headers=None, timeout=120):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            h = dict(headers or {})
            if body is not None and "Content-Type" not in h:
                h["Content-Type"] = "text/plain; charset=utf-8"
            conn.request(method, path, body=body, headers=h)
            r = conn.getresponse()
            data = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data
        finally:
            conn.close()

    def json(self, method, path, body=None, headers=None):
        status, headers, data = self.request(method, path, body, headers)
        return status, headers, json.loads(data) if data else None

    def stop(self):
        """SIGTERM, and the exit status once it is gone."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        status = self.proc.wait(timeout=60)
        self._reader.join(timeout=10)
        return status

    def kill9(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=60)
        self._reader.join(timeout=10)


class Postgres:
    """A cluster of its own in a temporary folder, reached through a Unix
    socket there, run by an unprivileged user when the test runs as root."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="gorimon-pg-")
        self.data = os.path.join(self.dir, "data")
        self.user = []
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.dir, nobody.pw_uid, nobody.pw_gid)
            self.user = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
        self._run("initdb", "-D", self.data, "-A", "trust", "-U", "gorimon", "--no-sync", "-E", "UTF8")
        # No TCP at all: the socket in the folder is the only way in.
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.dir, "log"), "-w", "-t", "120",
                  "-o", f"-k {self.dir} -c listen_addresses='' -c max_connections=100", "start")
        self.uri = f"postgresql:///postgres?host={self.dir}&user=gorimon"

    def _run(self, tool, *args):
        r = subprocess.run([*self.user, os.path.join(PG_BIN, tool), *args], capture_output=True, text=True,
                           cwd=self.dir)
        if r.returncode != 0:
            raise RuntimeError(f"{tool} failed: {r.stdout}{r.stderr}")

    def stop(self):
        try:
            self._run("pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop")
        finally:
            shutil.rmtree(self.dir, ignore_errors=True)


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def __call__(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        return ok

    def end(self):
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        return 1 if self.failed else 0
