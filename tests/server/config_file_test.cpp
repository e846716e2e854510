/*
 * Checks how configuration text becomes a Server_config, and that the shipped example and manual
 * page keep up with the list of keys. apply_config_text changes the configuration it is given and
 * returns a problem, or nothing when the text is good. The same configuration can take several
 * texts one after another. Addresses with ports are also tested directly through listen_address,
 * and the last test goes through config_keys() to find keys that are not documented.
 */
#include "server/config_file.h"

#include "bot/levels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace hexmarch {
namespace {

TEST(Config_file, SetsKeysAndNamesTheLineOfAProblem)
{
    struct Case {
        const char* text;
        const char* problem;  // empty: none
    };
    const Case cases[] = {
        {"", ""},
        {"# only a comment\n\n   \n", ""},
        {"port = 4000\r\nspeed=3\n  log-file =  a.log  \n", ""},
        {"metrics = off\n", ""},
        {"bans-file = bans\ncommand-rate = 50", ""},
        {"command-rate = 100001\n", "server.conf:1: command-rate: the command rate is a whole number of commands a "
                                    "second from 1 to 100000"},
        {"bans-file =\n", "server.conf:1: bans-file: the bans file needs a name"},
        {"metrics = 127.0.0.1\n", "server.conf:1: metrics: the metrics address is ADDRESS:PORT (127.0.0.1:9333), a "
                                  "port alone for loopback, or off"},
        {"metrics = ::1:9333\n", "server.conf:1: metrics: the metrics address is ADDRESS:PORT (127.0.0.1:9333), a "
                                 "port alone for loopback, or off"},
        {"prot = 4000\n", "server.conf:1: unknown key 'prot'"},
        {"\n# x\nport 4000\n", "server.conf:3: expected KEY = VALUE, found 'port 4000'"},
        {"port = 0\n", "server.conf:1: port: a port is a number from 1 to 65535"},
        {"port =\n", "server.conf:1: port: a port is a number from 1 to 65535"},
        {"speed = 1\nspeed = 2\n", "server.conf:2: 'speed' is given twice"},
        {"speed = fast\n", "server.conf:1: speed: the speed is a whole number from 1 to 10"},
        {"log-file =\n", "server.conf:1: log-file: the log file needs a name"},
        {"replay-directory = off\nreplay-keep = 100000\n", ""},
        {"replay-directory =\n", "server.conf:1: replay-directory: the replay directory needs a name, or off"},
        {"replay-keep = 0\n", "server.conf:1: replay-keep: the replays kept are a whole number from 1 to 100000"},
        {"seat-grace-seconds = 3601\n", "server.conf:1: seat-grace-seconds: the seat grace is a whole number of "
                                         "seconds from 0 to 3600"},
        {"held-side = fast\n", "server.conf:1: held-side: a held side is still, or a level: Beginner, Easy, Normal "
                                "or Hard"},
        // The mode words are options only.
        {"console = on\n", "server.conf:1: unknown key 'console'"},
    };
    for (const Case& test : cases) {
        // A new configuration for each row keeps the values of one text out of the next.
        Server_config config;
        const auto problem = apply_config_text(test.text, "server.conf", config);
        EXPECT_EQ(problem.value_or(""), test.problem) << test.text;
    }
}

TEST(Config_file, ValuesLandInTheConfiguration)
{
    Server_config config;
    // The space inside "a b.log" belongs to the value; only the spaces around it are dropped.
    ASSERT_FALSE(apply_config_text("port = 4000\nspeed = 3\nlog-file = a b.log\nmetrics = 9333\n", "x", config));
    ASSERT_FALSE(apply_config_text("bans-file = /tmp/bans\ncommand-rate = 50\n", "y", config));
    ASSERT_FALSE(apply_config_text("replay-directory = /var/lib/x/replays\nreplay-keep = 7\n", "r", config));
    // Zero is a valid grace, the low end of 0 to 3600. The level is written in lower case here
    // although the error message spells it Hard, so case must not matter.
    ASSERT_FALSE(apply_config_text("seat-grace-seconds = 0\nheld-side = hard\n", "z", config));
    // Starting from the defaults makes the comparison also catch a key that changes a setting
    // other than its own.
    Server_config expected;
    expected.port = 4000;
    expected.speed = 3;
    expected.log_file = "a b.log";
    expected.metrics = Listen_address{"127.0.0.1", 9333};
    expected.bans_file = "/tmp/bans";
    expected.command_rate = 50;
    expected.replay_directory = "/var/lib/x/replays";
    expected.replay_keep = 7;
    expected.seat_grace_seconds = 0;
    expected.held_side = highest_level;
    EXPECT_EQ(config, expected);
}

TEST(Listen_address, ReadsAddressesWithTheirPorts)
{
    struct Case {
        const char* text;
        std::optional<Listen_address> address;
    };
    // A port with no address means loopback. Brackets are required for IPv6, dropped from the
    // result, and refused around an IPv4 address. Host names are not looked up, so localhost
    // fails, and so does port 0.
    const Case cases[] = {
        {"9333", Listen_address{"127.0.0.1", 9333}},
        {":9333", Listen_address{"127.0.0.1", 9333}},
        {"0.0.0.0:80", Listen_address{"0.0.0.0", 80}},
        {"[::1]:9333", Listen_address{"::1", 9333}},
        {"[127.0.0.1]:9333", std::nullopt},
        {"localhost:9333", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"300.0.0.1:9333", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(listen_address(test.text), test.address) << test.text;
}

// A file that cannot be opened gives an empty string and no error, which is why the caller checks
// the example for emptiness.
std::string file_text(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The example the package installs and the manual page name every key; the
// example's settings, uncommented, are usable as they stand.
TEST(Config_file, ExampleAndManualPageShowEveryKey)
{
    const std::string example = file_text(HEXMARCH_SOURCE_DIR "/data/server/server.conf");
    const std::string manual = file_text(HEXMARCH_SOURCE_DIR "/data/man/hexmarch-server.6");
    ASSERT_FALSE(example.empty());
    std::string uncommented;
    std::istringstream lines(example);
    // Only lines shaped like a setting are taken: "# port = 4000" loses its first two characters
    // and becomes "port = 4000", while prose is skipped.
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, std::regex("# [a-z-]+ = .*")))
            uncommented += line.substr(2) + "\n";
    Server_config config;
    // Because a repeated key is a problem, this also fails when the example shows a key twice.
    EXPECT_FALSE(apply_config_text(uncommented, "example", config));
    // The list of keys drives the check, so a new key fails here until both documents show it.
    for (const Config_key& key : config_keys()) {
        EXPECT_NE(uncommented.find(std::string(key.name) + " = "), std::string::npos) << key.name;
        std::string roff;  // a hyphen as the page writes it
        for (const char c : key.name)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        // For log-file the page must contain \fBlog\-file\fR followed by an equals sign.
        EXPECT_NE(manual.find("\\fB" + roff + "\\fR = "), std::string::npos) << key.name;
    }
}

}  // namespace
}  // namespace hexmarch
