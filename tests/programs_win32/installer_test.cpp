// The installer that scripts/build-windows.sh makes, run silently under
// Wine for the current user and for all users: the files, the Start menu's
// shortcuts and the uninstall entry in place, the programs starting from
// there, and a silent uninstall taking all of it away again.

#include "tests/programs_win32/windows_process.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const uninstall_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hexmarch";
const char* const installed_files[] = {
    "hexmarch.exe", "hexmarch-server.exe", "hexmarch-server.com", "hexmarch-bot.exe", "README.txt", "uninstall.exe",
};

fs::path folder(int id)
{
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string registry_text(HKEY root, const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(root, uninstall_key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(Installer, InstallsAndUninstallsSilentlyForTheUserOrForAll)
{
    ASSERT_TRUE(fs::exists(HEXMARCH_INSTALLER)) << "no installer: scripts/build-windows.sh makes it";
    struct Mode {
        const char* option;
        fs::path directory;
        fs::path menu;
        HKEY registry;
    };
    const Mode modes[] = {
        {"/CurrentUser", folder(CSIDL_LOCAL_APPDATA) / "Programs" / "Hexmarch", folder(CSIDL_PROGRAMS), HKEY_CURRENT_USER},
        {"/AllUsers", folder(CSIDL_PROGRAM_FILES) / "Hexmarch", folder(CSIDL_COMMON_PROGRAMS), HKEY_LOCAL_MACHINE},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.option);
        const auto installed = run(quoted(HEXMARCH_INSTALLER) + " /S " + mode.option, true);
        ASSERT_TRUE(installed);
        ASSERT_EQ(installed->status, 0u) << installed->output;
        for (const char* file : installed_files)
            EXPECT_TRUE(fs::exists(mode.directory / file)) << (mode.directory / file);
        EXPECT_TRUE(fs::exists(mode.menu / "Hexmarch.lnk"));
        EXPECT_TRUE(fs::exists(mode.menu / "Hexmarch Server.lnk"));
        EXPECT_EQ(registry_text(mode.registry, "DisplayName"), "Hexmarch");
        EXPECT_EQ(registry_text(mode.registry, "DisplayVersion"), "1.0");
        const std::string uninstall = registry_text(mode.registry, "QuietUninstallString");
        EXPECT_NE(uninstall.find((mode.directory / "uninstall.exe").string()), std::string::npos) << uninstall;

        // The programs start from where they were put.
        for (const auto& [program, answer] : {std::pair{"hexmarch.exe", "hexmarch 1.0"},
                                              {"hexmarch-server.com", "hexmarch-server 1.0"},
                                              {"hexmarch-bot.exe", "hexmarch-bot"}}) {
            const auto started = run(quoted(mode.directory / program) + " --version", true);
            ASSERT_TRUE(started);
            EXPECT_EQ(started->status, 0u);
            EXPECT_NE(started->output.find(answer), std::string::npos) << program << ": " << started->output;
        }

        // The uninstaller runs a copy of itself and returns at once; the copy
        // removes everything.
        const auto removed = run(uninstall, true);
        ASSERT_TRUE(removed);
        EXPECT_TRUE(eventually([&] { return !fs::exists(mode.directory); }, 30s)) << mode.directory << " stayed";
        EXPECT_FALSE(fs::exists(mode.menu / "Hexmarch.lnk"));
        EXPECT_FALSE(fs::exists(mode.menu / "Hexmarch Server.lnk"));
        EXPECT_TRUE(eventually([&] { return registry_text(mode.registry, "DisplayName").empty(); }, 10s));
    }
}

}  // namespace
}  // namespace hexmarch::testing
