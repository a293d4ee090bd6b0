#!/usr/bin/env python3
"""Start-up time of the terminal to its first quote request, and its peak memory.

usage: bench/startup.py BIN_DIR [--rounds N] [--count N] [--strace] [--keep DIR]

BIN_DIR holds kivw and quote-sim (a Release build's bin/ with the targets
kivw quote-sim res_vop and the modules kivw loads, built beforehand: this
script builds nothing).
The simulator runs on this machine with --trace-requests, which prints the
wall-clock time of every request it reads. Each round starts the terminal
offscreen (QT_QPA_PLATFORM=offscreen) with the auto-login of connect.cfg,
first in a fresh installation folder (no cached securities lists) and then
again in the same folder (warm), and times from the process start to
  - the first request the simulator reads (the connection is up),
  - the first quote request (the quote grid asks for its page),
and reads VmHWM of the terminal a moment after the first quote (peak memory
at start) and after a chart page was opened through the local channel
(a "Stock" request as kivw-link sends it). With --strace the fsync calls
before the first quote are counted in one more start in a fresh folder and
a warm one with
`strace -f -ttt -e trace=fsync,fdatasync`, split by thread (the UI thread is
the main thread, whose id is the process id).

The figures depend on the machine's load: the script prints `uptime`.
Figures: a Release build (cmake -DCMAKE_BUILD_TYPE=Release -DKIVW_TESTS=OFF, see bench/).
"""
import argparse, os, re, shutil, signal, socket, statistics, struct, subprocess, sys, tempfile, time

QUOTE_CODES = {1311, 1328, 1313, 1329, 1315, 1342, 1316, 1341, 1318, 1349, 1319}
TRACE = re.compile(r"quote-sim: request (\d+) tag (\d+) at (\d+)")


def gbk(s):
    return s.encode("gbk")


def prepare_home(home, bin_dir, port, count):
    os.makedirs(os.path.join(home, "Z0002"), exist_ok=True)
    with open(os.path.join(home, "Z0002", "user.ini"), "wb") as f:
        f.write(b"[Other]\r\nbTreeShow=1\r\n")
    subprocess.run([os.path.join(bin_dir, "quote-sim"), "--seed", "1", "--count", str(count),
                    "--base-dbf", os.path.join(home, "base.dbf")],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cfg = (b"[HQHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=" + gbk("本机模拟主站") +
           b"\r\nIPAddress01=127.0.0.1\r\nPort01=" + str(port).encode() +
           b"\r\n[Other]\r\nEmbedTabSel=1\r\nAutoLogo=1\r\nLogoTimeOut=8\r\nHintSwitch=0\r\n")
    with open(os.path.join(home, "connect.cfg"), "wb") as f:
        f.write(cfg)
    # The edition bundles, as an installation has them beside connect.cfg.
    for name in os.listdir(bin_dir):
        if name.endswith(".rcc"):
            shutil.copy(os.path.join(bin_dir, name), os.path.join(home, name))


def link_socket(runtime_dir, home):
    """The terminal's local channel: named after its home folder, written with "/" and ending in one."""
    h = 1469598103934665603
    for c in (home.replace("\\", "/").rstrip("/") + "/").encode():
        h = ((h ^ c) * 1099511628211) & (2 ** 64 - 1)
    return os.path.join(runtime_dir, "kivw-%016x.sock" % h)


def open_security(runtime_dir, home, number):
    """Sends "Stock" NUMBER over the local channel: the terminal opens the security's chart page."""
    body = b"Stock\0" + struct.pack("<q", number)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(5)
    s.connect(link_socket(runtime_dir, home))
    s.sendall(struct.pack("<I", len(body)) + body)
    time.sleep(0.2)
    s.close()


def vm_hwm_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


class Trace:
    """Reads the simulator's request trace as it grows."""

    def __init__(self, path):
        self.path, self.pos, self.reqs = path, 0, []

    def poll(self):
        with open(self.path, "rb") as f:
            f.seek(self.pos)
            data = f.read()
        end = data.rfind(b"\n") + 1
        self.pos += end
        for line in data[:end].decode("latin-1").splitlines():
            m = TRACE.search(line)
            if m:
                self.reqs.append((int(m.group(1)), int(m.group(2)), int(m.group(3)) / 1e6))

    def since(self, t0):
        return [r for r in self.reqs if r[2] >= t0]


def run_once(args, bin_dir, home, trace, env, wrap=None, chart=True):
    """One start of the terminal; returns a dict of figures."""
    trace.poll()
    t0 = time.time()
    cmd = (wrap or []) + [os.path.join(bin_dir, "kivw")]
    log = open(os.path.join(home, "kivw.log"), "w")
    proc = subprocess.Popen(cmd, cwd=home, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    out = {"first_req": None, "first_quote": None, "hwm_start": -1, "hwm_chart": -1, "login_reqs": 0}
    deadline = t0 + 60
    kivw_pid = proc.pid
    try:
        while time.time() < deadline and proc.poll() is None:
            trace.poll()
            reqs = trace.since(t0)
            if reqs and out["first_req"] is None:
                out["first_req"] = reqs[0][2] - t0
            q = [r for r in reqs if r[0] in QUOTE_CODES]
            if q:
                out["first_quote"] = q[0][2] - t0
                out["login_reqs"] = len([r for r in reqs if r[2] < q[0][2]])
                out["first_quote_code"] = q[0][0]
                break
            time.sleep(0.005)
        if out["first_quote"] is None:
            raise SystemExit("no quote request within 60 s (see %s/kivw.log)" % home)
        if wrap:   # the terminal is a child of the tracer
            kids = subprocess.run(["pgrep", "-P", str(proc.pid), "-x", "kivw"], capture_output=True, text=True).stdout.split()
            kivw_pid = int(kids[0]) if kids else proc.pid
        out["pid"] = kivw_pid
        # Peak memory at start: the first page has drawn and taken its quotes.
        time.sleep(1.5)
        out["hwm_start"] = vm_hwm_kb(kivw_pid)
        if chart:
            n = len(trace.reqs)
            open_security(env["XDG_RUNTIME_DIR"], home, 6000001)   # 000001 of Shenzhen
            t1 = time.time() + 10
            while time.time() < t1 and len([r for r in trace.since(t0) if r[0] not in QUOTE_CODES]) <= out["login_reqs"]:
                trace.poll()
                time.sleep(0.01)
            time.sleep(1.5)
            out["hwm_chart"] = vm_hwm_kb(kivw_pid)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        log.close()
    return out


def ui_thread_fsyncs(bin_dir, home, trace, env):
    """(UI thread, other threads) fsync/fdatasync calls before the first quote request of a start."""
    st = os.path.join(home, "..", os.path.basename(home) + "-strace-%d.txt" % int(time.time() * 1000))
    t0 = time.time()
    f = run_once(None, bin_dir, home, trace, env,
                 wrap=["strace", "-f", "-ttt", "-e", "trace=fsync,fdatasync", "-o", st], chart=False)
    first_quote = t0 + f["first_quote"]
    ui = other = 0
    for ln in open(st).read().splitlines():
        parts = ln.split(None, 2)
        if len(parts) < 3 or not parts[0].isdigit() or not re.match(r"(fsync|fdatasync)\(", parts[2]):
            continue
        if float(parts[1]) > first_quote:
            continue
        if int(parts[0]) == f["pid"]:   # the main thread's id is the process id
            ui += 1
        else:
            other += 1
    return ui, other, st


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--count", type=int, default=400, help="securities per exchange in the simulator")
    ap.add_argument("--strace", action="store_true", help="also count fsync calls (needs strace)")
    ap.add_argument("--keep", help="keep the work folder here")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    for exe in ("kivw", "quote-sim"):
        if not os.path.exists(os.path.join(bin_dir, exe)):
            raise SystemExit("%s not in %s (build the targets kivw quote-sim first)" % (exe, bin_dir))
    work = args.keep or tempfile.mkdtemp(prefix="kivw-startup-")
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o700)   # also the runtime folder of the local channel
    portfile, simlog = os.path.join(work, "port"), os.path.join(work, "sim.log")
    sim = subprocess.Popen([os.path.join(bin_dir, "quote-sim"), "--seed", "1", "--count", str(args.count),
                            "--port", "0", "--port-file", portfile, "--trace-requests"],
                           stdout=subprocess.DEVNULL, stderr=open(simlog, "wb"))
    try:
        for _ in range(500):
            if os.path.exists(portfile) and open(portfile).read().strip():
                break
            time.sleep(0.01)
        port = int(open(portfile).read().strip())
        trace = Trace(simlog)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=work)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        print("uptime:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
        rows = {"fresh": [], "warm": []}
        for r in range(args.rounds):
            home = os.path.join(work, "home%d" % r)
            shutil.rmtree(home, ignore_errors=True)
            prepare_home(home, bin_dir, port, args.count)
            for kind in ("fresh", "warm"):
                f = run_once(args, bin_dir, home, trace, env)
                rows[kind].append(f)
                print("round %d %-5s first request %6.3f s  first quote %6.3f s (code %d, %d requests before)  "
                      "VmHWM start %6.1f MB  with chart %6.1f MB" %
                      (r + 1, kind, f["first_req"], f["first_quote"], f["first_quote_code"], f["login_reqs"],
                       f["hwm_start"] / 1024, f["hwm_chart"] / 1024), flush=True)
        for kind in ("fresh", "warm"):
            q = [f["first_quote"] for f in rows[kind]]
            c = [f["first_req"] for f in rows[kind]]
            m = [f["hwm_start"] / 1024 for f in rows[kind]]
            h = [f["hwm_chart"] / 1024 for f in rows[kind]]
            print("%-5s first quote median %.3f s (min %.3f max %.3f); first request median %.3f s; "
                  "VmHWM start median %.1f MB, with chart %.1f MB" %
                  (kind, statistics.median(q), min(q), max(q), statistics.median(c), statistics.median(m),
                   statistics.median(h)))
        if args.strace and shutil.which("strace"):
            home = os.path.join(work, "home-strace")
            shutil.rmtree(home, ignore_errors=True)
            prepare_home(home, bin_dir, port, args.count)
            for kind in ("fresh", "warm"):
                ui, other, st = ui_thread_fsyncs(bin_dir, home, trace, env)
                print("%-5s before the first quote: %d fsync/fdatasync calls on the UI thread, %d on other threads "
                      "(strace -f, slowed down by it)" % (kind, ui, other))
    finally:
        sim.terminate()
        sim.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
