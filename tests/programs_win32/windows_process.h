#pragma once
// Running a Windows program from a test under Wine: its outputs gathered on
// one pipe, or none given at all, as the desktop starts a window program.
// Test thread only.

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace hexmarch::testing {

inline bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(20);
    }
    return true;
}

// A program run with its outputs on one pipe, or with none at all.
struct Run {
    std::string output;
    DWORD status = 0;
};

inline std::optional<Run> run(const std::string& command_line, bool with_output, const std::function<void(DWORD)>& meanwhile = {})
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0))
        return std::nullopt;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = with_output ? write_end : nullptr;
    start.hStdError = with_output ? write_end : nullptr;
    PROCESS_INFORMATION process{};
    std::string line = command_line;
    const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start, &process);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return std::nullopt;
    }
    Run result;
    std::thread reader([&] {
        char chunk[512];
        DWORD got = 0;
        while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0)
            result.output.append(chunk, got);
    });
    if (meanwhile)
        meanwhile(process.dwProcessId);
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &result.status);
    reader.join();
    CloseHandle(read_end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended)
        return std::nullopt;
    return result;
}

}  // namespace hexmarch::testing
