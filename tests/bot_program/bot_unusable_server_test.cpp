// The real computer player against servers that take its connection and
// then never answer "connect", or answer something no game server would,
// and against one that no packet reaches: each run ends with status 1 and a
// line that says why, inside the limit (15 s for the answer, 10 s for the
// connection) and a little grace.

#include "common/socket.h"
#include "protocol/words.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;

// A server that answers "connect" with the given bytes, repeated while the
// computer player takes them (a flood), or once.
class Answering_server {
public:
    Answering_server(std::string answer, int repeats) : answer(std::move(answer)), repeats(repeats)
    {
        serving = std::thread([this] { serve(); });
    }
    ~Answering_server()
    {
        listening.connection().shut_down();
        serving.join();
    }
    std::int32_t port() const { return listening.local_port(); }

private:
    void serve()
    {
        listening.listen_and_accept();
        std::string word;
        while (listening >> word && word != protocol::connect_word) {
        }
        listening >> word;  // the name; the port may follow or not
        Connection& out = listening.connection();
        for (int i = 0; i < repeats; ++i)
            if (!out.write_all(answer.data(), answer.size()))
                return;
        // Then silent until the player goes.
        char byte;
        while (out.read_some(&byte, 1) > 0) {
        }
    }

    Socket listening{0};
    std::string answer;
    int repeats;
    std::thread serving;
};

TEST(Bot_unusable_server, SilenceGarbageAndBadSidesEndTheComputerPlayerWithAReason)
{
    if (rerun_in_private_network())
        return;
    const struct Case {
        const char* name;
        std::string answer;
        int repeats;
        const char* reason;
    } cases[] = {
        {"silent", "", 0, "The server did not answer"},
        {"garbage", "hello\n", 1, "gave no side"},
        {"side 99", "on-this-connection 99\n", 1, "gave no side"},
        {"side -1", "-1\n", 1, "gave no side"},
        {"no side", "on-this-connection\n", 1, "gave no side"},
        {"20 digits", "12345678901234567890\n", 1, "gave no side"},
        {"1 GB of blank lines", std::string(1 << 20, '\n'), 1024, "The server did not answer"},
        {"a 2 MB line", std::string(2 << 20, '3') + "\n", 1, "gave no side"},
    };
    // All at once: each waits out its own limit.
    std::vector<std::unique_ptr<Answering_server>> servers;
    std::vector<std::unique_ptr<Child_process>> players;
    for (const Case& c : cases) {
        servers.push_back(std::make_unique<Answering_server>(c.answer, c.repeats));
        players.push_back(std::make_unique<Child_process>(std::vector<std::string>{
            HEXMARCH_BOT_BIN, "--port", std::to_string(servers.back()->port()), "127.0.0.1"}));
    }
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto limit = 16s - (std::chrono::steady_clock::now() - began);
        const auto status = players[i]->wait(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
        ASSERT_TRUE(status.has_value()) << "still running after 16 s";
        EXPECT_EQ(*status, 1);
        const std::string errors = players[i]->error_output();
        EXPECT_NE(errors.find(cases[i].reason), std::string::npos) << errors;
        EXPECT_NE(errors.find("Server: 127.0.0.1, port " + std::to_string(servers[i]->port())), std::string::npos)
            << errors;
    }
}

TEST(Bot_unusable_server, AServerNoPacketReachesIsGivenUpAfterTenSecondsWithAPlainLine)
{
    if (rerun_in_private_network())
        return;
    ASSERT_EQ(drop_everything_sent_to("127.0.0.9"), "");
    Child_process player({HEXMARCH_BOT_BIN, "127.0.0.9"});
    const auto status = player.wait(12s);
    ASSERT_TRUE(status.has_value()) << "still connecting after 12 s";
    EXPECT_EQ(*status, 1);
    const std::string errors = player.error_output();
    EXPECT_NE(errors.find("No answer from 127.0.0.9 port 3333"), std::string::npos) << errors;
}

}  // namespace
}  // namespace hexmarch::testing
