// The real console server with its metrics endpoint, scraped by the real
// Prometheus, in a network namespace of their own: the series are read back
// through Prometheus' own HTTP API.

#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_client.h"
#include "tests/support/temp_folder.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <thread>

namespace hexmarch::testing {
namespace {

constexpr int metrics_port = 9333;
constexpr int prometheus_port = 9090;

// The body of GET path at port on loopback; empty when nobody answers.
std::string http_get(int port, const std::string& path)
{
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    std::error_code error;
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, error);
    if (error)
        return "";
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    asio::write(socket, asio::buffer(request), error);
    std::string answer;
    asio::read(socket, asio::dynamic_buffer(answer), error);
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4);
}

// The value of the one series that query selects, as Prometheus has it now;
// none while it has no sample yet.
std::optional<std::string> query(const std::string& expression)
{
    std::string encoded;
    for (const unsigned char c : expression) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        encoded += std::isalnum(c) || c == '_' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    const std::string answer = http_get(prometheus_port, "/api/v1/query?query=" + encoded);
    std::smatch match;
    static const std::regex value(R"re("value":\[[0-9.]+,"([^"]*)"\])re");
    if (!std::regex_search(answer, match, value))
        return std::nullopt;
    return match[1].str();
}

std::optional<std::string> wait_for_series(const std::string& expression, const std::string& wanted)
{
    std::optional<std::string> seen;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(std::chrono::milliseconds(250))) {
        seen = query(expression);
        if (seen == wanted)
            break;
    }
    return seen;
}

TEST(Prometheus, ScrapesTheServersMetrics)
{
    if (rerun_in_private_network())
        return;
    const Temp_folder folder;
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--metrics", std::to_string(metrics_port)});
    Scripted_client client(protocol::game_port);
    ASSERT_EQ(client.join("watched"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));

    const std::string config = folder.write("prometheus.yml",
                                            "global:\n"
                                            "  scrape_interval: 1s\n"
                                            "scrape_configs:\n"
                                            "  - job_name: hexmarch\n"
                                            "    static_configs:\n"
                                            "      - targets: ['127.0.0.1:" +
                                                std::to_string(metrics_port) + "']\n");
    Child_process prometheus({system_program("prometheus"), "--config.file=" + config,
                              "--storage.tsdb.path=" + folder.path("data"),
                              "--web.listen-address=127.0.0.1:" + std::to_string(prometheus_port),
                              "--log.level=warn"});

    EXPECT_EQ(wait_for_series("up", "1"), "1") << prometheus.error_output();
    EXPECT_EQ(wait_for_series("hexmarch_games", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_players", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_connections", "1"), "1");
    // The clock runs: ticks were counted and timed; the whole board and
    // the updates went out, and the client's "connect" came in.
    EXPECT_EQ(wait_for_series("hexmarch_ticks_total > bool 0", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_tick_duration_seconds_count > bool 0", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_sent_bytes_total > bool 98560", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_received_messages_total", "1"), "1");
    EXPECT_EQ(wait_for_series("hexmarch_drops_total{reason=\"banned\"}", "0"), "0");

    prometheus.send_signal(SIGTERM);
    EXPECT_TRUE(prometheus.wait(std::chrono::seconds(20)));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace hexmarch::testing
