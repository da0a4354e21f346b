"""Runs the real Marrowfen executable in a throw-away working folder, as a player would.

The working folder gets a Content fixture, APPDATA and LOCALAPPDATA point into it, and the window is
closed the way a window manager closes it: a WM_DELETE_WINDOW client message. Input is real X input
made as a person makes it (XInput: xdotool key taps of 12 ms, clicks, double clicks).

A test waits for what the program reports (a log line, a file it writes, a line from a Lua probe
appended to one of the scripts of its Content copy), never for a fixed time or a still picture: frames
take a second or more on a busy machine with software OpenGL.

How long a wait goes on is measured in the program's own processor time, not on the clock: a slow frame is
not a stuck program. A wait ends as soon as its event comes; it fails once the program (its threads, and
the programs it started) has used PATIENCE seconds of processor time since the wait began without the
event, for it had the time to do what was waited for; or once it has sat BLOCKED seconds of the clock with
nothing to run, none of its threads (nor its private X server's) running or waiting for a processor but for the
brief wakes of its helper threads (see nothing_to_run), for then nothing more is coming (a deadlock, a blocked
read); or, whatever it did, once WALL_CAP times the patience
has passed on the clock. On an idle machine the three come to much the same; beside a busy one a frame takes
many seconds of the clock, spent waiting for a processor, and the wait is as patient as the program's work
needs. A wait with no program to watch has the clock's cap alone.

Every program a test starts starts with the quit signals at their defaults, whatever the test runner was
started with (a shell's background job ignores SIGINT, nohup SIGHUP): a program rightly keeps an ignored
one ignored, and a test of its endings could not end it.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay, protocol

EXE = os.environ.get("MARROWFEN_EXE", "")
EDITOR_EXE = os.environ.get("MARROWFEN_EDITOR_EXE", "")
SOURCE_DIR = os.environ.get("MARROWFEN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
# The seconds of its own processor time a program is given to report a state a test waits for (see above).
# The program reports what it did, so a long wait costs nothing in a passing run. A start to the main
# scene's first frame costs under ten, a later frame one or two (software OpenGL at 1920 x 1080).
PATIENCE = 240
# A wait fails after this many seconds of the clock in which the program had nothing to run (see above), the
# fixed limit the waits once had; a shorter patience is also the shorter limit.
BLOCKED = 120
# A wait fails after this many times its patience on the clock, whatever the program did.
WALL_CAP = 3
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# The signals that end a program as a closed window does.
QUIT_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def quit_signals_at_their_defaults():
    """Run in a started program's process before it becomes the program (subprocess's preexec_fn): the quit
    signals at their defaults, none blocked."""
    for number in QUIT_SIGNALS:
        signal.signal(number, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, QUIT_SIGNALS)


def start_program(command, **options):
    """subprocess.Popen for a program under test: with the quit signals at their defaults."""
    return subprocess.Popen(command, preexec_fn=quit_signals_at_their_defaults, **options)


def run_program(command, **options):
    """subprocess.run for a program under test: with the quit signals at their defaults."""
    return subprocess.run(command, preexec_fn=quit_signals_at_their_defaults, **options)


def process_tree(pid):
    """The ids of the process and of the programs it started, those still running; empty when it is gone."""
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        try:
            tasks = os.listdir("/proc/%d/task" % current)
        except OSError:
            continue
        found.append(current)
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/children" % (current, task)) as f:
                    pending.extend(int(child) for child in f.read().split())
            except OSError:
                continue
    return found


def processor_seconds(pid):
    """The processor time the process has used so far: its threads' and that of the programs it started, those
    still running and those it has waited for. None when the process is gone."""
    pids = process_tree(pid)
    if not pids:
        return None
    total = 0
    for current in pids:
        try:
            with open("/proc/%d/stat" % current, "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            if current == pid:
                return None
            continue
        # From the state on: utime, stime, cutime and cstime are the 12th to the 15th; a process's are its
        # threads' together, those that ended included.
        total += sum(int(value) for value in fields[11:15])
    return total / CLOCK_TICKS


def schedule(pids):
    """The processes' threads, by (pid, thread id): (state, nanoseconds run, nanoseconds waited for a processor). A
    thread's wait reaches its count only when it next runs: one waiting for its first slice since the last look
    shows as state R (runnable) alone."""
    threads = {}
    for pid in pids:
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/stat" % (pid, task), "rb") as f:
                    state = f.read().rsplit(b")", 1)[1].split()[0].decode()
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    ran, waited = f.read().split()[:2]
                threads[(pid, task)] = (state, int(ran), int(waited))
            except (OSError, ValueError, IndexError):
                continue
    return threads


# A look finds a program with nothing to run unless its threads used this share of the time since the last look
# on a processor,
RAN_SHARE = 0.1
# or were runnable (running, or waiting for a processor) for this share of it together: a program with work to do
# has a thread runnable nearly all the time, however busy the machine. A blocked program's helper threads (the
# sound mixer's, the software renderer's) still wake hundreds of times a second, and on a busy machine each wake
# waits for a processor: together up to two fifths of the time, measured beside a busy machine.
RUNNABLE_SHARE = 0.75


def nothing_to_run(before, after, since):
    """Whether a look at the program's threads (`after`, as `schedule` reads them) `since` seconds after the last
    one (`before`) finds it with nothing to run: none is stopped (T: held by someone else, a test's Stalled block or
    a debugger, not the program), none is runnable at both looks or has waited for a processor since before the
    last look (runnable, and its count unchanged), and together they ran less than RAN_SHARE of the time and were
    runnable less than RUNNABLE_SHARE of it. A wait reaches the counts only when its thread next runs, so a thread
    starved to a slice a second shows most of its waits late, in the look after; runnable at both looks, it is
    taken as runnable between them. A helper thread that wakes often is seldom caught runnable at two looks in a
    row: that look alone does not count towards the blocked time."""
    ran = runnable = 0
    for thread, (state, ran_now, waited_now) in after.items():
        state_then, ran_then, waited_then = before.get(thread, ("", 0, 0))
        if state in ("T", "t"):
            return False
        if state == "R" and (state_then == "R" or ran_now + waited_now == ran_then + waited_then):
            return False
        ran += ran_now - ran_then
        runnable += ran_now + waited_now - ran_then - waited_then
    return ran < RAN_SHARE * since * 1e9 and runnable < RUNNABLE_SHARE * since * 1e9


# The X servers of PrivateDisplay, by display name: a program of a test with a server of its own waits for it
# to take each frame. A shared server (xvfb-run's) works for every test of the run, and is not looked at.
_X_SERVERS = {}


class Patience:
    """A wait's limit, by the rule above: `over()` once the program of process `pid` has used `seconds` of
    processor time since the limit was made, or has had nothing to run for BLOCKED seconds (or `seconds`, when
    fewer) of the clock, or the clock has gone WALL_CAP times `seconds` (`clock` seconds when given). With no
    pid, the clock alone."""

    # The program's processor time is read at most this often: reading it costs the test's.
    LOOK_EVERY = 1.0

    def __init__(self, pid=None, seconds=PATIENCE, clock=None, blocked=BLOCKED):
        self.pid, self.seconds = pid, seconds
        self.began = self.looked = time.monotonic()
        self.cap = self.began + (clock if clock is not None else WALL_CAP * seconds)
        self.first = processor_seconds(pid) if pid is not None else None
        self.used = 0.0
        self.blocked_limit, self.blocked = min(blocked, seconds), 0.0
        self.server = _X_SERVERS.get(os.environ.get("DISPLAY"))
        self.threads = self._schedule() if pid is not None else None

    def _schedule(self):
        pids = process_tree(self.pid)
        if self.server is not None:
            pids.append(self.server)
        return schedule(pids)

    def over(self):
        now = time.monotonic()
        if now >= self.cap:
            return True
        if self.first is not None and now - self.looked >= self.LOOK_EVERY:
            since, self.looked = now - self.looked, now
            current = processor_seconds(self.pid)
            if current is not None:
                self.used = current - self.first
            threads = self._schedule()
            if nothing_to_run(self.threads, threads, since):
                self.blocked += since
            self.threads = threads
        return self.used >= self.seconds or self.blocked >= self.blocked_limit

    def left(self):
        """The seconds on the clock to the cap."""
        return max(0.0, self.cap - time.monotonic())

    def __str__(self):
        return "after %.0f s of the program's processor time and %.0f s on the clock, %.0f s of it with nothing to run" % (
            self.used, time.monotonic() - self.began, self.blocked)


class OutOfPatience(AssertionError):
    """A wait for a program's end that ran out of patience: a test's failure."""


def wait_for_end(process, name, timeout=PATIENCE):
    """The exit status of `process` once it has ended; OutOfPatience when it has not within the patience
    (`timeout` seconds of its processor time, see PATIENCE): a process killed on a busy machine can take its time
    to go, as any other wait's program can."""
    limit = Patience(process.pid, timeout)
    while True:
        try:
            return process.wait(timeout=min(0.5, limit.left()))
        except subprocess.TimeoutExpired:
            if limit.over():
                raise OutOfPatience("%s did not end %s" % (name, limit))


_CONNECTIONS = {}


def x_connection():
    """This process's connection to the X server of DISPLAY, opened once and kept: opening one costs a twentieth
    of a second of processor time (it reads the keyboard's map), and the waits look at windows often."""
    name = os.environ.get("DISPLAY", "")
    found = _CONNECTIONS.get(name)
    if found is None:
        found = _CONNECTIONS[name] = xdisplay.Display(name)
    return found


def close_x_connection(name):
    """Closes the kept connection to the X server of that display, before the server ends."""
    found = _CONNECTIONS.pop(name, None)
    if found is not None:
        found.close()


def copy_text_content(content):
    """The font and the text shaders, without which the text system, and so the game, does not start."""
    shutil.copytree(os.path.join(SOURCE_DIR, "Content", "RawAssets", "fonts"), os.path.join(content, "RawAssets", "fonts"))
    shaders = os.path.join(content, "RawAssets", "Shaders")
    os.makedirs(shaders, exist_ok=True)
    for name in ("TextShader_Vertex.glsl", "TextShader_Fragment.glsl"):
        shutil.copy(os.path.join(SOURCE_DIR, "Content", "RawAssets", "Shaders", name), shaders)


class GameRun:
    """One run of the game (or of another of its executables, such as the editor). Use as a context
    manager; the folder is removed afterwards."""

    def __init__(self, content=None, with_display=True, config_lines=None, exe=None, ordinary_user=False,
                 flickering_torches=False):
        self.times = RunTimes()
        self.exe = exe or EXE
        # Root reads every file whatever its permissions: a run that meets a file it may not read
        # starts the program as an ordinary user (nobody) when the test runs as root.
        self.ordinary_user = ordinary_user and os.geteuid() == 0
        self.root = tempfile.mkdtemp(prefix="marrowfen-game-")
        self.work = os.path.join(self.root, "work")
        self.roaming = os.path.join(self.root, "roaming")
        self.local = os.path.join(self.root, "local")
        os.makedirs(self.work)
        content_src = content if content is not None else os.path.join(SOURCE_DIR, "Content")
        if os.path.isdir(content_src):
            shutil.copytree(content_src, os.path.join(self.work, "Content"))
        else:
            os.makedirs(os.path.join(self.work, "Content"))
        # The shipped torches flicker: each frame changes their light, and on the software rasteriser each
        # such frame shades the torches' tiles of the light map again (1.4 processor-seconds a frame of the
        # main scene against 0.2 with the light held). A run that does not look at the light holds them at
        # the intensity they were placed with, so that its waits take a fifth of the time.
        torch_script = os.path.join(self.work, "Content", "Scripts", "TorchFlicker.lua")
        if not flickering_torches and os.path.isfile(torch_script):
            with open(torch_script, "a") as f:
                f.write("\nfunction TorchFlicker:onUpdate() end\n")
        editor_src = os.path.join(SOURCE_DIR, "EditorAssets")
        if os.path.isdir(editor_src):
            shutil.copytree(editor_src, os.path.join(self.work, "EditorAssets"))
        if config_lines is not None:
            with open(os.path.join(self.work, "Content", "config.cfg"), "w") as f:
                f.write("\n".join(config_lines) + "\n")
        self.env = dict(os.environ, APPDATA=self.roaming, LOCALAPPDATA=self.local, ALSOFT_DRIVERS="null")
        # Mesa's software renderer starts a drawing thread for each processor of the machine; a test kept to
        # fewer (taskset, to try a two-core machine on a larger one) gives it as many as it may run on, as
        # such a machine would (eight threads on two cores compiled the first frame's shaders slower).
        self.env.setdefault("LP_NUM_THREADS", str(len(os.sched_getaffinity(0))))
        if not with_display:
            self.env.pop("DISPLAY", None)
            self.env.pop("WAYLAND_DISPLAY", None)
        self.stdout_path = os.path.join(self.root, "stdout.txt")
        self.process = None
        self.keyboard = None
        self._lines, self._read, self._unfinished = [], 0, b""
        self.times.mark("fixture")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process is not None:
            self._stdout.close()
        if self.keyboard is not None:
            self.keyboard.close()
        shutil.rmtree(self.root, ignore_errors=True)
        self.times.report(os.path.basename(self.exe))

    # -- running -------------------------------------------------------------------------------
    def start(self, arguments=(), launcher=()):
        """Starts the program with the arguments, through the launcher's command when one is given."""
        if self.ordinary_user:
            launcher = self._as_ordinary_user() + list(launcher)
        self._stdout = open(self.stdout_path, "wb")
        self._lines, self._read, self._unfinished = [], 0, b""
        if self.env.get("DISPLAY") and self.keyboard is None:
            self.keyboard = KeyboardControl(self.env["DISPLAY"])
        # In a session of its own, as a launcher starts it: no controlling terminal, so that what the program
        # tells the terminal it was started from (a quit signal's notice) stays off the one the tests run in.
        self.process = start_program([*launcher, self.exe, *arguments], cwd=self.work, env=self.env,
                                     stdout=self._stdout, stderr=subprocess.STDOUT, start_new_session=True)
        self.times.mark("launch")
        return self

    def wait(self, timeout=PATIENCE):
        """The program's exit status once it has ended; OutOfPatience when it has not within the patience
        (`timeout` seconds of its processor time, see PATIENCE)."""
        try:
            return wait_for_end(self.process, os.path.basename(self.exe), timeout)
        finally:
            self._stdout.close()
            self.times.mark("ending")

    def wait_for_line(self, text, timeout=PATIENCE, after=0):
        """Whether the line comes on standard output (as line `after` or later) within the patience."""
        return self.wait_for(lambda: text in self.stdout_lines()[after:], timeout)

    def wait_for(self, condition, timeout=PATIENCE):
        """Looks at the condition until it holds (True), the program ends or the patience runs out (then
        one last look): `timeout` seconds of the program's processor time, see PATIENCE. It is looked at
        again as soon as standard output has grown, where the program reports what it did, and five times
        a second for what it writes elsewhere: a condition that reads every line so far costs the test's
        processor time, which the program needs on a busy machine."""
        limit = Patience(self.process.pid, timeout)
        try:
            size, looked = -1, 0.0
            while not limit.over():
                grown = os.stat(self.stdout_path).st_size
                if grown != size or time.monotonic() - looked >= 0.2:
                    size, looked = grown, time.monotonic()
                    if condition():
                        return True
                if self.process.poll() is not None:
                    break
                time.sleep(0.02)
            return bool(condition())
        finally:
            self.times.mark("first wait" if not self.times.has("first wait") else "waits")

    def mark(self):
        """The number of lines on standard output so far: wait_for_line(after=mark) looks past them."""
        return len(self.stdout_lines())

    def append_to_script(self, name, text):
        """Appends Lua to Content/Scripts/<name> of this run's Content copy (before start): a probe that
        reports on standard output what the test waits for."""
        with open(os.path.join(self.work, "Content", "Scripts", name), "a") as f:
            f.write("\n" + text)

    def close_window(self, timeout=PATIENCE, pid=None):
        """Sends WM_DELETE_WINDOW to this process's window (or to that of process `pid`, one it started)
        once it is there; False when it is not within the patience."""
        limit = Patience(pid or self.process.pid, timeout)
        self.times.mark("run")
        while not limit.over():
            window = self._find_window(pid)
            if window is not None:
                self._send_delete(window)
                return True
            time.sleep(0.1)
        return False

    NOBODY = 65534

    def _as_ordinary_user(self):
        """Hands the run's folder and the display's key to nobody and returns the command that starts a
        program as nobody. The executable is linked (else copied) into the folder, as root's, when nobody
        cannot reach it where it is."""
        drop = ["setpriv", "--reuid=%d" % self.NOBODY, "--regid=%d" % self.NOBODY, "--clear-groups", "--"]
        key = self.env.get("XAUTHORITY")
        if key and os.path.exists(key):
            self.env["XAUTHORITY"] = os.path.join(self.root, "Xauthority")
            shutil.copy(key, self.env["XAUTHORITY"])
        self.env["HOME"] = self.root
        for base, folders, files in os.walk(self.root):
            for name in [base] + [os.path.join(base, f) for f in folders + files]:
                os.lchown(name, self.NOBODY, self.NOBODY)
        if subprocess.run(drop + ["test", "-x", self.exe]).returncode != 0:
            private = os.path.join(self.root, "bin", os.path.basename(self.exe))
            os.makedirs(os.path.dirname(private))
            try:
                os.link(self.exe, private)
            except OSError:
                shutil.copy2(self.exe, private)
            self.exe = private
        return drop

    # -- reading results -----------------------------------------------------------------------
    def stdout_lines(self):
        """The lines of standard output so far, the last one perhaps unfinished. Each look reads on from
        where the last one stopped: a probe's lines make the output long, and waits look at it often."""
        with open(self.stdout_path, "rb") as f:
            f.seek(self._read)
            new = f.read()
        self._read += len(new)
        text = self._unfinished + new
        # A line break byte is never part of a longer UTF-8 character: the text before it decodes alone.
        end = text.rfind(b"\n") + 1
        self._lines.extend(text[:end].decode("utf-8", "replace").splitlines())
        self._unfinished = text[end:]
        return self._lines + self._unfinished.decode("utf-8", "replace").splitlines()

    def log_lines(self):
        path = os.path.join(self.roaming, "Ashenmoor", "Log.txt")
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()

    def read_user_file(self, which, name):
        base = self.roaming if which == "roaming" else self.local
        with open(os.path.join(base, "Ashenmoor", name), "rb") as f:
            return f.read().decode("utf-8")

    def work_path(self, *parts):
        return os.path.join(self.work, *parts)

    def start_and_find_window(self, test, entry_line, timeout=PATIENCE):
        """Starts the game, waits for the entry line, and returns its window's id (the test fails
        when either does not come)."""
        self.start()
        test.assertTrue(self.wait_for_line(entry_line, timeout=timeout), "\n".join(self.stdout_lines()))
        window = self.find_window()
        test.assertIsNotNone(window, "the game's window was not found")
        return window

    def find_window(self, timeout=PATIENCE):
        """The id of this process's window once it is there; None when it is not within the patience."""
        limit = Patience(self.process.pid, timeout)
        while not limit.over():
            window = self._find_window()
            if window is not None:
                return window
            time.sleep(0.1)
        return None

    # -- X11 ------------------------------------------------------------------------------------
    def _find_window(self, pid=None):
        pid = pid or self.process.pid
        disp = x_connection()
        pid_atom = disp.intern_atom("_NET_WM_PID")
        stack = [disp.screen().root]
        while stack:
            window = stack.pop()
            try:
                prop = window.get_full_property(pid_atom, Xatom.CARDINAL)
                if prop is not None and len(prop.value) and prop.value[0] == pid:
                    return window.id
                stack.extend(window.query_tree().children)
            except Exception:
                continue
        return None

    def _send_delete(self, window_id):
        disp = x_connection()
        window = disp.create_resource_object("window", window_id)
        protocols = disp.intern_atom("WM_PROTOCOLS")
        delete = disp.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        disp.sync()


class SharedRun:
    """One run of the program whose findings several tests of a class check, where they need the same state:
    a start costs more than most checks. The first test that asks runs it (`steps(test)`, whose assertions
    are that test's) and keeps what it returns; the others get the same, or fail as it failed. A class
    attribute: `shared = SharedRun(steps)`, then `found = self.shared(self)` in each test."""

    def __init__(self, steps):
        self.steps = steps
        self.ran = False
        self.found = None
        self.failure = None

    def __call__(self, test):
        if not self.ran:
            self.ran = True
            try:
                self.found = self.steps(test)
            except BaseException as failure:
                self.failure = "%s: %s" % (test.id(), failure)
                raise
        if self.failure is not None:
            test.fail("the run this test shares failed in " + self.failure)
        return self.found


class RunTimes:
    """Where a run's time went, summed by phase, reported on standard error when the run is over: the fixture's
    copy, the launch, the start up to the first wait's end (most often the entry scene), the later waits, the
    rest of the test's own work between them, and the close up to the program's end. What a test costs is
    there to be seen in every test's output."""

    def __init__(self):
        self.began = self.last = time.monotonic()
        self.cpu, self.children_cpu = self.own_cpu(), self.own_cpu(resource.RUSAGE_CHILDREN)
        self.load_cpu = CpuLoad.spent
        self.phases = {}

    @staticmethod
    def own_cpu(who=resource.RUSAGE_SELF):
        usage = resource.getrusage(who)
        return usage.ru_utime + usage.ru_stime

    def has(self, phase):
        return phase in self.phases

    def mark(self, phase):
        """Counts the time since the last mark to the phase."""
        now = time.monotonic()
        self.phases[phase] = self.phases.get(phase, 0.0) + now - self.last
        self.last = now

    def report(self, name):
        self.mark("after")
        parts = ", ".join("%s %.1f s" % item for item in self.phases.items() if item[1] >= 0.05)
        load = CpuLoad.spent - self.load_cpu
        sys.stderr.write("\n[times] %s: %.1f s (%s); processor time: the program's %.1f s, the test's %.1f s%s\n"
                         % (name, time.monotonic() - self.began, parts,
                            self.own_cpu(resource.RUSAGE_CHILDREN) - self.children_cpu - load,
                            self.own_cpu() - self.cpu, ", the load's %.1f s" % load if load else ""))


class KeyboardControl:
    """X's key auto-repeat on a display, off from the start: an input tool starved on a busy machine sends
    a key's release late, and a repeat in between would type the key twice ("lllog"). The setting is the
    server's, so it holds while this connection lives (a server left without clients resets it)."""

    def __init__(self, display_name):
        self.disp = xdisplay.Display(display_name)
        self.auto_repeat(False)

    def auto_repeat(self, on):
        self.disp.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOn if on else X.AutoRepeatModeOff)
        self.disp.sync()

    def auto_repeat_is_on(self):
        return bool(self.disp.get_keyboard_control().global_auto_repeat)

    def close(self):
        self.disp.close()


class XInput:
    """Real X input into a window through xdotool, as a person makes it: key taps of 12 ms, text typed a
    key at a time, clicks, double clicks, and drags. Points are window pixels. Nothing here waits for the
    program: wait for what it reports after the input."""

    TAP_MS = 12

    def __init__(self, window_id):
        self.window = str(window_id)
        self.xdotool("windowfocus", self.window)

    @staticmethod
    def xdotool(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=60)

    def tap(self, *keys):
        """Taps each key (an X keysym name, "Return", "grave", "F2"; a chord as "ctrl+z") in turn."""
        self.xdotool("key", "--delay", self.TAP_MS, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", self.TAP_MS, text)

    def key_down(self, key):
        self.xdotool("keydown", key)

    def key_up(self, key):
        self.xdotool("keyup", key)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("click", button)

    def double_click(self, x, y, button=1):
        """Two clicks with no pause between them: the program judges a double click by the times the X server
        stamped on the presses, and on a busy machine each pause of xdotool's stretches (a 100 ms pause put the
        second press up to half a second after the first, past the double-click time of 0.3 s)."""
        self.move(x, y)
        self.xdotool("mousedown", button, "mouseup", button, "mousedown", button, "mouseup", button)

    def drag(self, start, end, steps=10, button=1):
        """Presses at start, moves to end in even steps and releases there."""
        self.move(*start)
        self.press(button)
        for i in range(1, steps + 1):
            self.move(round(start[0] + (end[0] - start[0]) * i / steps), round(start[1] + (end[1] - start[1]) * i / steps))
        self.release(button)


def closing_line(lines):
    """The log's last line, passing over the sound feed's account: the audio system's shutdown, which comes after
    the engine's closing line, writes it when a busy machine held the feed up."""
    kept = [line for line in lines if not line.startswith("[Message]: Audio: the sound feed ")]
    return kept[-1] if kept else ""


def index_in_order(lines, expected):
    """The positions of the expected lines, each found after the previous one; None when one is missing."""
    positions, start = [], 0
    for text in expected:
        try:
            found = lines.index(text, start)
        except ValueError:
            return None
        positions.append(found)
        start = found + 1
    return positions


class CpuLoad:
    """Every core this test may run on busy with stress-ng (`per_core` workers each) while the block runs,
    so that the program draws at its slowest frame rate (a second or more a frame with software OpenGL).
    Bounded by `seconds`, and stopped when the block ends, also when the test fails."""

    # The processor time the loads of this test process have used: a run's [times] line tells it apart from
    # the program's.
    spent = 0.0

    def __init__(self, seconds=600, per_core=1):
        self.seconds = seconds
        self.per_core = per_core

    def __enter__(self):
        workers = self.per_core * len(os.sched_getaffinity(0))
        self.process = subprocess.Popen(["stress-ng", "--cpu", str(workers), "--timeout",
                                         "%ds" % self.seconds, "--quiet"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        # stress-ng stops its workers when it is asked to stop.
        before = RunTimes.own_cpu(resource.RUSAGE_CHILDREN)
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        CpuLoad.spent += RunTimes.own_cpu(resource.RUSAGE_CHILDREN) - before


class Stalled:
    """The program of process `pid` held still (SIGSTOP) while the block runs, and let go (SIGCONT) when it
    ends, also when the test fails: the input made in the block waits in the program's queue and comes in as
    one frame's, as at the slowest frame rate there is, and costs no processor time (a load beside the
    program costs the machine's, and the tests' beside it, for as long as the program's waits take)."""

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        os.kill(self.pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        try:
            os.kill(self.pid, signal.SIGCONT)
        except ProcessLookupError:
            pass


class PrivateDisplay:
    """An X server of this test's own: the other games of a test run share theirs, and their windows
    would cover this one and take its pointer. Sets DISPLAY for this process while it lives. It does not reset when
    its last client leaves (-noreset), as the shared one does not: a reset closes the connections being set up."""

    def __enter__(self):
        began = time.monotonic()
        read, write = os.pipe()
        self.server = start_program(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                     "-noreset", "-nolisten", "tcp"], pass_fds=(write,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.previous = os.environ.get("DISPLAY")
        self.name = os.environ["DISPLAY"] = ":" + number
        _X_SERVERS[self.name] = self.server.pid
        self.up = time.monotonic() - began
        return self

    def lose(self):
        """Kills the server as a crash does: every client's connection breaks at once. The connection this process
        keeps to it is closed first."""
        close_x_connection(self.name)
        self.server.kill()
        wait_for_end(self.server, "Xvfb, killed,")

    def __exit__(self, *exc):
        # This server's, whatever DISPLAY holds now: a connection kept past its server would fail at its next use.
        close_x_connection(self.name)
        _X_SERVERS.pop(self.name, None)
        if self.previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.previous
        began = time.monotonic()
        # The server's own processor time: it takes in each frame the program shows.
        used = processor_seconds(self.server.pid)
        self.server.terminate()
        wait_for_end(self.server, "Xvfb")
        sys.stderr.write("[times] Xvfb: up in %.1f s, down in %.1f s; processor time %.1f s\n"
                         % (self.up, time.monotonic() - began, used or 0.0))
