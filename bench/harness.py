"""What the benchmark and the soak run share: packages, the C helpers, a private X server with a
tray, harnolt installed in a temporary prefix, and the injector that drives one contender."""

import os
import shutil
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)

PACKAGES = ["gcc", "libc6-dev", "libxcb1-dev", "libxcb-xtest0-dev", "libxcb-record0-dev", "xvfb", "trayer"]
PEER_PACKAGES = ["sxhkd", "xbindkeys"]


def log(text):
    print(text, file=sys.stderr, flush=True)


def ensure_packages(packages):
    missing = [p for p in packages
               if "install ok installed" not in subprocess.run(
                   ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout]
    if not missing:
        return
    log("installing " + " ".join(missing))
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    apt = sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=300", "-o", "Acquire::Retries=3"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(apt + ["update", "-qq"], check=True, env=env)
    subprocess.run(apt + ["install", "-y", "-qq", "--no-install-recommends"] + missing, check=True, env=env)


def package_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    return out.stdout.strip() or "?"


def build_helpers(work):
    """Builds floor, injector and the static recorder into WORK; returns their paths."""
    flags = ["-O2", "-Wall", "-Wextra", "-Werror"]
    tools = {
        "floor": (["floor.c"], ["-lxcb"]),
        "injector": (["injector.c"], ["-lxcb", "-lxcb-xtest", "-lxcb-record"]),
        "recorder": (["recorder.c"], ["-static"]),
    }
    paths = {}
    for name, (sources, libs) in tools.items():
        out = os.path.join(work, name)
        subprocess.run(["cc"] + flags + [os.path.join(BENCH, s) for s in sources] + ["-o", out] + libs,
                       check=True)
        paths[name] = out
    os.mkfifo(paths["recorder"] + ".fifo")
    return paths


class XServer:
    """Xvfb on the first free display it finds itself, and optionally trayer; stopped by pid."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.display = None

    def __enter__(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset"],  # a reset when the last client leaves refuses the next contender's connection
            pass_fds=[write], stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()  # written once the server is ready
        if not number:
            raise RuntimeError("Xvfb did not start; see " + os.path.join(self.work, "xvfb.log"))
        self.display = ":" + number
        return self

    def env(self, **extra):
        return dict(os.environ, DISPLAY=self.display, **extra)

    def start_tray(self, injector):
        tray = subprocess.Popen(["trayer"], env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(self.work, "trayer.log"), "w"))
        self.processes.append(tray)
        subprocess.run([injector, "wait-tray"], env=self.env(), check=True, timeout=30)

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def find_programs(folder):
    """harnolt, harnuninst and harnolt-prefix below FOLDER (a build tree), by name."""
    found = {}
    folder = os.path.abspath(folder) if folder else folder  # the tools run with another working folder
    if folder and os.path.isdir(folder):
        for top, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d != "CMakeFiles"]
            for name in ("harnolt", "harnuninst", "harnolt-prefix"):
                path = os.path.join(top, name)
                if name in files and name not in found and os.access(path, os.X_OK) and os.path.isfile(path):
                    found[name] = path
    return found


def install_harnolt(programs, work, recorder):
    """Installs harnolt in a fresh prefix under WORK with the recorder as the browser.
    Returns (command, environment additions) or raises RuntimeError saying what is missing."""
    if "harnolt" not in programs:
        raise RuntimeError("not built")
    if "harnolt-prefix" not in programs:
        raise RuntimeError("not built (harnolt-prefix missing)")
    stage = os.path.join(work, "stage")
    os.makedirs(stage, exist_ok=True)
    for name in ("harnolt", "harnuninst"):
        target = os.path.join(stage, name)
        if os.path.lexists(target):
            os.unlink(target)
        if name in programs:
            os.symlink(programs[name], target)
        else:
            open(target, "w").close()  # install copies both; the launcher never runs this one
    prefix = os.path.join(work, "prefix")
    env = {"HARNOLT_PREFIX": prefix, "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "XDG_DATA_HOME": os.path.join(work, "data")}
    tool = programs["harnolt-prefix"]
    full = dict(os.environ, **env)
    # --browser takes a host path and stores it as "Z:\...\recorder" "%1" under HKCR\http\shell\open\command.
    subprocess.run([tool, "--prefix", prefix, "install", "--from", stage, "--browser", recorder, "--no-autostart"],
                   check=True, env=full, stdout=subprocess.DEVNULL)
    query = subprocess.run([tool, "--prefix", prefix, "reg", "query", r"HKCR\http\shell\open\command", "/ve"],
                           check=True, env=full, capture_output=True, text=True).stdout
    log("harnolt browser command: " + " ".join(query.split()))
    exe = subprocess.run([tool, "--prefix", prefix, "path", r"C:\Windows\harnolt.exe"],
                         check=True, env=full, capture_output=True, text=True).stdout.strip()
    return [exe], env


class Contender:
    """One contender started, timed and pressed by the injector, which stays its parent."""

    def __init__(self, injector, fifo, command, env, log_path, icon=False):
        args = [injector, "drive", fifo] + (["--icon"] if icon else []) + ["--"]
        self.process = subprocess.Popen(args + command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(log_path, "w"), text=True, bufsize=1)
        self.log_path = log_path
        words = self._line().split()
        if not words or words[0] != "started":
            raise RuntimeError("injector failed; see " + log_path)
        self.pid, grab, dock, self.answered = int(words[1]), int(words[2]), int(words[3]), int(words[4]) > 0
        self.grab_ms = grab / 1e6 if grab >= 0 else None
        self.dock_ms = dock / 1e6 if dock >= 0 else None

    def _line(self):
        return self.process.stdout.readline()

    def _command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def press(self, count, gap_min_ms, gap_max_ms):
        """Returns a list of (latency in ms or None for a miss, duplicates) per press."""
        self._command(f"run {count} {gap_min_ms} {gap_max_ms}")
        results = []
        while True:
            words = self._line().split()
            if not words:
                raise RuntimeError("injector ended early; see " + self.log_path)
            if words[0] == "end":
                return results
            latency = int(words[1])
            results.append((latency / 1e6 if latency >= 0 else None, int(words[2])))

    def menu_cycles(self, count):
        """Open, toggle and dismiss the tray menu COUNT times; returns the injector's status line."""
        self._command(f"menu {count}")
        return self._line().strip()

    def close_from_menu(self):
        self._command("close")
        return self._line().strip()

    def stop(self):
        if self.process.poll() is None:
            try:
                self._command("quit")
            except BrokenPipeError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def proc_status(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return None


def rss_kib(pid):
    return proc_status(pid, "VmRSS")


def voluntary_switches(pid):
    """Summed over every thread of the process."""
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            total += proc_status(f"{pid}/task/{tid}", "voluntary_ctxt_switches") or 0
    except FileNotFoundError:
        return None
    return total


def descriptor_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except (FileNotFoundError, PermissionError):
        return None


def zombie_children(pid):
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if fields[0] == "Z" and int(fields[1]) == pid:
            count += 1
    return count


def lasting_zombies(pid, patience=1.0):
    """Zombie children still there after PATIENCE seconds: one that exited a moment ago and is
    about to be reaped does not count."""
    deadline = time.monotonic() + patience
    while (count := zombie_children(pid)) and time.monotonic() < deadline:
        time.sleep(0.05)
    return count


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        return stat[stat.rfind(")") + 2] != "Z"
    except FileNotFoundError:
        return False


def remove(path):
    shutil.rmtree(path, ignore_errors=True)
