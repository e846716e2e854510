#pragma once
// Reports that peers cause, at a bounded rate: a text is passed on at most
// once a second; those left out meanwhile are counted, and the next time the
// text may pass (or when the limiter goes) one line says how many there were.
// So a stranger failing the same way thousands of times a second costs a
// line a second, not a line each.
//
// Owned by the program's state object (the server) and used by any of its
// threads; the sink is called without the limiter's lock held, and may wait
// (an error box).

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hexmarch {

class Report_limiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const std::string& text)>;

    // Passes texts on to sink (the error box unless told otherwise).
    explicit Report_limiter(Sink sink = {}, Clock clock = std::chrono::steady_clock::now);
    // Says how many were left out since the last that passed, per text.
    ~Report_limiter();
    Report_limiter(const Report_limiter&) = delete;
    Report_limiter& operator=(const Report_limiter&) = delete;

    void report(const std::string& text);
    // Limited by kind (the text without what differs between peers, such
    // as their addresses), passing text on: a crowd failing one way costs a
    // line a second too. The "left out" line names the kind.
    void report(const std::string& kind, const std::string& text);
    // Passes on the "left out" lines that are due, without a new report
    // (the server calls it from its clock).
    void flush();

    static constexpr std::chrono::seconds interval{1};
    // Texts remembered at once; beyond them, texts share one entry.
    static constexpr std::size_t most_texts = 64;

private:
    struct Seen {
        std::chrono::steady_clock::time_point passed;
        long left_out = 0;
    };
    // The "left out" lines due now, taken from the table.
    void collect_due(std::chrono::steady_clock::time_point now, std::vector<std::string>& lines);
    void pass_on(const std::vector<std::string>& lines);

    Sink sink;
    Clock clock;
    std::mutex lock;
    std::map<std::string, Seen> seen;
};

// "12 more like this were left out: TEXT" (TEXT to its first line break).
std::string left_out_line(long count, const std::string& text);

}  // namespace hexmarch
