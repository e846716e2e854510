// A bounded soak of the real console server: six scripted players play a
// running game for the given minutes while a rotating set of hostile peers
// does what strangers can do from outside. The server's memory, threads and
// descriptors are sampled from /proc each second.
//
//   hexmarch_soak SERVER MINUTES
//
// Fails (status 1) when the server's resident memory, threads or descriptors
// grow over the run, when an honest player sees two updates more than
// 450 ms apart, when a player is dropped, or on any sanitizer report of the
// server. Run it in a private network (scripts/soak.sh does): it uses port
// 3333 on loopback only.

#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs the server as a child process and loads it from two sides: six play() threads act as
// ordinary clients and note what they see in Player_figures, while one attacker thread works
// through attacks() in turn. main() waits until all six have joined, starts the game, then drains
// the console and takes a sample() about once a second. The shared flag stopping tells the threads
// to finish, so it must be set before they are joined. With them gone, main() samples once more,
// ends the server and judges the collected figures, its exit status and its error output.
constexpr int server_port = 3333;
// Gaps are cut to whole milliseconds and compared with >, so 450.9 ms counts as 450 and passes,
// while 451 ms fails.
constexpr auto longest_tick_gap = 450ms;
constexpr int record_size = 64;
// A new-board payload is thus 1540 * 64 = 98560 bytes after its header line; an update-board
// payload is its own count times 64.
constexpr int board_cells = 1540;

std::atomic<bool> stopping{false};

// ---- raw loopback ends ----------------------------------------------------

class Peer {
public:
    Peer() = default;
    explicit Peer(int handle) : fd(handle) {}
    ~Peer() { close(); }
    // The source is left with -1, so a descriptor has one owner and is closed once.
    Peer(Peer&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Peer& operator=(Peer&& other) noexcept
    {
        // The descriptor held before goes to other and is closed when other is destroyed.
        std::swap(fd, other.fd);
        return *this;
    }
    bool open() const { return fd >= 0; }
    int handle() const { return fd; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool send_all(const std::string& bytes) const
    {
        // send() may take only part of the bytes, so the loop goes on from the first unsent one.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole soak. Here it only makes send_all() return false, as does
            // a Peer that never connected.
            const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool readable(std::chrono::milliseconds timeout) const
    {
        pollfd wait{fd, POLLIN, 0};
        // poll() also reports a hang-up or an error, so true does not promise data; Reader::fill()
        // learns the difference from recv().
        return ::poll(&wait, 1, static_cast<int>(timeout.count())) > 0;
    }

private:
    int fd = -1;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

Peer connect_to(int port)
{
    Peer peer(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    // A failed connect gives a Peer whose open() is false. Callers may still send on it:
    // send_all() then fails at once.
    if (::connect(peer.handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        peer.close();
    return peer;
}

// A listener on a port the system chooses; receive_buffer > 0 makes the
// accepted connections' windows small.
class Back_listener {
public:
    explicit Back_listener(int receive_buffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before listen(), because accepted connections take their buffer size from the
        // listening socket.
        if (receive_buffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in address = loopback(0);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        // Port 0 let the system choose, so the real number has to be asked for before a client can
        // name it in its connect line.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        bound = ntohs(address.sin_port);
    }
    ~Back_listener() { ::close(fd); }
    int port() const { return bound; }
    Peer accept(std::chrono::milliseconds timeout) const
    {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0)
            return Peer();
        // If accept4() fails, its -1 makes a Peer that is not open, the same result as a timeout.
        return Peer(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    int fd = -1;
    int bound = 0;
};

// Bytes of one connection, read in blocks.
class Reader {
public:
    // Keeps a reference, so the Peer must outlive the Reader and must not be moved from meanwhile.
    explicit Reader(const Peer& peer) : peer(peer) {}
    // False when the connection ended or nothing came within timeout.
    bool fill(std::chrono::milliseconds timeout)
    {
        if (!peer.readable(timeout))
            return false;
        char block[65536];
        const auto n = ::recv(peer.handle(), block, sizeof block, 0);
        // 0 is an orderly end and a negative result an error; both set over, whereas a timeout
        // above leaves it alone. That is how callers tell a quiet server from a lost one.
        if (n <= 0) {
            over = true;
            return false;
        }
        pending.append(block, static_cast<std::size_t>(n));
        return true;
    }
    // Gives out a word only once the whitespace after it has arrived, so one split between two
    // blocks is not taken for two. After a timeout the partial word stays in pending for the next
    // call. From "update-board\n12\n" it returns "update-board" and leaves "12\n" for line(). The
    // timeout applies to each fill(), not to the whole call.
    bool word(std::string& out, std::chrono::milliseconds timeout)
    {
        for (;;) {
            const auto start = pending.find_first_not_of(" \t\r\n");
            if (start != std::string::npos) {
                const auto end = pending.find_first_of(" \t\r\n", start);
                if (end != std::string::npos) {
                    out = pending.substr(start, end - start);
                    // The word's line feed too: the payload's own line follows.
                    pending.erase(0, end + 1);
                    return true;
                }
            }
            if (!fill(timeout))
                return false;
        }
    }
    bool line(std::string& out, std::chrono::milliseconds timeout)
    {
        for (;;) {
            const auto end = pending.find('\n');
            if (end != std::string::npos) {
                out = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            if (!fill(timeout))
                return false;
        }
    }
    // Discards count bytes without looking at them; this keeps the reader at a message boundary so
    // that the next word() finds a keyword. Nothing is removed if the data does not arrive in
    // time.
    bool bytes(std::size_t count, std::chrono::milliseconds timeout)
    {
        while (pending.size() < count)
            if (!fill(timeout))
                return false;
        pending.erase(0, count);
        return true;
    }

    // Whether the peer closed the connection (not merely kept quiet).
    bool ended() const { return over; }

private:
    const Peer& peer;
    std::string pending;
    bool over = false;
};

// ---- honest players ---------------------------------------------------------

struct Player_figures {
    // Guards the fields below: the player's thread writes them while main() adds up updates for
    // its progress line.
    std::mutex lock;
    std::chrono::milliseconds worst_gap{0};
    long updates = 0;
    int boards = 0;
    bool lost = false;
    std::string why;
};

// Joins, reads every message whole and gives orders a few times a second;
// a rejoiner leaves and comes back every so often.
void play(int number, bool rejoins, Player_figures& figures)
{
    // A fixed seed for each player makes its sequence of random numbers the same in every run.
    std::mt19937 random(static_cast<unsigned>(number) * 7919u);
    while (!stopping) {
        // Made anew for each join and already listening before the connect line is sent, so the
        // server can connect back as soon as it reads the port.
        Back_listener back_listener;
        Peer command = connect_to(server_port);
        if (!command.open() || !command.send_all("connect player" + std::to_string(number) + " " +
                                                 std::to_string(back_listener.port()) + "\n")) {
            std::this_thread::sleep_for(200ms);
            continue;
        }
        Reader replies(command);
        std::string slot;
        if (!replies.line(slot, 5s)) {
            // Turned away: every slot taken for the moment.
            std::this_thread::sleep_for(200ms);
            continue;
        }
        Peer back = back_listener.accept(5s);
        if (!back.open()) {
            std::lock_guard guard(figures.lock);
            figures.lost = true;
            figures.why = "no back connection";
            return;
        }
        Reader in(back);
        const auto joined = Clock::now();
        // The zero time point means that no update has been seen since the last board, so there is
        // no gap to measure yet.
        auto last_update = Clock::time_point{};
        auto next_order = Clock::now();
        std::string word;
        while (!stopping) {
            if (rejoins && Clock::now() - joined > 20s) {
                command.send_all("disconnect\n");
                break;
            }
            if (Clock::now() >= next_order) {
                // The next order follows after 150 to 449 ms, which comes to between two and seven
                // orders a second.
                next_order = Clock::now() + std::chrono::milliseconds(150 + random() % 300);
                const int x = static_cast<int>(random() % 996);
                const int y = static_cast<int>(random() % 684);
                const std::string order = random() % 2 ? "mouse " + std::to_string(random() % 3)
                                                       : "key " + std::string(random() % 2 ? "97" : "102");
                command.send_all(order + " " + std::to_string(x) + " " + std::to_string(y) + "\n");
            }
            // The short timeout brings the loop back to look at stopping, the rejoin time and the
            // next order even when the server sends nothing.
            if (!in.word(word, 100ms)) {
                if (!in.ended())
                    continue;  // nothing yet
                break;
            }
            if (word == "new-board") {
                std::string header;
                if (!in.line(header, 5s) || !in.bytes(static_cast<std::size_t>(board_cells) * record_size, 5s))
                    break;
                std::lock_guard guard(figures.lock);
                ++figures.boards;
                // Starts the measurement afresh, so the time between two boards does not count as
                // a gap between updates.
                last_update = Clock::time_point{};
            } else if (word == "update-board") {
                std::string count;
                if (!in.line(count, 5s))
                    break;
                const long records = std::strtol(count.c_str(), nullptr, 10);
                // The range is checked before the cast: a negative count would become a huge
                // size_t and the read would wait for bytes that never come. A count of 0 is valid
                // and still counts as an update.
                if (records < 0 || records > board_cells || !in.bytes(static_cast<std::size_t>(records) * record_size, 5s))
                    break;
                const auto now = Clock::now();
                std::lock_guard guard(figures.lock);
                ++figures.updates;
                // The first update after a board only sets the starting point. Updates at 0, 200
                // and 500 ms give gaps of 200 and 300, and worst_gap becomes 300 ms.
                if (last_update != Clock::time_point{})
                    figures.worst_gap = std::max(
                        figures.worst_gap, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_update));
                last_update = now;
            } else if (word == "shut-down") {
                break;
            }
        }
        // Any break above leads here. During shutdown, or for the rejoiner, the end is expected
        // and the outer loop decides whether to join again; for the other players it means the
        // server dropped them.
        if (stopping || rejoins)
            continue;
        std::lock_guard guard(figures.lock);
        figures.lost = true;
        figures.why = "dropped while playing";
        return;
    }
}

// ---- hostile peers ----------------------------------------------------------

struct Attack {
    const char* name;
    std::function<void()> run;  // bounded: a few seconds at most
};

// Sleeps in steps of 20 ms so that a long pause ends soon after stopping is set.
void pause_while_running(std::chrono::milliseconds length)
{
    const auto until = Clock::now() + length;
    while (!stopping && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
}

std::vector<Attack> attacks()
{
    return {
        {"silent connections",
         [] {
             // The vector keeps the connections open during the pause; they close together when it
             // goes out of scope.
             std::vector<Peer> silent;
             for (int i = 0; i < 12; ++i)
                 silent.push_back(connect_to(server_port));
             pause_while_running(12s);
         }},
        {"connect and close at once",
         [] {
             // The returned Peer is a temporary, destroyed at the end of the statement, which
             // closes the connection at once.
             for (int i = 0; i < 300 && !stopping; ++i)
                 connect_to(server_port);
         }},
        {"garbage bytes",
         [] {
             std::mt19937 random(42);
             for (int i = 0; i < 20 && !stopping; ++i) {
                 Peer peer = connect_to(server_port);
                 std::string junk(4096, '\0');
                 for (char& c : junk)
                     c = static_cast<char>(random());
                 peer.send_all(junk);
                 pause_while_running(50ms);
             }
         }},
        {"endless word",
         [] {
             Peer peer = connect_to(server_port);
             // The block holds no whitespace, so for a reader that splits at whitespace the word
             // never ends, however many blocks arrive.
             const std::string block(65536, 'w');
             const auto until = Clock::now() + 3s;
             while (!stopping && Clock::now() < until && peer.send_all(block)) {
             }
         }},
        {"connect back to the server itself",
         [] {
             for (int i = 0; i < 10 && !stopping; ++i) {
                 Peer peer = connect_to(server_port);
                 // Names the server's own port as the client's, so a connection back would arrive
                 // at the server's own listener.
                 peer.send_all("connect me " + std::to_string(server_port) + "\n");
                 pause_while_running(200ms);
             }
         }},
        {"back connection port that refuses",
         [] {
             for (int i = 0; i < 50 && !stopping; ++i) {
                 Peer peer = connect_to(server_port);
                 peer.send_all("connect me 1\n");
                 Reader reply(peer);
                 std::string line;
                 // Waits up to a second for an answer, which keeps the command connection open
                 // while the server tries the port.
                 reply.line(line, 1s);
             }
         }},
        {"joins and never reads",
         [] {
             // The small buffer fills quickly, and since nobody calls recv() on back, what the
             // server sends soon piles up on its side.
             Back_listener listener(4096);
             Peer command = connect_to(server_port);
             command.send_all("connect sleeper " + std::to_string(listener.port()) + "\n");
             Peer back = listener.accept(2s);
             pause_while_running(8s);
         }},
        {"commands far off the board",
         [] {
             // No connect line is sent first, so these orders come from a peer that has not
             // joined. The mouse coordinates are the two limits of a 32-bit int.
             Peer peer = connect_to(server_port);
             for (int i = 0; i < 2000 && !stopping; ++i)
                 peer.send_all("mouse 2 2147483647 -2147483648\nkey 115 -1 99999999\n");
         }},
    };
}

// ---- the server, seen from /proc ---------------------------------------------

struct Sample {
    double seconds;
    long rss_kb;
    long threads;
    long descriptors;
};

Sample sample(int pid, Clock::time_point start)
{
    // Figures that cannot be read stay 0.
    Sample s{std::chrono::duration<double>(Clock::now() - start).count(), 0, 0, 0};
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:")
            status >> s.rss_kb;
        else if (key == "Threads:")
            status >> s.threads;
        // Drops the rest of the line, unit included, so the next key is read from the start of a
        // line; key serves only as a place to put it.
        std::getline(status, key);
    }
    if (DIR* fds = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        // Each entry of the fd directory is one open descriptor, apart from "." and "..", which
        // the test on the first character leaves out.
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.')
                ++s.descriptors;
        ::closedir(fds);
    }
    return s;
}

bool has_sanitizer_report(const std::string& errors)
{
    // "runtime error:" is how UndefinedBehaviorSanitizer words its reports, which need not contain
    // its name.
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer"})
        if (errors.find(mark) != std::string::npos)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: hexmarch_soak SERVER MINUTES\n");
        return 2;
    }
    // Goes through double so that fractions work: 0.5 gives 30 seconds. Text that is no number
    // gives 0, the sampling loop never runs and the run is judged too short.
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::atof(argv[2]) * 60));
    hexmarch::testing::Child_process server(
        {argv[1], "--console"},
        {"ASAN_OPTIONS=detect_leaks=1:handle_sigfpe=0:quarantine_size_mb=16:malloc_context_size=10",
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"});
    std::string errors;
    // Takes the console lines waiting without blocking, then replaces errors with the error output
    // as it stands now.
    auto drain = [&] {
        while (server.read_line(0ms)) {
        }
        errors = server.error_output();
    };

    // Sized once, before the threads get references to its elements, and never resized afterwards.
    std::vector<Player_figures> figures(6);
    std::vector<std::thread> players;
    for (int number = 0; number < 6; ++number)
        players.emplace_back(play, number, number == 5, std::ref(figures[number]));
    // Everybody in (the console says "players 6"), then the game.
    const auto joining = Clock::now() + 20s;
    bool all_in = false;
    while (!all_in && Clock::now() < joining)
        if (auto line = server.read_line(100ms))
            all_in = *line == "players 6";
    if (!all_in) {
        std::fprintf(stderr, "soak: the six players did not join\n");
        // Must come before the joins, since play() keeps trying to connect until the flag is set.
        stopping = true;
        for (auto& p : players)
            p.join();
        return 1;
    }
    server.write("bases 3\nstart\n");

    const auto start = Clock::now();
    std::vector<Sample> samples;
    std::atomic<int> attack_index{0};
    const auto all_attacks = attacks();
    std::thread attacker([&] {
        // The first sample is taken after about one second, so this delay keeps it free of
        // attacks. It is the baseline for the quiet check at the end.
        std::this_thread::sleep_for(3s);
        while (!stopping) {
            // The index only grows and the remainder picks the attack: with eight of them, index 8
            // starts again at the first. It also serves as the count of attacks begun, which
            // main() reads, hence atomic.
            const Attack& attack = all_attacks[static_cast<std::size_t>(attack_index++) % all_attacks.size()];
            attack.run();
            pause_while_running(1s);
        }
    });

    // Starting at start makes the first sample print a line; later ones follow a minute apart.
    auto next_report = start;
    while (Clock::now() - start < length) {
        std::this_thread::sleep_for(1s);
        drain();
        samples.push_back(sample(server.pid(), start));
        if (Clock::now() >= next_report) {
            next_report += 60s;
            const Sample& s = samples.back();
            long updates = 0;
            for (auto& f : figures) {
                std::lock_guard guard(f.lock);
                updates += f.updates;
            }
            std::printf("%6.0f s  rss %6ld kB  threads %3ld  fds %3ld  updates %ld  attacks %d\n", s.seconds, s.rss_kb,
                        s.threads, s.descriptors, updates, attack_index.load());
            std::fflush(stdout);
        }
        if (has_sanitizer_report(errors))
            break;
    }
    stopping = true;
    attacker.join();
    for (auto& p : players)
        p.join();
    // Quiet: every attacker and player gone.
    std::this_thread::sleep_for(2s);
    drain();
    // Taken before "exit" is written, while the process still has its entries in /proc.
    const Sample quiet = sample(server.pid(), start);
    server.write("exit\n");
    const auto status = server.wait(30s);
    // Needed once more after the end, because leaks are reported only when the process exits.
    drain();

    bool failed = false;
    // Notes a failure without stopping, so one run prints every check that failed.
    auto fail = [&](const std::string& why) {
        std::printf("FAIL: %s\n", why.c_str());
        failed = true;
    };
    // With fewer than four samples a quarter would be empty and the maxima below would mean
    // nothing.
    if (samples.size() < 4)
        fail("too short a run to judge");
    else {
        // Growth: the last quarter against the second (after warming up).
        const std::size_t quarter = samples.size() / 4;
        // Maxima are compared rather than single samples, because the figures go up and down with
        // the attack in progress.
        long early_rss = 0, late_rss = 0, early_threads = 0, late_threads = 0, early_fds = 0, late_fds = 0;
        for (std::size_t i = quarter; i < 2 * quarter; ++i) {
            early_rss = std::max(early_rss, samples[i].rss_kb);
            early_threads = std::max(early_threads, samples[i].threads);
            early_fds = std::max(early_fds, samples[i].descriptors);
        }
        // Runs to the end of the list and so takes in the remainder: 10 samples give a quarter of
        // 2, the early window is samples 2 and 3, and the late one 6 to 9.
        for (std::size_t i = 3 * quarter; i < samples.size(); ++i) {
            late_rss = std::max(late_rss, samples[i].rss_kb);
            late_threads = std::max(late_threads, samples[i].threads);
            late_fds = std::max(late_fds, samples[i].descriptors);
        }
        long peak_threads = 0, peak_fds = 0, peak_rss = 0;
        for (const Sample& s : samples) {
            peak_threads = std::max(peak_threads, s.threads);
            peak_fds = std::max(peak_fds, s.descriptors);
            peak_rss = std::max(peak_rss, s.rss_kb);
        }
        std::printf("samples %zu  rss kB first %ld  second-quarter max %ld  last-quarter max %ld  peak %ld  quiet %ld\n",
                    samples.size(), samples.front().rss_kb, early_rss, late_rss, peak_rss, quiet.rss_kb);
        std::printf("threads first %ld  peak %ld  quiet %ld;  fds first %ld  peak %ld  quiet %ld\n", samples.front().threads,
                    peak_threads, quiet.threads, samples.front().descriptors, peak_fds, quiet.descriptors);
        // Allows a quarter more plus 16 MB: from 40000 kB the limit is 40000 + 10000 + 16384 =
        // 66384 kB.
        if (late_rss > early_rss + early_rss / 4 + 16 * 1024)
            fail("resident memory grew");
        // With everybody gone the server holds no more than with six players.
        if (quiet.threads > samples.front().threads || late_threads > early_threads + 8)
            fail("threads grew");
        // Two separate checks: the quiet server against the first sample, with no slack, and the
        // late maximum against the early one, with 16 to spare.
        if (quiet.descriptors > samples.front().descriptors || late_fds > early_fds + 16)
            fail("descriptors grew");
    }
    for (int number = 0; number < 6; ++number) {
        Player_figures& f = figures[number];
        std::printf("player %d: %ld updates, %d boards, worst gap %lld ms%s\n", number, f.updates, f.boards,
                    static_cast<long long>(f.worst_gap.count()), number == 5 ? " (rejoins)" : "");
        if (f.lost)
            fail("player " + std::to_string(number) + ": " + f.why);
        if (f.worst_gap > longest_tick_gap)
            fail("player " + std::to_string(number) + " saw a tick gap over 450 ms");
        // Without this, a player that never got an update would pass the gap check with its
        // initial 0 ms.
        if (f.updates == 0)
            fail("player " + std::to_string(number) + " saw no update");
    }
    std::printf("attacks run: %d\n", attack_index.load());
    // An empty status means that the server had not ended within the 30 seconds, which fails just
    // like a status other than 0.
    if (!status || *status != 0)
        fail("the server did not end with status 0 on exit");
    if (has_sanitizer_report(errors)) {
        fail("sanitizer report from the server");
        // Prints the beginning, where a report names its error, while the branch below prints the
        // end of the output.
        std::fputs(errors.substr(0, 4000).c_str(), stdout);
    } else if (failed) {
        // What the server said last, for the failure's cause.
        std::fputs(errors.substr(errors.size() > 3000 ? errors.size() - 3000 : 0).c_str(), stdout);
    }
    std::printf("%s\n", failed ? "soak FAILED" : "soak passed");
    return failed ? 1 : 0;
}
