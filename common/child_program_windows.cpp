// Child_program on Windows: CreateProcessW with the quoted command line,
// anonymous pipes read through PeekNamedPipe so that no read waits.
#include "common/child_program.h"

#include "common/exception.h"
#include "common/system.h"
#include "common/windows_command_line.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace hexmarch {
namespace {

// Finds a program, starts it with its three standard streams on anonymous pipes, and moves text
// through them until the program ends or is terminated. The constructor makes the pipes, gives one
// end of each to the child and keeps the others in the members. drain() empties both output pipes
// into the two text members that the line and error getters read. running() records the exit
// status once, and end() closes the input, then polls running() and drain() until the grace is
// over. The destructor goes through end() before it closes the remaining handles.
constexpr std::size_t error_text_kept = 4096;

// Two passes: the first call only measures, the second converts into a string of that size. Empty
// text returns early because the conversion reports a zero length as an error.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                        nullptr);
    return result;
}

bool runnable(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The name as given when it has an ending, else NAME.com, then NAME.exe.
std::string runnable_in(const std::string& folder, const std::string& name)
{
    // Only a dot in the last path component counts as an ending: in "tools.d\server" the search
    // starts at the backslash, finds none, and .com and .exe are tried.
    const auto last_part = name.find_last_of("\\/");
    const bool has_ending = name.find('.', last_part == std::string::npos ? 0 : last_part) != std::string::npos;
    const std::string base = folder + name;
    if (has_ending)
        return runnable(base) ? base : std::string();
    for (const char* ending : {".com", ".exe"})
        if (runnable(base + ending))
            return base + ending;
    return {};
}

std::string own_folder()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and reported with the full buffer size, so that value counts
    // as failure too.
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    const auto slash = path.find_last_of(L"\\/");
    // The slash is kept, so that a name can be appended directly.
    return slash == std::wstring::npos ? std::string() : narrow(path.substr(0, slash + 1));
}

[[noreturn]] void cannot_start(const std::string& path, DWORD code)
{
    throw Exception("Cannot start " + path + ": " + system_error_text(static_cast<int>(code)));
}

// Takes the handle by reference and nulls it, so closing twice is harmless; the destructor relies
// on this after end() has already closed the input.
void close(void*& handle)
{
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
}

// A pipe whose one end is given to the child, inheritable; the other stays
// here and is not.
struct Pipe {
    HANDLE kept = nullptr;
    HANDLE given = nullptr;
    bool make(bool child_reads)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inherited, 0))
            return false;
        kept = child_reads ? write_end : read_end;
        given = child_reads ? read_end : write_end;
        // CreatePipe applies one inheritance setting to both ends, so it is taken back from the
        // end that stays here.
        SetHandleInformation(kept, HANDLE_FLAG_INHERIT, 0);
        return true;
    }
    void close_both()
    {
        // Ends still null are skipped, which lets the constructor call this on pipes that were
        // never made.
        if (kept != nullptr)
            CloseHandle(kept);
        if (given != nullptr)
            CloseHandle(given);
    }
};

}  // namespace

std::string find_program(const std::string& name)
{
    if (const std::string beside = runnable_in(own_folder(), name); !beside.empty())
        return beside;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start < folders.size()) {
        auto end = folders.find(';', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry would be the working folder, which a game's menu must not trust.
        if (!folder.empty()) {
            if (folder.back() != '\\' && folder.back() != '/')
                folder += '\\';
            if (const std::string found = runnable_in(folder, name); !found.empty())
                return found;
        }
        // Steps over the semicolon; after the last entry start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return {};
}

// The members are set only after a successful start. A constructor that throws runs no destructor,
// so each failure path closes its pipe handles itself.
Child_program::Child_program(const std::string& path, const std::vector<std::string>& arguments)
{
    Pipe in_pipe;
    Pipe out_pipe;
    Pipe err_pipe;
    if (!in_pipe.make(true) || !out_pipe.make(false) || !err_pipe.make(false)) {
        const DWORD code = GetLastError();
        in_pipe.close_both();
        out_pipe.close_both();
        err_pipe.close_both();
        cannot_start(path, code);
    }
    // Only the three ends are inherited, not every inheritable handle this
    // process has (Winsock's sockets are inheritable).
    HANDLE given[] = {in_pipe.given, out_pipe.given, err_pipe.given};
    SIZE_T list_size = 0;
    // This call is expected to fail; it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::string list_room(list_size, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_room.data());
    // The list refers to the given array rather than copying it, so the array must live until the
    // list is deleted.
    const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given, sizeof given,
                                                  nullptr, nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = in_pipe.given;
    start.StartupInfo.hStdOutput = out_pipe.given;
    start.StartupInfo.hStdError = err_pipe.given;
    start.lpAttributeList = listed ? list : nullptr;
    // Not const, because CreateProcessW may write into the command line buffer.
    std::wstring line = wide(windows_command_line(arguments));
    const std::wstring program = wide(path);
    PROCESS_INFORMATION process{};
    const BOOL started =
        listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &start.StartupInfo, &process);
    // Read before the cleanup calls below, which could replace the error code.
    const DWORD code = GetLastError();
    if (listed)
        DeleteProcThreadAttributeList(list);
    // The child has its own copies now. Were these left open, the output pipes would never report
    // their end, and writes to a program that has gone would not fail.
    CloseHandle(in_pipe.given);
    CloseHandle(out_pipe.given);
    CloseHandle(err_pipe.given);
    if (!started) {
        CloseHandle(in_pipe.kept);
        CloseHandle(out_pipe.kept);
        CloseHandle(err_pipe.kept);
        cannot_start(path, code);
    }
    CloseHandle(process.hThread);
    child = process.hProcess;
    input = in_pipe.kept;
    output = out_pipe.kept;
    errors = err_pipe.kept;
}

Child_program::~Child_program()
{
    end(std::chrono::milliseconds(1000));
    close(input);
    close(output);
    close(errors);
    close(child);
}

bool Child_program::write_input(const std::string& text)
{
    if (input == nullptr)
        return false;
    std::size_t done = 0;
    // A write may take only part of the text, so the loop goes on from what was accepted.
    while (done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(input, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) ||
            wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

void Child_program::close_input() { close(input); }

void Child_program::drain()
{
    const auto take = [](HANDLE pipe, std::string& into) {
        char buffer[4096];
        for (;;) {
            DWORD waiting = 0;
            // Peeking first means ReadFile is asked only for bytes already there. With 10000
            // waiting, the reads take 4096, 4096 and 1808.
            if (pipe == nullptr || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
                return;
            DWORD got = 0;
            if (!ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) || got == 0)
                return;
            into.append(buffer, got);
        }
    };
    take(output, output_pending);
    take(errors, error_text);
    // Drops the oldest characters: of 5000, the first 904 go.
    if (error_text.size() > error_text_kept)
        error_text.erase(0, error_text.size() - error_text_kept);
}

bool Child_program::running()
{
    if (status || child == nullptr)
        return false;
    // A zero timeout makes this a poll.
    if (WaitForSingleObject(child, 0) != WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(child, &code);
    // Codes above the int range turn negative: 0xC0000005 is stored as -1073741819.
    status = static_cast<int>(code);
    return false;
}

void Child_program::end(std::chrono::milliseconds grace)
{
    close_input();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // 128 + the number of the signal that a kill would have sent.
            constexpr int killed = 128 + 9;
            TerminateProcess(child, killed);
            // Termination is only requested by the call above; this waits until the process is
            // really gone.
            WaitForSingleObject(child, INFINITE);
            status = killed;
            return;
        }
        // A child blocked on a full output pipe could not end by itself, so its output is taken
        // while waiting.
        drain();
        // Pauses up to 10 ms, but wakes as soon as the process ends.
        WaitForSingleObject(child, 10);
    }
}

}  // namespace hexmarch
