#pragma once
// The one way failures reach the user. Each program installs where the box
// goes (a Qt message box in the window programs, standard error in console
// mode and tests); error_box may be called from any thread, several at once,
// and returns once the user has dismissed the box.

#include <functional>
#include <string>

namespace hexmarch {

inline constexpr const char* client_error_caption = "Tidewar Client";
inline constexpr const char* server_error_caption = "Tidewar Server";

// Shows caption and text; must not interpret the text as a format.
using Error_box_sink = std::function<void(const std::string& caption, const std::string& text)>;

// Installs the sink and caption for the whole process; an empty sink restores
// the default, which writes the text to standard error.
void install_error_box(std::string caption, Error_box_sink sink);

// The caption in force ("Tidewar Server" until a program says otherwise).
std::string error_caption();

void error_box(const std::string& text);

// The default sink: "caption: text" on standard error in one write, with a
// line feed at the end; for boxes that cannot be shown.
void error_box_to_stderr(const std::string& caption, const std::string& text);

}  // namespace hexmarch
