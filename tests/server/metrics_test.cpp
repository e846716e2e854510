/*
 * Checks the metrics text and the small HTTP service that hands it out. The first tests fill a
 * Metrics object, render it with prometheus_text and compare lines, then count from four threads
 * at once. The endpoint tests run the service's io_context on a thread of its own while the test
 * body acts as a blocking client over loopback, mostly through ask(). There the order matters: the
 * endpoint is opened before its loop runs, and the loop is stopped before its thread is joined.
 */
#include "server/metrics.h"
#include "server/metrics_endpoint.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace hexmarch {
namespace {

// Every line is a comment or "name{labels} value"; each metric's HELP and
// TYPE come before its samples.
void expect_well_formed(const std::string& text)
{
    // At most one label is accepted, and names hold lower-case letters and underscores only, so a
    // name with a digit in it fails here.
    const std::regex sample(R"(([a-z_]+)(\{[a-z]+="[^"]*"\})? (-?[0-9.e+-]+|\+Inf))");
    const std::regex type(R"(# TYPE ([a-z_]+) (counter|gauge|histogram))");
    std::set<std::string> typed;
    std::istringstream lines(text);
    // A failed ASSERT below leaves only this helper; the test that called it goes on.
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, type)) {
            typed.insert(match[1]);
        } else if (line.starts_with("# HELP ")) {
            continue;
        } else {
            ASSERT_TRUE(std::regex_match(line, match, sample)) << line;
            // A histogram's samples carry a suffix that its TYPE line lacks:
            // "hexmarch_tick_duration_seconds_bucket" is looked up as
            // "hexmarch_tick_duration_seconds". A name that has a TYPE of its own is never cut, so
            // a counter may end in "_count".
            std::string name = match[1];
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (!typed.count(name) && name.ends_with(suffix))
                    name.resize(name.size() - std::string_view(suffix).size());
            EXPECT_TRUE(typed.count(name)) << line;
        }
    }
}

TEST(Metrics, TextShowsEveryFigure)
{
    Metrics metrics;
    Metrics::set(metrics.games, 1);
    Metrics::add(metrics.players, 3);
    Metrics::add(metrics.ticks, 5);
    Metrics::add(metrics.bytes_sent, 98560);
    metrics.drop(Drop_reason::queue_limit);
    metrics.drop(Drop_reason::queue_limit);
    metrics.fault(Peer_fault::bad_command);
    // Against the bounds checked below: 0.00005 is within 0.0001, so that bucket and the 0.0002
    // one hold 1; the two 0.0003 bring 0.0005 to 3; 0.003 brings 0.005 to 4; 1.0 is beyond 0.4 and
    // counts only under +Inf, which holds all 5.
    for (const double seconds : {0.00005, 0.0003, 0.0003, 0.003, 1.0})
        metrics.tick_seconds.observe(seconds);
    const std::string text = prometheus_text(metrics);
    expect_well_formed(text);
    // The newline closing each expected line is part of the match: without it "hexmarch_games 1"
    // would be found in "hexmarch_games 10" too.
    for (const char* line : {
             "hexmarch_games 1\n",
             "hexmarch_players 3\n",
             "hexmarch_ticks_total 5\n",
             "hexmarch_sent_bytes_total 98560\n",
             "hexmarch_drops_total{reason=\"queue_limit\"} 2\n",
             "hexmarch_drops_total{reason=\"banned\"} 0\n",
             "hexmarch_peer_faults_total{kind=\"bad_command\"} 1\n",
             // Cumulative buckets, the bounds written shortest.
             "hexmarch_tick_duration_seconds_bucket{le=\"0.0001\"} 1\n",
             "hexmarch_tick_duration_seconds_bucket{le=\"0.0002\"} 1\n",
             "hexmarch_tick_duration_seconds_bucket{le=\"0.0005\"} 3\n",
             "hexmarch_tick_duration_seconds_bucket{le=\"0.005\"} 4\n",
             "hexmarch_tick_duration_seconds_bucket{le=\"0.4\"} 4\n",
             "hexmarch_tick_duration_seconds_bucket{le=\"+Inf\"} 5\n",
             "hexmarch_tick_duration_seconds_count 5\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The sum is compared as a number, since adding doubles may not give the exact decimal. The
    // searched text is 35 characters long, so the number starts at sum + 35, and stod stops at the
    // line's end. 0.00005 + 2 * 0.0003 + 0.003 + 1.0 = 1.00365.
    const auto sum = text.find("hexmarch_tick_duration_seconds_sum ");
    ASSERT_NE(sum, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(sum + 35)), 1.00365, 1e-6);
}

TEST(Metrics, CountsFromManyThreadsAllLand)
{
    Metrics metrics;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // All four threads write the same counter and the same histogram without a lock, so an
            // update that was not atomic could be lost and leave a total below 4 * 10000.
            for (int i = 0; i < 10000; ++i) {
                Metrics::add(metrics.messages_received);
                metrics.tick_seconds.observe(0.001);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Read only after the joins, when every thread's additions are complete.
    EXPECT_EQ(metrics.messages_received.load(), 40000u);
    EXPECT_EQ(metrics.tick_seconds.count(), 40000u);
}

// One request over a real loopback connection; the whole answer, up to the
// server's close.
std::string ask(int port, const std::string& request)
{
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(request));
    std::string answer;
    std::error_code error;
    // Reads until an error, and the server's close is the error expected. It is not reported: a
    // connection closed without an answer gives an empty string, which the deadline test relies
    // on.
    asio::read(socket, asio::dynamic_buffer(answer), error);
    return answer;
}

TEST(Metrics_endpoint, AnswersTheMetricsPageAndRefusesTheRest)
{
    Metrics metrics;
    Metrics::add(metrics.ticks, 7);
    asio::io_context loop;
    // The page is made on the loop's thread, from figures captured by reference, so metrics has to
    // outlive that thread.
    Metrics_endpoint endpoint(loop, [&] { return prometheus_text(metrics); });
    // Port 0 lets the system choose a free port, which port() then tells. Opening comes before
    // run(), which returns at once when an io_context has no work. These ASSERTs also stand before
    // the thread starts: leaving the test with a thread not yet joined would end the whole
    // process.
    ASSERT_FALSE(endpoint.open({"127.0.0.1", 0}));
    const int port = endpoint.port();
    ASSERT_NE(port, 0);
    std::thread serve([&] { loop.run(); });

    const std::string page = ask(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_NE(page.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    // Rendering again gives the same body because no figure changes between the two calls.
    const std::string body = prometheus_text(metrics);
    EXPECT_NE(page.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_TRUE(page.ends_with("\r\n\r\n" + body));

    struct Case {
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed\r\n"},
        {"hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
    };
    // Only the first 40 characters of a request are shown on failure, to keep the 9000-byte header
    // out of the report.
    for (const Case& test : cases)
        EXPECT_TRUE(ask(port, test.request).starts_with(test.status)) << test.request.substr(0, 40);
    // HEAD gets the status and headers of the page, and the blank line ending them is the last
    // thing sent.
    const std::string head = ask(port, "HEAD /metrics HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(head.ends_with("\r\n\r\n"));
    loop.stop();
    serve.join();
}

TEST(Metrics_endpoint, ASilentConnectionIsClosedAtTheDeadline)
{
    asio::io_context loop;
    Metrics_endpoint endpoint(loop, [] { return std::string("x"); },
                              Http_limits{.request_bytes = 8192, .read_deadline = std::chrono::milliseconds(200), .connections = 2});
    ASSERT_FALSE(endpoint.open({"127.0.0.1", 0}));
    std::thread serve([&] { loop.run(); });

    asio::io_context io;
    const asio::ip::tcp::endpoint where(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(endpoint.port()));
    asio::ip::tcp::socket silent(io), second(io), third(io);
    // The first two connections take both places the limits allow, and neither sends a request.
    silent.connect(where);
    second.connect(where);
    // Beyond the most at once a connection is closed without an answer.
    third.connect(where);
    char byte;
    std::error_code error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(third.read_some(asio::buffer(&byte, 1), error), 0u);
    EXPECT_EQ(error, asio::error::eof);
    EXPECT_EQ(silent.read_some(asio::buffer(&byte, 1), error), 0u);
    EXPECT_EQ(error, asio::error::eof);
    // The clock started after the connections were made, when part of their 200 ms may have
    // passed, hence 150. The lower bound shows that the silent one was held until its deadline and
    // not closed at once like the third.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    // Once they have gone, others are served again.
    second.read_some(asio::buffer(&byte, 1), error);
    EXPECT_EQ(error, asio::error::eof);
    // (A session counts until its last handler has run, just after the close.)
    std::string answer;
    // While the old sessions still count, a new connection may be closed unanswered and ask()
    // returns an empty string, so it is tried again for up to five seconds.
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         answer.empty() && std::chrono::steady_clock::now() < give_up;)
        answer = ask(endpoint.port(), "GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.ends_with("\r\n\r\nx")) << answer;

    loop.stop();
    serve.join();
}

}  // namespace
}  // namespace hexmarch
