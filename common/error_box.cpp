#include "common/error_box.h"

#include <cstdio>
#include <mutex>

namespace hexmarch {
namespace {

struct Error_box_setting {
    std::mutex lock;
    std::string caption = server_error_caption;
    Error_box_sink sink;
};

Error_box_setting& setting()
{
    static Error_box_setting instance;
    return instance;
}

}  // namespace

void error_box_to_stderr(const std::string& caption, const std::string& text)
{
    // One write per box so that boxes of two threads never interleave.
    std::string whole = caption + ": " + text;
    if (whole.empty() || whole.back() != '\n')
        whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

void install_error_box(std::string caption, Error_box_sink sink)
{
    auto& s = setting();
    std::lock_guard guard(s.lock);
    s.caption = std::move(caption);
    s.sink = std::move(sink);
}

std::string error_caption()
{
    auto& s = setting();
    std::lock_guard guard(s.lock);
    return s.caption;
}

void error_box(const std::string& text)
{
    std::string caption;
    Error_box_sink sink;
    {
        // The lock only guards the setting: the box itself is shown without
        // it, so that several threads can have boxes open at once.
        auto& s = setting();
        std::lock_guard guard(s.lock);
        caption = s.caption;
        sink = s.sink;
    }
    try {
        if (sink)
            sink(caption, text);
        else
            error_box_to_stderr(caption, text);
    } catch (...) {
        // The error box is the end of the road: it reports nothing and throws nothing.
    }
}

}  // namespace hexmarch
