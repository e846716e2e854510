#!/usr/bin/env python3
"""Attacks from outside on the real programs, one fresh program per attack,
each bounded in time and count, on loopback only (scripts/attack.sh runs
this inside a private network namespace). Prints one line per attack: what
the attack achieved.

    attacks.py SERVER [CLIENT]

Without CLIENT the attacks on the client are left out.
"""
import os
import resource
import select
import socket
import struct
import subprocess
import sys
import time

PORT = 3333
RECORD = 64
CELLS = 1540


def wait_for_port(port, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


class Server:
    """The console server, its standard error kept in a file."""

    def __init__(self, binary, descriptors=None):
        self.errors = open(f"/tmp/attack-server-{os.getpid()}.err", "w+b")

        def limit():
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        self.process = subprocess.Popen([binary, "--console"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, preexec_fn=limit)
        self.output = b""
        if not wait_for_port(PORT):
            raise RuntimeError("the server does not listen")
        time.sleep(0.2)  # the probe's slot is free again

    def say(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def lines(self, wait=0.2):
        end = time.monotonic() + wait
        while True:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                break
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                break
            self.output += chunk
        return self.output.decode(errors="replace").splitlines()

    def error_bytes(self):
        self.errors.flush()
        return os.path.getsize(self.errors.name)

    def stop(self):
        try:
            self.say("exit\n")
            self.process.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.errors.close()
        os.unlink(self.errors.name)


class Player:
    """An honest client: says "connect" at once and takes the back connection."""

    def __init__(self, name="player", timeout=3.0):
        self.back = socket.socket()
        self.back.bind(("127.0.0.1", 0))
        self.back.listen(1)
        self.command = socket.create_connection(("127.0.0.1", PORT), timeout=timeout)
        self.command.sendall(f"connect {name} {self.back.getsockname()[1]}\n".encode())
        self.slot = None
        self.link = None
        reply = b""
        try:
            while not reply.endswith(b"\n"):
                got = self.command.recv(64)
                if not got:
                    return
                reply += got
            self.slot = int(reply)
            self.back.settimeout(timeout)
            self.link, _ = self.back.accept()
        except (OSError, ValueError):
            pass

    def joined(self):
        return self.slot is not None and self.link is not None

    def read_board(self, timeout=10.0):
        """The records of the first "new-board", or None."""
        self.link.settimeout(timeout)
        data = b""
        try:
            while True:
                at = data.find(b"new-board")
                if at >= 0:
                    # The records follow the line of the two switches.
                    head_end = data.find(b"\n", data.find(b"\n", at) + 1)
                    if data.count(b"\n", at, head_end + 1) == 2 and len(data) >= head_end + 1 + CELLS * RECORD:
                        start = head_end + 1
                        return [data[start + i * RECORD:start + (i + 1) * RECORD] for i in range(CELLS)]
                got = self.link.recv(1 << 16)
                if not got:
                    return None
                data += got
        except OSError:
            return None

    def close(self):
        for s in (self.command, self.link, self.back):
            if s:
                s.close()


def closed_within(sock, limit):
    sock.settimeout(limit)
    try:
        return sock.recv(1) == b""
    except socket.timeout:
        return False
    except OSError:
        return True


def silent_connections(server_binary):
    server = Server(server_binary)
    silent = [socket.create_connection(("127.0.0.1", PORT)) for _ in range(6)]
    time.sleep(1.5)
    began = time.monotonic()
    newcomer = Player("newcomer")
    result = "newcomer " + (f"joined in slot {newcomer.slot}" if newcomer.joined() else "refused")
    began = time.monotonic()
    still = [s for s in silent[1:] if not closed_within(s, max(0.1, 12 - (time.monotonic() - began)))]
    result += f"; other silent connections open after 12 s: {len(still)} of 5"
    newcomer.close()
    for s in silent:
        s.close()
    server.stop()
    return result


def idle_connections_get_bases(server_binary):
    server = Server(server_binary)
    player = Player("player")
    idle = [socket.create_connection(("127.0.0.1", PORT)) for _ in range(5)]
    time.sleep(0.5)
    server.say("bases 9\nstart\n")
    records = player.read_board() if player.joined() else None
    result = "no board"
    if records:
        bases = {}
        for record in records:
            owner, is_base = struct.unpack_from("<ii", record, 12)
            if is_base:
                bases[owner] = bases.get(owner, 0) + 1
        result = "bases by side " + ", ".join(f"{side}: {count}" for side, count in sorted(bases.items()))
    player.close()
    for s in idle:
        s.close()
    server.stop()
    return result


def connect_back_to_itself(server_binary):
    server = Server(server_binary)
    peer = socket.create_connection(("127.0.0.1", PORT))
    peer.sendall(f"connect x {PORT}\n".encode())
    time.sleep(1.0)
    players = [Player(f"p{i}") for i in range(6)]
    got_in = sum(p.joined() for p in players)
    counts = [line for line in server.lines() if line.startswith("players")]
    for p in players:
        p.close()
    peer.close()
    server.stop()
    return f"honest players that still get in: {got_in} of 6; console's first count: {counts[0] if counts else '-'}"


def failing_peers_flood_the_report(server_binary):
    server = Server(server_binary)
    before = server.error_bytes()
    end = time.monotonic() + 5
    peers = 0
    while time.monotonic() < end and peers < 20000:
        try:
            s = socket.create_connection(("127.0.0.1", PORT), timeout=1)
            s.sendall(b"connect x 1\n")
            s.recv(16)
            s.close()
            peers += 1
        except OSError:
            pass
    time.sleep(1.5)
    written = server.error_bytes() - before
    server.stop()
    return f"{peers} failing peers in 5 s wrote {written} bytes of report"


def descriptors_exhausted(server_binary):
    server = Server(server_binary)
    pid = server.process.pid
    players = [Player(f"p{i}") for i in range(6)]
    # No descriptor left for the listener while a crowd waits to be accepted.
    # A new descriptor takes the lowest free number, which the limit bars.
    used = {int(name) for name in os.listdir(f"/proc/{pid}/fd")}
    lowest_free = min(set(range(len(used) + 1)) - used)
    soft, hard = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free, hard))
    crowd = []
    for _ in range(50):
        try:
            crowd.append(socket.create_connection(("127.0.0.1", PORT), timeout=1))
        except OSError:
            break
    time.sleep(3)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (soft, hard))
    for s in crowd:
        s.close()
    players[0].command.sendall(b"disconnect\n")
    time.sleep(1.5)
    newcomer = Player("latecomer")
    result = "newcomer after the crowd " + ("joined" if newcomer.joined() else "refused")
    newcomer.close()
    for p in players:
        p.close()
    server.stop()
    return result


def port_in_use(server_binary):
    server = Server(server_binary)
    second = subprocess.Popen([server_binary, "--console"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        status = second.wait(timeout=5)
        result = f"second server ended with status {status}"
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        result = "second server still running after 5 s"
    server.stop()
    return result


class Scripted_server:
    """Plays the server for one real client, on the game's port."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", PORT))
        self.listener.listen(1)

    def accept_connect(self, timeout=10):
        """The client's command connection and the back port it announces."""
        self.listener.settimeout(timeout)
        command, _ = self.listener.accept()
        command.settimeout(timeout)
        line = b""
        while not line.endswith(b"\n"):
            got = command.recv(256)
            if not got:
                raise RuntimeError("no connect")
            line += got
        return command, int(line.split()[2])

    def close(self):
        self.listener.close()


def start_client(client_binary):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.Popen([client_binary, "127.0.0.1"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def endless_word_to_the_client(client_binary):
    server = Scripted_server()
    client = start_client(client_binary)
    try:
        command, back_port = server.accept_connect()
        command.sendall(b"0\n")
        back = socket.create_connection(("127.0.0.1", back_port), timeout=5)
        time.sleep(0.5)
        first = rss_kb(client.pid)
        block = b"w" * 65536
        sent = 0
        end = time.monotonic() + 10
        back.setblocking(False)
        while time.monotonic() < end and sent < (256 << 20):
            if select.select([], [back], [], 0.1)[1]:
                try:
                    sent += back.send(block)
                except BlockingIOError:
                    pass
                except OSError:
                    break
        last = rss_kb(client.pid)
        return f"{sent >> 20} MB of one word in 10 s: client from {first // 1024} MB to {last // 1024} MB"
    finally:
        client.kill()
        client.wait()
        server.close()


def stranger_on_the_back_port(client_binary):
    server = Scripted_server()
    client = start_client(client_binary)
    try:
        command, back_port = server.accept_connect()
        stranger = socket.socket()
        stranger.bind(("127.0.0.2", 0))
        stranger.connect(("127.0.0.1", back_port))
        stranger_closed = closed_within(stranger, 2)
        command.sendall(b"0\n")
        back = socket.create_connection(("127.0.0.1", back_port), timeout=5)
        # Blanks, which a reader skips: a client that took this connection
        # reads them all; one that did not leaves them in the buffers.
        back.settimeout(3)
        try:
            back.sendall(b" " * (32 << 20))
            served = True
        except OSError:
            served = False
        return (f"stranger {'closed at once' if stranger_closed else 'accepted and kept'}; "
                f"server's back connection {'served' if served else 'never read'}")
    finally:
        client.kill()
        client.wait()
        server.close()


SERVER_ATTACKS = [
    ("six silent connections", silent_connections),
    ("five idle connections and one player, 9 bases", idle_connections_get_bases),
    ("connect back to the server's own port", connect_back_to_itself),
    ("failing peers", failing_peers_flood_the_report),
    ("descriptors exhausted for 3 s", descriptors_exhausted),
    ("second server on the port", port_in_use),
]
CLIENT_ATTACKS = [
    ("endless word on the back connection", endless_word_to_the_client),
    ("stranger on the back port first", stranger_on_the_back_port),
]


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs = [(name, attack, sys.argv[1]) for name, attack in SERVER_ATTACKS]
    if len(sys.argv) == 3:
        runs += [(name, attack, sys.argv[2]) for name, attack in CLIENT_ATTACKS]
    for name, attack, binary in runs:
        try:
            outcome = attack(binary)
        except Exception as error:  # an attack that could not run says so
            outcome = f"could not run: {error}"
        print(f"{name}: {outcome}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
