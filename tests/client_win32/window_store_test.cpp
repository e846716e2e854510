// The window's choices kept in the registry between runs, under a key of
// the test's own so that tests running beside it keep theirs.

#include "client/win32/window_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace hexmarch {
namespace {

TEST(Window_store, KeepsTheChoicesBetweenRunsAndForgetsServersNoLongerRemembered)
{
    // The process id gives each test process running at the same time a key of its own.
    const std::string key = "Software\\Hexmarch\\Test-" + std::to_string(GetCurrentProcessId());
    // Process ids are reused, so a key left by an earlier run would spoil the empty first load;
    // the result is ignored because the key is normally absent.
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    EXPECT_TRUE(load_window_store(key.c_str()).recent_servers.empty()) << "nothing kept: the first run's";

    Window_choices chosen;
    chosen.player_name = "Ann";
    chosen.outline_cells = true;
    chosen.zoom_to_window = false;
    chosen.zoom_percent = 150;
    chosen.recent_servers = {{"gameserver", 4000}, {"localhost", 3333}};
    chosen.played_computer = true;
    chosen.last_setup.level = 3;
    save_window_store(chosen, key.c_str());
    const Window_choices back = load_window_store(key.c_str());
    EXPECT_EQ(back.player_name, "Ann");
    EXPECT_TRUE(back.outline_cells);
    EXPECT_FALSE(back.zoom_to_window);
    EXPECT_EQ(back.zoom_percent, 150);
    EXPECT_EQ(back.recent_servers, chosen.recent_servers);
    EXPECT_TRUE(back.played_computer);
    EXPECT_EQ(back.last_setup.level, 3);

    // Drops localhost and keeps gameserver, then saves over the same key, where the second
    // server's values still stand from the first save.
    chosen.recent_servers.resize(1);
    save_window_store(chosen, key.c_str());
    EXPECT_EQ(load_window_store(key.c_str()).recent_servers, chosen.recent_servers);
    HKEY store = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &store), ERROR_SUCCESS);
    // Asks the registry itself, since a load that stops early could hide a leftover; with null
    // outputs the call reports only whether the value exists.
    EXPECT_NE(RegQueryValueExA(store, "servers/2/host", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(store);
    // Deletes the key with its values; the slashes in a value's name make no subkeys, which would
    // block this call.
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace hexmarch
