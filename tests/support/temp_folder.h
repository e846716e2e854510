#pragma once
// A folder of a test's own under the system's temporary folder, removed with
// everything in it when the object goes: for configuration, ban and log
// files that a test hands to a program.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace hexmarch::testing {

class Temp_folder {
public:
    Temp_folder()
    {
        std::random_device seed;
        for (;;) {
            folder = std::filesystem::temp_directory_path() / ("hexmarch-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(folder))
                break;
        }
    }
    ~Temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Temp_folder(const Temp_folder&) = delete;
    Temp_folder& operator=(const Temp_folder&) = delete;

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Writes text as the whole file name; returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // The whole file name; empty when there is none.
    std::string read(const std::string& name) const
    {
        std::ifstream file(path(name), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path folder;
};

}  // namespace hexmarch::testing
