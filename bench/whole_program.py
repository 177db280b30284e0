#!/usr/bin/env python3
"""Whole-program figures for joystick-udp, each beside the minimal loop's, measured in one run.

The machines this runs on are shared and noisy: compare the two columns, not the absolute
numbers. Both programs get their virtual joystick from the same preloaded test library.
"""

import argparse
import fcntl
import hashlib
import hmac
import os
import pty
import signal
import socket
import statistics
import struct
import subprocess
import tempfile
import termios
import threading
import time

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
PORT = 1066
# A profile of the bench's own pad, each of its axes shaped and every button taken, as a user's
# profile of one gamepad would.
BENCH_PAD_PROFILE = "controller pad = Bench Pad\n" + "".join(
    f"axis{i} = pad.axis{i} deadband 2% expo 20%\n" for i in range(8)) + "".join(
    f"button{i} = pad.button{i}\n" for i in range(16))

HOTAS_PROFILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples",
                             "profile-hotas.txt")


BENCH_PASSPHRASE = "the bench's own passphrase"


def key_file(folder):
    """A key file of the bench's own in the folder, its owner's alone, and its key."""
    path = os.path.join(folder, "bench.key")
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as file:
        file.write(BENCH_PASSPHRASE + "\n")
    return path, hashlib.sha256(BENCH_PASSPHRASE.encode()).digest()


def sealed(key, frame, counter):
    """The frame with the trailer that proves it: the counter, then HMAC-SHA-256's first 16."""
    data = frame + struct.pack("<Q", counter)
    return data + hmac.new(key, data, hashlib.sha256).digest()[:16]


def receiver(address, port=PORT):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    try:
        sock.setsockopt(socket.SOL_SOCKET, 33, 8 << 20)  # SO_RCVBUFFORCE, as root
    except OSError:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    sock.bind((address, port))
    return sock


def numbered(sock):
    """Kernel receive times (ns) of every queued frame, by the number its first two channels
    carry, and the stamps of the failsafe frames (channel 2 at 1000) after them."""
    sock.setblocking(False)
    frames, failsafe = {}, []
    while True:
        try:
            data, ancillary, _, _ = sock.recvmsg(64, 64)
        except BlockingIOError:
            return frames, failsafe
        for level, kind, stamp in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                whole, part = struct.unpack("qq", stamp[:16])
                first, second, third = struct.unpack("<3H", data[:6])
                at = whole * 1_000_000_000 + part
                if third == 1000:
                    failsafe.append(at)
                else:
                    frames[(second - 1000) * 1000 + first - 1000] = at


def stamps(sock):
    """Kernel receive times (ns, CLOCK_REALTIME) of every queued datagram."""
    sock.setblocking(False)
    times = []
    while True:
        try:
            _, ancillary, _, _ = sock.recvmsg(64, 64)
        except BlockingIOError:
            return times
        for level, kind, data in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                seconds, nanoseconds = struct.unpack("qq", data[:16])
                times.append(seconds * 1_000_000_000 + nanoseconds)


def drain(fd):
    """Reads a terminal's other side until it closes, as a terminal window would."""
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass


def full_pipe():
    """A pipe filled to the brim that nobody reads: (reader, writer), the writer blocking."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    try:
        while os.write(writer, b"x" * 65536):
            pass
    except BlockingIOError:
        pass
    os.set_blocking(writer, True)
    return reader, writer


def udp_drops(pid, address):
    """The drops column of the kernel's UDP table for the socket on address:1066."""
    local = "%08X:%04X" % (struct.unpack("<I", socket.inet_aton(address))[0], PORT)
    with open(f"/proc/{pid}/net/udp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == local:
                return int(fields[-1])
    return -1


def preloading(library, **settings):
    """The environment that preloads the library. The loader splits LD_PRELOAD at spaces, so the
    library goes by its name and is found in its folder, whatever the folder's path holds."""
    folder, name = os.path.split(os.path.abspath(library))
    paths = [folder] + [p for p in os.environ.get("LD_LIBRARY_PATH", "").split(":") if p]
    return dict(os.environ, LD_PRELOAD=name, LD_LIBRARY_PATH=":".join(paths), **settings)


class Bench:
    def __init__(self, program, minimal, preload):
        self.commands = {"joystick-udp": program, "minimal loop": minimal}
        self.preload = preload

    def run(self, which, address, frequency, passes, move=False, prefix=(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, options=(), env=None):
        """Runs one program to the end; returns (wall seconds, rusage, start time in ns). Without
        env, it reads the test library's pad, unplugged after so many passes."""
        if env is None:
            env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                             VJOY_PASSES=str(passes), VJOY_MOVE="1" if move else "0")
        else:
            env = dict(os.environ, **env)
        started_ns = time.clock_gettime_ns(time.CLOCK_REALTIME)
        started = time.perf_counter()
        child = subprocess.Popen([*prefix, self.commands[which], *options, address,
                                  str(frequency)], env=env, stdout=stdout, stderr=stderr)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            raise SystemExit(f"{which} ended with status {child.returncode}")
        return time.perf_counter() - started, usage, started_ns

    def back_to_back(self, passes=200_000, rounds=15):
        """The pass against the minimal loop's, back to back, in alternating runs: the plain frame,
        the frame shaped by a profile of the same pad, and a MAVLink message of it."""
        sock = receiver("127.70.0.1")  # bound, never read: full buffers drop alike for all
        vehicle = receiver("127.70.0.1", 14550)
        with tempfile.TemporaryDirectory() as folder:
            profile = os.path.join(folder, "pad.txt")
            with open(profile, "w") as file:
                file.write(BENCH_PAD_PROFILE)
            kinds = {"joystick-udp": ("joystick-udp", ()),
                     "--profile": ("joystick-udp", ("--profile", profile)),
                     "--mavlink": ("joystick-udp", ("--mavlink", "--port", "14550")),
                     "minimal loop": ("minimal loop", ())}
            walls = {name: [] for name in kinds}
            for _ in range(rounds):
                for name, (which, options) in kinds.items():
                    walls[name].append(self.run(which, "127.70.0.1", 5000, passes,
                                                options=options)[0])
        sock.close()
        vehicle.close()
        minimal = statistics.median(walls["minimal loop"])
        print(f"Back-to-back, {passes} passes, median of {rounds} alternating runs, against the "
              f"minimal loop's {minimal:.3f} s (target <= 1.03):")
        for name in ("joystick-udp", "--profile", "--mavlink"):
            wall = statistics.median(walls[name])
            print(f"  {name} {wall:.3f} s, ratio {wall / minimal:.3f}")

    def full_console(self, rounds=3):
        """Back-to-back rate with standard output a full pipe nobody reads, and with both streams
        on a terminal nobody reads, against /dev/null."""
        sock = receiver("127.70.5.1")
        probe = self.run("joystick-udp", "127.70.5.1", 5000, 100_000)[0]
        passes = int(100_000 * 3 / probe)  # about 3 s worth
        rates = {"/dev/null": [], "a full pipe": [], "a terminal": []}
        for _ in range(rounds):
            rates["/dev/null"].append(passes / self.run("joystick-udp", "127.70.5.1", 5000,
                                                        passes)[0])
            reader, writer = full_pipe()
            rates["a full pipe"].append(passes / self.run("joystick-udp", "127.70.5.1", 5000,
                                                        passes, stdout=writer)[0])
            os.close(reader)
            os.close(writer)
            master, slave = pty.openpty()
            rates["a terminal"].append(passes / self.run(
                "joystick-udp", "127.70.5.1", 5000, passes, stdout=slave, stderr=slave)[0])
            os.close(slave)
            os.close(master)
        sock.close()
        null = statistics.median(rates["/dev/null"])
        print(f"Back to back, {passes} passes, median of {rounds}, against {null:,.0f} "
              f"datagrams/s with the lines to /dev/null:")
        for name in ("a full pipe", "a terminal"):
            rate = statistics.median(rates[name])
            print(f"  output to {name} nobody reads: {rate:,.0f} datagrams/s, "
                  f"ratio {rate / null:.3f} (target >= 0.9)")

    def absent_neighbour(self, neighbourhood, rounds=3):
        """Pass rate towards a neighbour on the local network that never answers, against the
        rate to loopback, in a network of that kind of its own (tests/run-beside-absent-neighbour)."""
        passes = 100_000
        rates = {"loopback": [], "absent neighbour": []}
        for _ in range(rounds):
            for name, address in (("loopback", "127.0.0.1"),
                                  ("absent neighbour", "$JOYSTICK_UDP_SILENT_NEIGHBOUR")):
                started = time.perf_counter()
                env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                                 VJOY_PASSES=str(passes))
                command = f'exec "$0" "{address}" 5000'
                status = subprocess.run([neighbourhood, "sh", "-c", command,
                                         self.commands["joystick-udp"]], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if status.returncode == 77:
                    print("Absent neighbour: no network namespace can be made here")
                    return
                rates[name].append(passes / (time.perf_counter() - started))
        loopback, absent = (statistics.median(rates[n]) for n in rates)
        print(f"Back to back, {passes} passes, median of {rounds}:")
        print(f"  towards a neighbour that never answers {absent:,.0f} passes/s, to loopback "
              f"{loopback:,.0f}, ratio {absent / loopback:.3f} (target >= 0.9)")

    def reconnect(self, rounds=5, seconds=10):
        """With --reconnect: CPU time of a wait for a controller that does not come, and the time
        from a pad's being plugged in (the test library logs the moment) to the first datagram
        (the kernel's stamp), for a pad plugged in at a moment unrelated to the program's looks."""
        env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad", VJOY_UNPLUGGED="0")
        child = subprocess.Popen([self.commands["joystick-udp"], "--reconnect", "127.70.9.1", "5"],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        child.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(child.pid, 0)
        cpu = (usage.ru_utime + usage.ru_stime) * 1000
        print(f"--reconnect, waiting {seconds} s for a controller that does not come: {cpu:.0f} ms "
              f"CPU, {cpu / seconds / 10:.2f}% of a core (target < 1%)")
        for frequency in (5, 50):
            delays = []
            for round in range(rounds):
                sock = receiver("127.70.9.2")
                with tempfile.NamedTemporaryFile("r") as log:
                    plug_at = 1000 + round * 37 % 100  # ms after start, against the looks' phase
                    env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                                     VJOY_UNPLUGGED="0", VJOY_EVENTS=f"@{plug_at}:plug:0",
                                     VJOY_LOG=log.name)
                    child = subprocess.Popen(
                        [self.commands["joystick-udp"], "--reconnect", "127.70.9.2", str(frequency)],
                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    sock.settimeout(5)
                    _, ancillary, _, _ = sock.recvmsg(64, 64)
                    child.kill()
                    child.wait()
                    plugged = int(next(line.split()[2] for line in log.read().splitlines()
                                       if line.startswith("plug ")))
                sock.close()
                for level, kind, data in ancillary:
                    if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                        seconds_, nanoseconds = struct.unpack("qq", data[:16])
                        delays.append((seconds_ * 1_000_000_000 + nanoseconds - plugged) / 1e6)
            period = 1000 // frequency
            print(f"  {frequency} Hz: plugged in to the first datagram, median "
                  f"{statistics.median(delays):.1f} ms, worst {max(delays):.1f} ms "
                  f"(target <= 250 + {period})")

    def stops(self, frequencies=(1, 50, 1000), rounds=5):
        """From a stop signal to the failsafe frame it sends, and from the unplug to the failsafe
        frame that takes the place of SDL's frame of the lost pad."""
        print(f"Stop, SIGTERM to the failsafe frame (kernel receive stamp), median and worst of "
              f"{rounds}:")
        for frequency in frequencies:
            delays = []
            for round_number in range(rounds):
                sock = receiver("127.70.0.9")
                env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad", VJOY_PASSES="-1")
                child = subprocess.Popen([self.commands["joystick-udp"], "--failsafe",
                                          "axis2=1000", "127.70.0.9", str(frequency)], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                sock.settimeout(10)
                sock.recv(64)  # the stream has begun
                # Somewhere within a period, never at its start.
                time.sleep((0.1 + 0.8 * round_number / rounds) / frequency)
                signalled = time.clock_gettime_ns(time.CLOCK_REALTIME)
                child.send_signal(signal.SIGTERM)
                child.wait()
                time.sleep(0.05)
                arrived = stamps(sock)
                sock.close()
                if arrived:
                    delays.append((arrived[-1] - signalled) / 1e6)
            if delays:
                print(f"  {frequency:4d} Hz: {statistics.median(delays):.3f} ms, worst "
                      f"{max(delays):.3f} ms (target: under 1 ms)")
        for frequency in (5, 50):
            sock = receiver("127.70.0.10")
            self.run("joystick-udp", "127.70.0.10", frequency, 20,
                     options=("--failsafe", "axis2=1000"))
            arrived = stamps(sock)
            sock.close()
            period = 1000 / frequency
            if len(arrived) >= 2:
                gap = (arrived[-1] - arrived[-2]) / 1e6
                print(f"  unplug at {frequency} Hz: the failsafe frame {gap:.3f} ms after the last "
                      f"frame, one period ({period:.0f} ms) plus {gap - period:+.3f} ms: the same "
                      f"pass (target: the pass that notices the unplug)")

    def guard(self, guard, flood, frames=2000, floods=(0, 300_000, 1_000_000, 2_000_000)):
        """The guard under floods from other addresses: the sender it follows, numbered frames a
        millisecond apart, against the same frames sent straight (loss, and the hop it adds);
        then the sender's silence (the delay to the first failsafe frame past the timeout, the
        failsafe's rate at the 50 a second asked for, its worst gap); then a stop (SIGTERM to the
        stop's failsafe frame). The flood goes on throughout, from several processes on addresses
        of their own, each at its share of the rate."""
        for rate in floods:
            direct = receiver("127.70.20.2")
            guarded = receiver("127.70.20.3", 5501)
            child = subprocess.Popen([guard, "--listen", "127.70.20.1", "--timeout", "200",
                                      "--failsafe", "axis2=1000", "127.70.20.3", "5501", "50"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
            flooders = []
            sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            for number in range(frames):
                if rate and number == 100:
                    # Once the guard follows the sender: processes of 200,000 a second each.
                    share = 200_000
                    count = -(-rate // share)
                    flooders = [subprocess.Popen([flood, "127.70.20.1", str(rate // count),
                                                  f"127.70.21.{i + 1}"],
                                                 stdout=subprocess.PIPE, text=True)
                                for i in range(count)]
                frame = struct.pack("<24H", 1000 + number % 1000, 1000 + number // 1000,
                                    *([1500] * 22))
                sender.sendto(frame, ("127.70.20.1", PORT))
                sender.sendto(frame, ("127.70.20.2", PORT))
                time.sleep(0.001)
            time.sleep(1.5)  # the silence, and the failsafe frames it brings
            stopped = time.time_ns()
            child.send_signal(signal.SIGTERM)
            child.wait()
            offered = 0.0
            for flooding in flooders:
                flooding.send_signal(signal.SIGTERM)
                out, _ = flooding.communicate()
                sent, seconds = out.split()
                offered += int(sent) / float(seconds)
            straight, _ = numbered(direct)
            through, failsafe = numbered(guarded)
            direct.close()
            guarded.close()
            hop = sorted((through[n] - straight[n]) / 1e6 for n in through if n in straight)
            name = f"under {offered / 1e6:.2f} million datagrams a second" if rate else "alone"
            if not hop:
                print(f"Guard, {name}: nothing came through")
                continue
            # The first frame shows no stream yet, and is never forwarded.
            lost = sum(1 for n in straight if n > 0 and n not in through)
            print(f"Guard, {name}: {lost} of {len(straight) - 1} frames lost after the first "
                  f"(target: none); the hop "
                  f"adds {statistics.median(hop):.3f} ms (median), "
                  f"{hop[min(len(hop) - 1, int(len(hop) * 0.99))]:.3f} ms (99th percentile) "
                  f"to a frame sent straight (target: median under 0.1 ms)")
            last = max(through.values())
            silence = [stamp for stamp in failsafe if last < stamp < stopped]
            stop = [stamp for stamp in failsafe if stamp >= stopped]
            if len(silence) > 2:
                late = (silence[0] - last) / 1e6 - 200
                per_second = (len(silence) - 1) / ((silence[-1] - silence[0]) / 1e9)
                gaps = [(b - a) / 1e6 for a, b in zip(silence, silence[1:])]
                print(f"  the first failsafe frame {late:+.3f} ms after the 200 ms timeout "
                      f"(target: within a period, 20 ms); then {per_second:.1f} a second "
                      f"(target: 50), worst gap {max(gaps):.3f} ms (target: under 40 ms)")
            if stop:
                print(f"  SIGTERM to the stop's failsafe frame: {(stop[0] - stopped) / 1e6:.3f} ms "
                      f"(target: under 2 ms)")

    def monitor_stops(self, monitor, rounds=5):
        """Time from SIGTERM to the monitor's end under one back-to-back sender, with its output
        to /dev/null, a full pipe nobody reads and a terminal nobody reads."""
        print(f"Monitor stop under a flood, SIGTERM to its end, median and worst of {rounds}:")
        for name in ("/dev/null", "a full pipe nobody reads", "a terminal nobody reads"):
            delays = []
            for _ in range(rounds):
                keep = []
                if name == "/dev/null":
                    output = subprocess.DEVNULL
                elif name == "a full pipe nobody reads":
                    reader, output = full_pipe()
                    keep = [reader, output]
                else:
                    master, output = pty.openpty()
                    fcntl.ioctl(output, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
                    keep = [master, output]
                child = subprocess.Popen([monitor, "127.70.8.1"], stdout=output,
                                         stderr=subprocess.DEVNULL,
                                         env=dict(os.environ, TERM="xterm"))
                env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad", VJOY_PASSES="-1")
                sender = subprocess.Popen([self.commands["joystick-udp"], "127.70.8.1", "5000"],
                                          env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
                time.sleep(0.5)
                signalled = time.perf_counter()
                child.send_signal(signal.SIGTERM)
                child.wait()
                delays.append((time.perf_counter() - signalled) * 1000)
                sender.kill()
                sender.wait()
                for fd in keep:
                    os.close(fd)
            print(f"  output to {name}: {statistics.median(delays):.1f} ms, worst "
                  f"{max(delays):.1f} ms (target <= 100)")

    def monitor_keeps_up(self, monitor, minimal_receiver, seconds=10, loaded=False):
        """Kernel drops and CPU time per datagram at the monitor, its lines going to /dev/null and
        its screen to a terminal that is read, and at a minimal recvmmsg loop, each under one
        back-to-back sender for about that long; drops read from the kernel's table. Loaded: a
        busy loop on every other core meanwhile."""
        probe = self.run("joystick-udp", "127.70.6.9", 5000, 100_000)[0]
        passes = int(100_000 * seconds / probe)
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                for _ in range(max(os.cpu_count() - 1, 1) if loaded else 0)]
        figures = {}
        try:
            for name, command, screen in (
                    ("monitor, lines to /dev/null", [monitor, "127.70.6.1"], False),
                    ("monitor, screen on a terminal", [monitor, "127.70.6.1"], True),
                    ("minimal recvmmsg loop", [minimal_receiver, "127.70.6.1"], False)):
                terminal = None
                if screen:
                    master, slave = pty.openpty()
                    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
                    terminal = threading.Thread(target=drain, args=(master,), daemon=True)
                    terminal.start()
                    output = slave
                else:
                    output = subprocess.DEVNULL
                child = subprocess.Popen(command, stdout=output, stderr=subprocess.DEVNULL,
                                         env=dict(os.environ, TERM="xterm"))
                if screen:
                    os.close(slave)
                time.sleep(0.3)
                wall = self.run("joystick-udp", "127.70.6.1", 5000, passes)[0]
                time.sleep(0.3)
                drops = udp_drops(child.pid, "127.70.6.1")
                child.terminate()
                _, _, usage = os.wait4(child.pid, 0)
                cpu = usage.ru_utime + usage.ru_stime
                figures[name] = (drops, cpu * 1e6 / passes, wall)
        finally:
            for loop in busy:
                loop.kill()
                loop.wait()
        rate = passes / figures["minimal recvmmsg loop"][2]
        print(f"Receiving one back-to-back sender, {passes} datagrams ({rate:,.0f}/s)"
              f"{', every other core busy' if loaded else ''}: kernel drops, CPU per datagram")
        for name, (drops, cpu, _) in figures.items():
            print(f"  {name}: {drops} dropped, {cpu:.2f} us")
        print("  (target: the monitor drops no more than the minimal loop)")

    def pauses(self, frequencies=(50, 400, 1000), seconds=5):
        print("Pause accuracy, gap between datagrams minus the period (kernel receive stamps):")
        for frequency in frequencies:
            period_ns = (1000 // frequency) * 1_000_000
            passes = frequency * seconds
            row = []
            for index, name in enumerate(self.commands):
                address = f"127.70.1.{index + 1}"
                sock = receiver(address)
                self.run(name, address, frequency, passes)
                times = stamps(sock)
                sock.close()
                late = sorted((b - a - period_ns) / 1e6 for a, b in zip(times, times[1:]))
                median = statistics.median(late)
                p99 = late[min(len(late) - 1, int(len(late) * 0.99))]
                row.append((name, median, p99, len(times)))
            (_, pm, pp, _), (_, mm, mp, _) = row
            print(f"  {frequency:4d} Hz ({passes} passes): joystick-udp median {pm:+.3f} ms, "
                  f"p99 {pp:+.3f} ms; minimal loop median {mm:+.3f} ms, p99 {mp:+.3f} ms; "
                  f"median above the floor {pm - mm:+.3f} ms (target <= 0.03, p99 <= +0.5)")

    def startup(self, rounds=7):
        delays = {name: [] for name in self.commands}
        for _ in range(rounds):
            for name in self.commands:
                sock = receiver("127.70.2.1")
                _, _, started = self.run(name, "127.70.2.1", 5000, 1)
                first = stamps(sock)
                sock.close()
                delays[name].append((first[0] - started) / 1e6)
        program, minimal = (statistics.median(delays[n]) for n in self.commands)
        print(f"Start-up, exec to first datagram, median of {rounds}:")
        print(f"  joystick-udp {program:.1f} ms, minimal loop {minimal:.1f} ms, "
              f"ratio {program / minimal:.2f} (target <= 1.2)")

    def memory(self):
        # GNU time measures from a small process of its own: a child of this one would carry
        # Python's peak as its own.
        sock = receiver("127.70.3.1")
        peaks = {}
        with tempfile.NamedTemporaryFile("r") as report:
            for name in self.commands:
                for passes in (1_000, 100_000):
                    self.run(name, "127.70.3.1", 5000, passes, move=True,
                             prefix=("/usr/bin/time", "-f", "%M", "-o", report.name))
                    report.seek(0)
                    peaks[(name, passes)] = int(report.read().split()[-1]) / 1024
        sock.close()
        print("Peak memory with a stick moving every pass:")
        for name in self.commands:
            small, large = peaks[(name, 1_000)], peaks[(name, 100_000)]
            print(f"  {name}: {small:.1f} MiB after 1000 passes, {large:.1f} MiB after 100000, "
                  f"difference {large - small:+.2f} MiB (target within 1)")

    def idle(self, seconds=10):
        print(f"Idle cost, CPU time of a {seconds} s run with the pad at rest (all six runs side "
              f"by side):")
        runs = []
        for frequency in (5, 50):
            for index, name in enumerate(self.commands):
                address = f"127.70.4.{len(runs) + 1}"
                env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                                 VJOY_PASSES=str(frequency * seconds))
                child = subprocess.Popen([self.commands[name], address, str(frequency)], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                runs.append((f"{frequency:2d} Hz {name}", child))
        # --on-change looks every millisecond: a run of that many looks lasts about as long.
        env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                         VJOY_PASSES=str(1000 * seconds))
        child = subprocess.Popen([self.commands["joystick-udp"], "--on-change", "127.70.4.9", "5"],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs.append((" 5 Hz floor, joystick-udp --on-change", child))
        child = subprocess.Popen([self.commands["minimal loop"], "--on-change", "127.70.4.10", "5"],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs.append(("minimal loop looking every millisecond", child))
        for name, child in runs:
            _, _, usage = os.wait4(child.pid, 0)
            cpu = (usage.ru_utime + usage.ru_stime) * 1000
            target = " (target < 100 ms, 1% of a core)" if "on-change" in name else ""
            print(f"  {name}: {cpu:.0f} ms CPU{target}")

    def floor_rates(self, seconds=5):
        """--on-change with the pad at rest: the datagrams a second that the floor sends, from the
        kernel's receive stamps, at floors from 20 to 1000 Hz."""
        print(f"--on-change at rest, about {seconds} s each, datagrams a second:")
        for frequency in (20, 100, 500, 1000):
            sock = receiver("127.70.11.1")
            # A look every millisecond: a run of that many looks lasts about as long.
            env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                             VJOY_PASSES=str(1000 * seconds))
            subprocess.run([self.commands["joystick-udp"], "--on-change", "127.70.11.1",
                            str(frequency)], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            times = stamps(sock)[:-1]  # the last is the unplug's, a change
            sock.close()
            rate = (len(times) - 1) / ((times[-1] - times[0]) / 1e9)
            print(f"  floor {frequency} Hz: {rate:.1f} datagrams/s (target {frequency})")

    def recording_cost(self, passes=200_000, rounds=7):
        """Back to back with --record to a file, against without, alternating: the cost a
        recording adds to a pass."""
        sock = receiver("127.70.12.1")
        walls = {"plain": [], "--record": []}
        with tempfile.TemporaryDirectory() as folder:
            for round_ in range(rounds):
                walls["plain"].append(self.run("joystick-udp", "127.70.12.1", 5000, passes)[0])
                path = os.path.join(folder, f"{round_}.csv")
                walls["--record"].append(self.run("joystick-udp", "127.70.12.1", 5000, passes,
                                                  options=("--record", path))[0])
        sock.close()
        plain, recording = (statistics.median(walls[name]) for name in walls)
        print(f"Back to back, {passes} passes, median of {rounds} alternating runs:")
        print(f"  --record {recording:.3f} s, without {plain:.3f} s, ratio "
              f"{recording / plain:.3f} (target <= 1.05)")

    def replay(self, seconds=5, long_seconds=30):
        """A replay's lateness at 50 Hz beside a live controller's (gap between datagrams minus
        the period, kernel stamps), and the drift of a long replay at 1000 Hz: how late each frame
        that goes out leaves after its time in the file, early in the run and at its end."""
        with tempfile.TemporaryDirectory() as folder:
            steady = os.path.join(folder, "steady.csv")
            with open(steady, "w") as file:
                file.write("time_ms," + ",".join(f"axis{i}" for i in range(8)) + "\n")
                for frame in range(50 * seconds + 1):
                    file.write(f"{frame * 20}," + ",".join(["1500"] * 8) + "\n")
            row = {}
            for name, options, env in (("joystick-udp, a controller", (), None),
                                       ("joystick-udp --replay", ("--replay", steady), {})):
                sock = receiver("127.70.13.1")
                self.run("joystick-udp", "127.70.13.1", 50, 50 * seconds, options=options,
                         env=env)
                times = stamps(sock)
                sock.close()
                late = sorted((b - a - 20_000_000) / 1e6 for a, b in zip(times, times[1:]))
                row[name] = (statistics.median(late), late[min(len(late) - 1,
                                                              int(len(late) * 0.99))])
            print(f"Lateness at 50 Hz, {seconds} s, gap minus the period, median / p99:")
            for name, (median, p99) in row.items():
                print(f"  {name}: {median:+.3f} / {p99:+.3f} ms")
            print("  (target: the replay's the same as the controller's)")

            for frequency, long_seconds in ((1000, 60), (50, 300)):
                self.long_replay(folder, frequency, long_seconds)
            self.loop_cost(folder)

    def long_replay(self, folder, frequency, seconds):
        """How late each frame of a long replay at the rate it was made leaves after its line's
        time, every frame mapped to its line (each is unique, and goes out once), early in the run
        and at its end."""
        long = os.path.join(folder, f"long-{frequency}.csv")
        period_ms = 1000 // frequency
        frames = frequency * seconds
        with open(long, "w") as file:
            file.write("time_ms," + ",".join(f"axis{i}" for i in range(8)) + "\n")
            for frame in range(frames):
                file.write(f"{frame * period_ms},{1000 + frame % 1000},"
                           f"{1000 + frame // 1000 % 1000}," + ",".join(["1500"] * 6) + "\n")
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        sock.bind(("127.70.13.2", PORT))
        child = subprocess.Popen([self.commands["joystick-udp"], "--replay", long, "127.70.13.2",
                                  str(frequency)], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        arrivals = []  # (stamp, the frame's number)
        sock.settimeout(2)
        while True:
            try:
                data, ancillary, _, _ = sock.recvmsg(64, 64)
            except socket.timeout:
                break
            first, second = struct.unpack("<2H", data[:4])
            for level, kind, stamp in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                    whole, part = struct.unpack("qq", stamp[:16])
                    arrivals.append((whole * 1_000_000_000 + part,
                                     (second - 1000) * 1000 + first - 1000))
        child.wait()
        sock.close()
        # The first frame's time is the schedule's start; its own lateness is the start-up's.
        start = arrivals[0][0] - arrivals[0][1] * period_ms * 1_000_000
        late = [((stamp - start) / 1e6 - frame * period_ms) for stamp, frame in arrivals]
        tenth = max(len(late) // 10, 1)
        early, end = sorted(late[:tenth]), sorted(late[-tenth:])
        whole = sorted(late)
        print(f"A replay of {seconds} s at {frequency} Hz ({len(arrivals)} datagrams of {frames} "
              f"frames), how late each frame leaves after its line's time:")
        print(f"  median {statistics.median(whole):.3f} ms, worst {whole[-1]:.3f} ms; first tenth "
              f"/ last tenth median {statistics.median(early):.3f} / "
              f"{statistics.median(end):.3f} ms (target: a live controller's lateness, no drift)")

    def loop_cost(self, folder, seconds=10, frequency=50):
        """CPU time of looping a one-frame file, whose round is a period, per round."""
        single = os.path.join(folder, "single.csv")
        with open(single, "w") as file:
            file.write("time_ms," + ",".join(f"axis{i}" for i in range(8)) + "\n")
            file.write("0," + ",".join(["1500"] * 8) + "\n")
        sock = receiver("127.70.13.3")
        child = subprocess.Popen([self.commands["joystick-udp"], "--replay", single, "--loop",
                                  "127.70.13.3", str(frequency)], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        child.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(child.pid, 0)
        rounds = len(stamps(sock))
        sock.close()
        cpu_us = (usage.ru_utime + usage.ru_stime) * 1e6 / max(rounds, 1)
        print(f"--loop over a one-frame file at {frequency} Hz, {seconds} s: {rounds} rounds "
              f"({rounds / seconds:.1f} a second), {cpu_us:.1f} us of CPU a round, start-up "
              f"included")

    def mavlink(self, passes=200_000, rounds=9, seconds=10):
        """--mavlink against the plain frame: a back-to-back pass, alternating runs; and at 50 Hz,
        the worst gap between two frames with a heartbeat on its own thread beside them."""
        sock = receiver("127.70.30.1", 14550)  # bound, never read
        walls = {"plain": [], "--mavlink": []}
        for _ in range(rounds):
            for name, options in (("plain", ("--port", "14550")),
                                  ("--mavlink", ("--mavlink", "--port", "14550"))):
                walls[name].append(self.run("joystick-udp", "127.70.30.1", 5000, passes,
                                            options=options)[0])
        sock.close()
        plain, mavlink = statistics.median(walls["plain"]), statistics.median(walls["--mavlink"])
        print(f"--mavlink back to back, {passes} passes, median of {rounds} alternating runs:")
        print(f"  plain {plain:.3f} s, --mavlink {mavlink:.3f} s, ratio {mavlink / plain:.3f} "
              f"(target <= 1.1)")
        for name, options in (("plain", ()), ("--mavlink", ("--mavlink", "--port", "1066"))):
            sock = receiver("127.70.30.2")
            env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad", VJOY_PASSES="-1")
            child = subprocess.Popen([self.commands["joystick-udp"], *options, "127.70.30.2",
                                      "50"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(seconds)
            child.send_signal(signal.SIGTERM)
            child.wait()
            frames = []
            sock.setblocking(False)
            while True:
                try:
                    data, ancillary, _, _ = sock.recvmsg(64, 64)
                except BlockingIOError:
                    break
                if name == "--mavlink" and data[7] == 0:
                    continue  # a heartbeat
                for level, kind, stamp in ancillary:
                    if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                        whole, part = struct.unpack("qq", stamp[:16])
                        frames.append(whole * 1_000_000_000 + part)
            sock.close()
            gaps = sorted((b - a) / 1e6 - 20 for a, b in zip(frames, frames[1:]))
            print(f"  50 Hz {name}: {len(frames)} frames in {seconds} s, lateness median "
                  f"{statistics.median(gaps):+.3f} ms, worst {gaps[-2]:+.3f} ms (the last "
                  f"gap is the stop's)")

    def signing(self, passes=200_000, rounds=9):
        """--key against without, back to back, alternating runs: the frame with its trailer
        against the plain frame, and signed MAVLink against unsigned."""
        plain = receiver("127.70.50.1")  # bound, never read
        vehicle = receiver("127.70.50.1", 14550)
        with tempfile.TemporaryDirectory() as folder:
            path, _ = key_file(folder)
            kinds = {"plain": (), "plain --key": ("--key", path),
                     "--mavlink": ("--mavlink",), "--mavlink --key": ("--mavlink", "--key", path)}
            walls = {name: [] for name in kinds}
            for _ in range(rounds):
                for name, options in kinds.items():
                    env = preloading(self.preload, VJOY_DEVICES="8,16,0,Bench Pad",
                                     VJOY_PASSES=str(passes), VJOY_MOVE="0",
                                     XDG_STATE_HOME=folder)
                    walls[name].append(self.run("joystick-udp", "127.70.50.1", 5000, passes,
                                                options=options, env=env)[0])
        plain.close()
        vehicle.close()
        print(f"--key back to back, {passes} passes, median of {rounds} alternating runs:")
        for unsigned in ("plain", "--mavlink"):
            without = statistics.median(walls[unsigned])
            signed = statistics.median(walls[unsigned + " --key"])
            print(f"  {unsigned} {without:.3f} s, with --key {signed:.3f} s, ratio "
                  f"{signed / without:.3f} (target <= 1.2)")

    def guard_key(self, guard, frames=2000, rounds=3):
        """The guard's hop with --key against without, in alternating runs: numbered frames a
        millisecond apart, each sent to the guard (proven, with --key) and straight to a receiver
        of the bench's own; the median of what the hop adds to a frame sent straight."""
        hops = {"plain": [], "--key": []}
        with tempfile.TemporaryDirectory() as folder:
            path, key = key_file(folder)
            for _ in range(rounds):
                for name in hops:
                    direct = receiver("127.70.51.2")
                    guarded = receiver("127.70.51.3", 5501)
                    options = ["--key", path] if name == "--key" else []
                    child = subprocess.Popen([guard, "--listen", "127.70.51.1", *options,
                                              "127.70.51.3", "5501", "50"],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(0.3)
                    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    # Each frame is made before it is timed, so that the bench's own HMAC is in
                    # neither figure.
                    made = []
                    for number in range(frames):
                        frame = struct.pack("<24H", 1000 + number % 1000, 1000 + number // 1000,
                                            *([1500] * 22))
                        proven = sealed(key, frame, time.time_ns() // 1000 + number)
                        made.append((frame, proven if options else frame))
                    for frame, through in made:
                        sender.sendto(through, ("127.70.51.1", PORT))
                        sender.sendto(frame, ("127.70.51.2", PORT))
                        time.sleep(0.001)
                    time.sleep(0.3)
                    child.send_signal(signal.SIGTERM)
                    child.wait()
                    straight, _ = numbered(direct)
                    forwarded, _ = numbered(guarded)
                    direct.close()
                    guarded.close()
                    hops[name] += [(forwarded[n] - straight[n]) / 1e6 for n in forwarded
                                   if n in straight]
        plain, keyed = statistics.median(hops["plain"]), statistics.median(hops["--key"])
        print(f"Guard with --key, {frames} frames a millisecond apart, {rounds} alternating runs "
              f"each: the hop adds {plain:.3f} ms (median) without, {keyed:.3f} ms with; --key "
              f"adds {keyed - plain:+.3f} ms (target: under 0.1 ms)")

    def profile_cost(self, passes=200_000, rounds=9):
        """Back to back with the shipped HOTAS profile against without, alternating, on the same
        three virtual controllers (a stick, a throttle, pedals): what opening and reading the
        three and shaping the frame add to a pass."""
        sock = receiver("127.70.40.1")  # bound, never read
        devices = "4,12,1,Bench Stick;5,14,0,Bench Throttle;3,0,0,Bench Rudder Pedals"
        walls = {"plain": [], "--profile": []}
        for _ in range(rounds):
            for name, options in (("plain", ()), ("--profile", ("--profile", HOTAS_PROFILE))):
                env = preloading(self.preload, VJOY_DEVICES=devices, VJOY_PASSES=str(passes))
                walls[name].append(self.run("joystick-udp", "127.70.40.1", 5000, passes,
                                            options=options, env=env)[0])
        sock.close()
        plain, shaped = statistics.median(walls["plain"]), statistics.median(walls["--profile"])
        print(f"--profile {os.path.basename(HOTAS_PROFILE)} back to back, {passes} passes, median "
              f"of {rounds} alternating runs:")
        print(f"  plain {plain:.3f} s, --profile {shaped:.3f} s, ratio {shaped / plain:.3f} "
              f"(target <= 1.05)")

    def latency(self, seconds=20, every=211_371):
        """From a change of the pad's button 0 (at every multiple of `every` microseconds of the
        system clock, by the test library, so that a change falls anywhere between the program's
        own steps) to the arrival of the first datagram that carries it (the kernel's stamp):
        the plain stream at 5, 50 and 1000 Hz, and --on-change at floors of 5 and 50 Hz, with the
        datagrams per second."""
        print(f"Input to datagram, a change every {every / 1000:.3f} ms for {seconds} s:")
        every_ns = every * 1_000
        for options, frequency in (((), 5), ((), 50), ((), 1000), (("--on-change",), 5),
                                   (("--on-change",), 50),
                                   (("--on-change", "--mavlink", "--port", "1066"), 50),
                                   (("--on-change", "--profile", HOTAS_PROFILE), 50)):
            # Button 0: the frame's channel 8, or the override's chan9 (its payload's 18th byte).
            at_button = 28 if "--mavlink" in options else 16
            sock = receiver("127.70.10.1")
            # Button 0 of the first device: the HOTAS profile gives it no line, so it stays the
            # stick's own.
            devices = ("8,16,1,Bench Stick;5,14,0,Bench Throttle;3,0,0,Bench Rudder Pedals"
                       if "--profile" in options else "8,16,0,Bench Pad")
            env = preloading(self.preload, VJOY_DEVICES=devices, VJOY_PASSES="-1",
                             VJOY_CHANGE_EVERY=str(every))
            child = subprocess.Popen([self.commands["joystick-udp"], *options, "127.70.10.1",
                                      str(frequency)], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            arrivals = []  # (stamp, button 0 pressed)
            deadline = time.monotonic() + seconds
            sock.settimeout(0.5)
            while time.monotonic() < deadline:
                try:
                    data, ancillary, _, _ = sock.recvmsg(64, 64)
                except socket.timeout:
                    continue
                if "--mavlink" in options and data[7] == 0:
                    continue  # a heartbeat
                for level, kind, stamp in ancillary:
                    if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                        whole, part = struct.unpack("qq", stamp[:16])
                        arrivals.append((whole * 1_000_000_000 + part,
                                         data[at_button:at_button + 2] == b"\xd0\x07"))
            child.kill()
            child.wait()
            sock.close()
            delays = []
            at = 0
            first_change = (arrivals[0][0] // every_ns + 1) * every_ns
            for change in range(first_change, arrivals[-1][0], every_ns):
                while at < len(arrivals) and arrivals[at][0] < change:
                    at += 1
                if at == 0 or at == len(arrivals):
                    break
                before = arrivals[at - 1][1]
                later = next((stamp for stamp, pressed in arrivals[at:] if pressed != before), None)
                if later is not None:
                    delays.append((later - change) / 1e6)
            delays.sort()
            rate = len(arrivals) / ((arrivals[-1][0] - arrivals[0][0]) / 1e9)
            changes_rate = 1_000_000 / every
            shown = [os.path.basename(option) for option in options]
            name = f"{' '.join(shown) + ' ' if options else ''}{frequency} Hz"
            goal = (f" (target median <= 0.6, p99 <= 1.2; datagrams/s <= {frequency} + "
                    f"{changes_rate:.1f})") if options else ""
            print(f"  {name}: median {statistics.median(delays):.2f} ms, 99th percentile "
                  f"{delays[min(len(delays) - 1, int(len(delays) * 0.99))]:.2f} ms, "
                  f"{rate:.1f} datagrams/s, {len(delays)} changes{goal}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--minimal", required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--monitor", required=True)
    parser.add_argument("--minimal-receiver", required=True)
    parser.add_argument("--neighbourhood", required=True,
                        help="tests/run-beside-absent-neighbour")
    parser.add_argument("--guard", required=True)
    parser.add_argument("--flood", required=True)
    args = parser.parse_args()
    bench = Bench(args.program, args.minimal, args.preload)
    bench.back_to_back()
    bench.full_console()
    bench.absent_neighbour(args.neighbourhood)
    bench.monitor_keeps_up(args.monitor, args.minimal_receiver)
    bench.monitor_keeps_up(args.monitor, args.minimal_receiver, loaded=True)
    bench.pauses()
    bench.startup()
    bench.latency()
    bench.floor_rates()
    bench.replay()
    bench.recording_cost()
    bench.reconnect()
    bench.stops()
    bench.guard(args.guard, args.flood)
    bench.mavlink()
    bench.signing()
    bench.guard_key(args.guard)
    bench.profile_cost()
    bench.monitor_stops(args.monitor)
    bench.memory()
    bench.idle()


if __name__ == "__main__":
    main()
