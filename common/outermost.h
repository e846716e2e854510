#pragma once
// The outermost handler of every thread entry, of each program's main and of
// the client's message handling: an Exception is shown by its report, anything
// else (another exception type, an enabled floating-point trap) by the place's
// fixed text. What happens after the box is the caller's business.

#include <functional>
#include <string>

namespace hexmarch {

enum class Place {
    client_main,
    process_message,
    server_handler,
    server_main,
    game_handler,
    client_handler,
    update_handler,
    network_loop,
    report_writer,
};

// "Exception thrown from WinMain", "Exception thrown from Game Handler", ...
const char* fixed_text(Place place);

// Runs body under the handler. Returns true when the body ran to its end,
// false when something escaped it and was shown in the error box.
bool run_guarded(Place place, const std::function<void()>& body);
// The same, with the text going to report instead of the error box (the
// server's handlers of peers report at a limited rate).
bool run_guarded(Place place, const std::function<void()>& body,
                 const std::function<void(const std::string&)>& report);

}  // namespace hexmarch
