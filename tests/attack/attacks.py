#!/usr/bin/env python3
"""Attacks from outside on the real programs, one fresh program per attack,
each bounded in time and count, on loopback only (scripts/attack.sh runs
this inside a private network namespace). Prints one line per attack: what
the attack achieved.

    attacks.py SERVER [CLIENT [BOT]]

Without CLIENT the attacks on the client are left out, without BOT those
on the computer player.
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


def join_within(limit, name="newcomer"):
    """An honest player trying again every half second: the seconds it took
    to get a slot, or None."""
    began = time.monotonic()
    while time.monotonic() - began < limit:
        try:
            player = Player(name, timeout=1.0)
        except OSError:
            time.sleep(0.5)
            continue
        joined = player.joined()
        player.close()
        if joined:
            return time.monotonic() - began
        time.sleep(0.5)
    return None


def half_connects(server_binary):
    server = Server(server_binary)
    forms = [b"connect x\n", b"connect\n", b"one-connection\nconnect x\n"]
    peers = []
    for form in forms:
        for _ in range(2):
            peer = socket.create_connection(("127.0.0.1", PORT))
            peer.sendall(form)
            peers.append((form, peer))
    began = time.monotonic()
    took = join_within(15)
    # The limit for completing "connect" is 10 s: by 11 s each is let go.
    time.sleep(max(0.0, 11 - (time.monotonic() - began)))
    let_go = {form: 0 for form in forms}
    for form, peer in peers:
        peer.setblocking(False)
        try:
            # Let go: the server closed it (a reply first, perhaps).
            while True:
                got = peer.recv(4096)
                if not got:
                    let_go[form] += 1
                    break
        except BlockingIOError:
            pass
        except OSError:
            let_go[form] += 1
        peer.close()
    server.stop()
    joined = f"honest player joined after {took:.1f} s" if took is not None else "honest player refused for 15 s"
    return joined + "; let go by the server within 11 s: " + ", ".join(
        f"{form.decode().strip().replace(chr(10), ' + ')!r} {count}/2" for form, count in let_go.items())


def connect_flood(server_binary):
    import threading

    server = Server(server_binary)
    slow = Player("slow")
    # The flooder takes its boards on its command connection and reads them,
    # so that only its connects count.
    flooder = socket.create_connection(("127.0.0.1", PORT), timeout=3)
    flooder.sendall(b"one-connection\nconnect flood 1\n")
    stop = threading.Event()

    def drain():
        flooder.settimeout(0.2)
        while not stop.is_set():
            try:
                if not flooder.recv(1 << 16):
                    break
            except socket.timeout:
                pass
            except OSError:
                break

    drainer = threading.Thread(target=drain, daemon=True)
    drainer.start()
    if not slow.joined():
        stop.set()
        server.stop()
        return "could not join the honest player"
    time.sleep(0.3)
    burst = b"connect flood 1\n" * 1000
    sent = 0
    received = b""
    end = time.monotonic() + 5
    slow.link.setblocking(False)
    next_read = time.monotonic()
    flooder.setblocking(True)
    while time.monotonic() < end and sent < 200000:
        try:
            flooder.sendall(burst)
            sent += 1000
        except OSError:
            break
        # The honest player reads about 80 KB a second.
        while time.monotonic() >= next_read:
            next_read += 0.1
            try:
                received += slow.link.recv(8192)
            except BlockingIOError:
                pass
            except OSError:
                break
    # Then it reads what is left, quickly.
    slow.link.settimeout(2)
    kept = True
    try:
        while True:
            got = slow.link.recv(1 << 16)
            if not got:
                kept = False
                break
            received += got
    except socket.timeout:
        pass
    except OSError:
        kept = False
    stop.set()
    drainer.join(1)
    players = sum(1 for l in received.split(b"\n") if l.startswith(b"player "))
    slow.close()
    flooder.close()
    server.stop()
    return (f"{sent} repeated connects in 5 s from one joined player (name unchanged): the slow reader got "
            f"{players} player lines and was {'kept' if kept else 'dropped'}")


def server_queue_bytes(local_port, remote_port):
    """The kernel's send queue of the server's end of a loopback connection."""
    most = 0
    for name in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(name) as table:
                next(table)
                for row in table:
                    fields = row.split()
                    local = int(fields[1].rsplit(":", 1)[1], 16)
                    remote = int(fields[2].rsplit(":", 1)[1], 16)
                    if local == local_port and remote == remote_port:
                        most = max(most, int(fields[4].split(":")[0], 16))
        except OSError:
            pass
    return most


def one_connection_send_buffer(server_binary):
    server = Server(server_binary)
    # Neither reads its boards; small receive buffers, so what waits is the server's.
    one = socket.socket()
    one.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    one.connect(("127.0.0.1", PORT))
    # As our client asks, with the port it would listen on.
    one.sendall(b"one-connection\nconnect one 1\n")
    one.settimeout(5)
    reply = b""
    while not reply.endswith(b"\n"):
        got = one.recv(1)
        if not got:
            break
        reply += got
    back = socket.socket()
    back.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    back.bind(("127.0.0.1", 0))
    back.listen(1)
    command = socket.create_connection(("127.0.0.1", PORT))
    command.sendall(f"connect two {back.getsockname()[1]}\n".encode())
    back.settimeout(5)
    try:
        link, _ = back.accept()
    except OSError:
        link = None
    if not reply.startswith(b"on-this-connection") or link is None:
        server.stop()
        return f"could not set up (reply {reply!r})"
    one_port = one.getsockname()[1]
    # The server's end of the back connection: from its port to our listener.
    server_end = link.getpeername()[1]
    back_port = back.getsockname()[1]
    most_one = most_back = 0
    # Whole boards, one after another, toward both, until the queue bound
    # drops them.
    for _ in range(40):
        server.say("stop\nstart\n")
        time.sleep(0.1)
        most_one = max(most_one, server_queue_bytes(PORT, one_port))
        most_back = max(most_back, server_queue_bytes(server_end, back_port))
    for s in (one, command, link, back):
        s.close()
    server.stop()
    return (f"server's system send queue toward a client that does not read: one connection {most_one // 1024} KB, "
            f"back connection {most_back // 1024} KB")


def console_output_unread(server_binary):
    server = Server(server_binary)
    leaving = Player("leaving")
    staying = Player("staying")
    if not (leaving.joined() and staying.joined()):
        server.stop()
        return "could not join two players"
    # The console's output is never read: fill it, then a marker that
    # answers on standard error once every status is through.
    server.say("status\n" * 4000 + "marker\n")
    end = time.monotonic() + 5
    reached = False
    while time.monotonic() < end and not reached:
        server.errors.flush()
        with open(server.errors.name, "rb") as errors:
            reached = b"unknown command: marker" in errors.read()
        time.sleep(0.05)
    began = time.monotonic()
    leaving.command.sendall(b"disconnect\n")
    leaving.link.settimeout(5)
    shut = b""
    try:
        while b"shut-down" not in shut:
            got = leaving.link.recv(4096)
            if not got:
                break
            shut += got
    except OSError:
        pass
    left_after = time.monotonic() - began if b"shut-down" in shut else None
    began = time.monotonic()
    server.say("exit\n")
    try:
        server.process.wait(timeout=10)
        exit_after = time.monotonic() - began
    except subprocess.TimeoutExpired:
        exit_after = None
    leaving.close()
    staying.close()
    server.stop()
    return ("commands read on: " + ("yes" if reached else "no") +
            "; leaving player's shut-down " + (f"after {left_after:.2f} s" if left_after is not None else "never (5 s)") +
            "; exit " + (f"after {exit_after:.2f} s" if exit_after is not None else "did nothing for 10 s"))


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def console_endless_line(server_binary):
    server = Server(server_binary)
    before = peak_kb(server.process.pid)
    block = b"x" * 65536
    began = time.monotonic()
    sent = 0
    try:
        while sent < (64 << 20) and time.monotonic() - began < 20:
            server.process.stdin.write(block)
            sent += len(block)
        server.say("\nstatus\n")
    except OSError:
        pass
    answered = None
    end = began + 30
    while time.monotonic() < end:
        if any(line.startswith("status ") for line in server.lines(0.1)):
            answered = time.monotonic() - began
            break
    after = peak_kb(server.process.pid)
    server.stop()
    return (f"{sent >> 20} MB line then status: " +
            (f"answered after {answered:.2f} s" if answered is not None else "not answered in 30 s") +
            f"; server's peak memory {before // 1024} MB -> {after // 1024} MB")


class Scripted_server:
    """Plays the server for one real client, on the game's port."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", PORT))
        self.listener.listen(1)

    def accept_connect(self, timeout=10):
        """The client's command connection and the back port it announces.
        The client may ask for one connection first, in the same write; as a
        server that does not know the word, this one skips it."""
        self.listener.settimeout(timeout)
        command, _ = self.listener.accept()
        command.settimeout(timeout)
        data = b""
        while True:
            # "connect NAME PORT", or "connect NAME" and the port on a line
            # of its own once no grant came.
            words = data.split()
            if b"connect" in words:
                at = words.index(b"connect")
                if len(words) > at + 2 and data.endswith(b"\n"):
                    return command, int(words[at + 2])
            got = command.recv(256)
            if not got:
                raise RuntimeError("no connect")
            data += got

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


def bad_server(port, answer, ready):
    """Plays a server that answers "connect" badly, until the bot goes."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    listener.settimeout(25)
    ready.set()
    try:
        peer, _ = listener.accept()
    except OSError:
        listener.close()
        return
    peer.settimeout(1)
    try:
        peer.recv(4096)
    except OSError:
        pass
    end = time.monotonic() + 21
    try:
        if answer == "blank lines":
            blanks = b"\n" * (1 << 20)
            sent = 0
            while time.monotonic() < end and sent < (1 << 30):
                peer.sendall(blanks)
                sent += len(blanks)
        else:
            if answer == "2 MB line":
                peer.sendall(b"7" * (2 << 20))
            elif answer != "silent":
                peer.sendall(answer.encode() + b"\n")
            # Then nothing, until the bot lets go.
            while time.monotonic() < end:
                try:
                    if not peer.recv(4096):
                        break
                except socket.timeout:
                    pass
    except OSError:
        pass
    peer.close()
    listener.close()


def bot_against_bad_servers(bot_binary):
    import threading

    answers = ["silent", "hello", "on-this-connection 99", "on-this-connection -1", "on-this-connection",
               "on-this-connection 12345678901234567890", "99", "blank lines", "2 MB line"]
    runs = []
    for index, answer in enumerate(answers):
        port = PORT + 100 + index
        ready = threading.Event()
        thread = threading.Thread(target=bad_server, args=(port, answer, ready), daemon=True)
        thread.start()
        ready.wait(5)
        bot = subprocess.Popen([bot_binary, "--port", str(port), "127.0.0.1"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        runs.append((answer, bot, time.monotonic(), thread))
    outcomes = []
    for answer, bot, began, thread in runs:
        try:
            status = bot.wait(timeout=max(0.1, 20 - (time.monotonic() - began)))
            took = time.monotonic() - began
            message = bot.stderr.read().decode(errors="replace").strip().splitlines()
            first = message[0][:60] if message else "no message"
            outcomes.append(f"{answer!r}: ended after {took:.1f} s, status {status}, \"{first}\"")
        except subprocess.TimeoutExpired:
            bot.kill()
            bot.wait()
            outcomes.append(f"{answer!r}: still running after 20 s")
        thread.join(1)
    return "; ".join(outcomes)


SERVER_ATTACKS = [
    ("six half-connects", half_connects),
    ("connect flood from a joined player", connect_flood),
    ("one-connection client that does not read", one_connection_send_buffer),
    ("console output nobody reads", console_output_unread),
    ("endless console line", console_endless_line),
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
BOT_ATTACKS = [
    ("computer player against servers that answer badly", bot_against_bad_servers),
]


def main():
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs = [(name, attack, sys.argv[1]) for name, attack in SERVER_ATTACKS]
    if len(sys.argv) >= 3:
        runs += [(name, attack, sys.argv[2]) for name, attack in CLIENT_ATTACKS]
    if len(sys.argv) == 4:
        runs += [(name, attack, sys.argv[3]) for name, attack in BOT_ATTACKS]
    for name, attack, binary in runs:
        try:
            outcome = attack(binary)
        except Exception as error:  # an attack that could not run says so
            outcome = f"could not run: {error}"
        print(f"{name}: {outcome}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
