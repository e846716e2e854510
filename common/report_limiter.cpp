/*
 * Keeps a table of texts with the time each last passed and how many were held back since. A
 * report or flush first clears out entries at least one interval old, turning their counts into
 * lines; a reported text then either opens an entry and passes, or raises a count. Lines are
 * gathered under the lock and handed to the sink after its release.
 */
#include "common/report_limiter.h"

#include "common/error_box.h"

namespace hexmarch {
namespace {

// Where texts go once the table is full.
const std::string other_texts = "(other reports)";

}  // namespace

std::string left_out_line(long count, const std::string& text)
{
    const std::string first_line = text.substr(0, text.find('\n'));
    return std::to_string(count) + (count == 1 ? " more like this was" : " more like this were") +
           " left out: " + first_line + "\n";
}

Report_limiter::Report_limiter(Sink report_sink, Clock report_clock)
    : sink(report_sink ? std::move(report_sink) : Sink([](const std::string& text) { error_box(text); })),
      clock(std::move(report_clock))
{
}

Report_limiter::~Report_limiter()
{
    // The lock is not taken here, so other threads must be done with the limiter before it goes.
    std::vector<std::string> lines;
    for (const auto& [text, entry] : seen)
        if (entry.left_out > 0)
            lines.push_back(left_out_line(entry.left_out, text));
    pass_on(lines);
}

void Report_limiter::collect_due(std::chrono::steady_clock::time_point now, std::vector<std::string>& lines)
{
    for (auto entry = seen.begin(); entry != seen.end();) {
        if (now - entry->second.passed < interval) {
            ++entry;
            continue;
        }
        if (entry->second.left_out > 0)
            lines.push_back(left_out_line(entry->second.left_out, entry->first));
        // Quiet for a whole interval: forgotten, so the table stays small.
        entry = seen.erase(entry);
    }
}

void Report_limiter::report(const std::string& text) { report(text, text); }

void Report_limiter::report(const std::string& kind, const std::string& text)
{
    std::vector<std::string> lines;
    {
        std::lock_guard guard(lock);
        const auto now = clock();
        collect_due(now, lines);
        // At 64 entries a new kind falls to the shared entry, which may itself become the 65th; a
        // kind already in the table keeps its own.
        const std::string& key = seen.size() < most_texts || seen.count(kind) != 0 ? kind : other_texts;
        const auto found = seen.find(key);
        if (found == seen.end()) {
            seen.emplace(key, Seen{now, 0});
            lines.push_back(text);
        } else {
            // The time is left alone: a text passed at 0.0 s and repeated at 0.4 and 0.9 has a
            // count of 2, and is due at 1.0.
            ++found->second.left_out;
        }
    }
    pass_on(lines);
}

void Report_limiter::flush()
{
    std::vector<std::string> lines;
    {
        std::lock_guard guard(lock);
        collect_due(clock(), lines);
    }
    pass_on(lines);
}

void Report_limiter::pass_on(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        sink(line);
}

}  // namespace hexmarch
