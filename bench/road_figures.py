#!/usr/bin/env python3
"""Figures of the main road in a real X window, against the demo service.

- cold start to the first frame: the shipped app (bin/quolva) with a fresh, empty
  preference store, from the launch until it reports its first frame;
- start to the dashboard: the signed-in app (bin/quolva-inspectable) from the launch
  until the dashboard stands;
- resident memory (VmRSS of the whole process, the proxy core included) on the idle
  dashboard and while connected, after a few requests through the local HTTP port;
- the time from the switch press to "Connected": to the state change and to the
  first frame that shows it.

Starts Xvfb and the demo service itself, signs in once through the UI (choosing the
first server of the list), runs the dashboard once unmeasured, then runs the rest
several times and prints medians (with the spread). Needs a build with the tests
(for quolva-inspectable):

    python3 bench/road_figures.py [--build build] [--runs 7] [--idle 5]
"""
import argparse
import http.server
import json
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import tempfile
import threading
import time
import urllib.request

EMAIL = "demo@quolva.test"
PASSWORD = "demo1234"


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Inspector:
    def __init__(self, path, proc, limit=30):
        deadline = time.monotonic() + limit
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline or proc.poll() is not None:
                    raise RuntimeError("the app's inspector did not answer")
                time.sleep(0.05)
        self.file = self.sock.makefile("rw")

    def __call__(self, cmd, **fields):
        self.file.write(json.dumps(dict(cmd=cmd, **fields)) + "\n")
        self.file.flush()
        answer = json.loads(self.file.readline())
        if not answer.get("ok"):
            raise RuntimeError(f"{cmd} {fields}: {answer.get('error')}")
        return answer

    def wait(self, name, prop=None, equals=None, timeout=20000, **extra):
        fields = dict(name=name, timeout=timeout, **extra)
        if prop:
            fields["prop"] = prop
        if equals is not None:
            fields["equals"] = equals
        answer = self("wait", **fields)
        if not answer["met"]:
            raise RuntimeError(f"{name}.{prop} did not become {equals!r} (last {answer.get('value')!r})")
        return answer

    def close(self):
        self.sock.close()


class Road:
    def __init__(self, build):
        for name in ("no_proxy", "NO_PROXY"):  # the requests must take the local HTTP port
            os.environ.pop(name, None)
        self.build = os.path.realpath(build)
        self.bin = os.path.join(self.build, "bin")
        self.work = tempfile.mkdtemp(prefix="quolva-road-")
        self.children = []
        self.xvfb = self.spawn(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x900x24", "-nolisten", "tcp"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.display = ":" + self.xvfb.stdout.readline().decode().strip()
        here = os.path.dirname(os.path.abspath(__file__))
        self.state = os.path.join(self.work, "demo")
        self.demo = self.spawn(["bash", os.path.join(here, "..", "scripts", "demo-service.sh"), self.build, self.state],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 90
        while b"demo service ready" not in self.demo.stdout.readline():
            if time.monotonic() > deadline or self.demo.poll() is not None:
                raise RuntimeError("the demo service did not come up")
        self.web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=self.web.serve_forever, daemon=True).start()

    def spawn(self, args, **kw):
        proc = subprocess.Popen(args, start_new_session=True, **kw)
        self.children.append(proc)
        return proc

    def stop(self):
        self.web.shutdown()
        for proc in reversed(self.children):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(15)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def env(self, config, socket_path=None):
        env = dict(os.environ)
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config, HOME=self.work,
                   XDG_RUNTIME_DIR=runtime, QUOLVA_DEPLOYMENT_FILE=os.path.join(self.state, "deployment.json"),
                   SSL_CERT_FILE=os.path.join(self.state, "ca", "ca.pem"), QUOLVA_REPORT_FIRST_FRAME="1")
        env.pop("QT_QUICK_BACKEND", None)
        if socket_path:
            env["QUOLVA_INSPECTOR"] = socket_path
        return env

    def cold_start(self):
        """ms from the launch of bin/quolva with an empty store to its first frame."""
        config = tempfile.mkdtemp(dir=self.work)
        start = time.monotonic()
        proc = subprocess.Popen([os.path.join(self.bin, "quolva")], env=self.env(config),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            buffer = b""
            while b"quolva: first frame" not in buffer:
                remaining = start + 30 - time.monotonic()
                if remaining <= 0 or proc.poll() is not None:
                    raise RuntimeError("the app showed no first frame")
                if select.select([proc.stdout], [], [], remaining)[0]:
                    chunk = os.read(proc.stdout.fileno(), 4096)
                    if not chunk:
                        raise RuntimeError("the app closed its output")
                    buffer += chunk
            return (time.monotonic() - start) * 1000
        finally:
            proc.terminate()
            proc.wait(15)

    def launch(self, config):
        path = os.path.join(self.work, "inspector.sock")
        proc = subprocess.Popen([os.path.join(self.bin, "quolva-inspectable")], env=self.env(config, path),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return proc, Inspector(path, proc)

    def quit(self, proc, inspector):
        inspector("close")
        inspector.close()
        proc.wait(20)

    def sign_in(self, int_prefs=None):
        """A signed-in preference store, made through the first-run screens and the sign-in."""
        config = os.path.join(self.work, "signed-in")
        proc, ui = self.launch(config)
        self.sign_in_through(ui, int_prefs)
        self.settle(ui)
        self.quit(proc, ui)
        return config

    @staticmethod
    def sign_in_through(ui, int_prefs=None):
        """From the language screen of a first start to the dashboard; int_prefs are stored on the way."""
        ui.wait("@top", "objectName", "language-screen", settled=True)
        ui("click", name="language-tile-en")
        ui("click", name="language-continue")
        ui.wait("welcome-login", settled=True)
        ui("click", name="welcome-login")
        ui.wait("login-email-input", settled=True)
        ui("type", name="login-email-input", text=EMAIL)
        ui("type", name="login-password-input", text=PASSWORD)
        ui("set-pref", key="CONNECTION_TYPE", text="proxy")
        for key, value in (int_prefs or {}).items():
            ui("set-pref", key=key, int=value)
        ui("click", name="login-submit")
        ui.wait("@nav", "currentPath", "/dashboard", timeout=40000, settled=True)

    @staticmethod
    def settle(ui):
        ui.wait("dashboard-screen", "dashboard.serverCount", 3, timeout=30000)
        ui.wait("dashboard-screen", "dashboard.refreshBusy", False, timeout=30000)
        time.sleep(1)
        if not ui("get", name="@nav", prop="modalCount")["value"]:
            return
        # The update screen (the demo service offers a newer build) or a message page.
        for page, close in (("update-screen", "update-close"), ("message-page", "message-close")):
            if ui("find", name=close).get("shown"):
                ui("click", name=close)
                ui.wait("@nav", "modalCount", 0, timeout=5000)
                ui.wait(page, shown=False, timeout=5000)
                return
        raise RuntimeError("a modal page without a Close button stands over the dashboard")

    def requests_through_proxy(self, ui, count):
        """count requests to the local web server through the connected app's HTTP port."""
        port = ui("engine")["httpPort"]
        proxy = urllib.request.ProxyHandler({"http": f"http://127.0.0.1:{port}"})
        opener = urllib.request.build_opener(proxy)
        for _ in range(count):
            with opener.open(f"http://127.0.0.1:{self.web.server_port}/", timeout=10) as reply:
                reply.read()

    def dashboard_run(self, config, idle_s):
        start = time.monotonic()
        proc, ui = self.launch(config)
        try:
            ui.wait("@top", "objectName", "dashboard-screen", timeout=30000, settled=True)
            to_dashboard = (time.monotonic() - start) * 1000
            self.settle(ui)
            time.sleep(idle_s)
            idle = rss_mib(proc.pid)
            pressed = ui("click", name="dashboard-switch")["at"]
            shown = ui.wait("dashboard-headline", "text", "Connected", timeout=30000, frame=True)
            to_state = shown["at"] - pressed
            to_frame = shown.get("frameAt", shown["at"]) - pressed
            self.requests_through_proxy(ui, 20)
            time.sleep(idle_s)
            connected = rss_mib(proc.pid)
            ui("click", name="dashboard-switch")
            ui.wait("dashboard-headline", "text", "Disconnected", timeout=20000)
            self.quit(proc, ui)
            return to_dashboard, idle, connected, to_state, to_frame
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


class Quiet(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"quolva road figures\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def spread(values, unit, digits=0):
    return (f"median {statistics.median(values):.{digits}f} {unit} "
            f"(min {min(values):.{digits}f}, max {max(values):.{digits}f})")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds before each memory reading")
    args = parser.parse_args()

    road = Road(args.build)
    try:
        road.cold_start()  # warms the page cache: later runs are cold for the app only
        cold = [road.cold_start() for _ in range(args.runs)]
        # Through the first server of the list: "Auto Server" would draw one at each
        # connect, and the core holds more memory through some than through others.
        config = road.sign_in({"DATA_INDEX": 0})
        # Fills the Qt shader cache for the connected dashboard, as earlier sessions
        # have: a process that must compile a program holds the compiler's memory.
        road.dashboard_run(config, args.idle)
        runs = [road.dashboard_run(config, args.idle) for _ in range(args.runs)]
    finally:
        road.stop()
    print(f"runs: {args.runs}, X display of Xvfb, default scene graph backend")
    print(f"cold start to the first frame (empty store): {spread(cold, 'ms')}")
    print(f"start to the dashboard (signed in): {spread([r[0] for r in runs], 'ms')}")
    print(f"resident memory, idle dashboard after {args.idle:g} s: {spread([r[1] for r in runs], 'MiB', 1)}")
    print(f"resident memory, connected, after 20 requests and {args.idle:g} s: "
          f"{spread([r[2] for r in runs], 'MiB', 1)}")
    print(f"switch press to \"Connected\" (state): {spread([r[3] for r in runs], 'ms', 1)}")
    print(f"switch press to \"Connected\" (first frame showing it): {spread([r[4] for r in runs], 'ms', 1)}")


if __name__ == "__main__":
    main()
