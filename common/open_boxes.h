#pragma once
// The error texts on screen now. A peer that fails the same way again and
// again must not pile up boxes (and with them threads waiting for the
// operator): a text already on screen is not shown twice, and only so many
// boxes are open at once. What gets no place goes to standard error. The
// window programs' error boxes keep one of these; any thread may use it.

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace hexmarch {

class Open_boxes {
public:
    static constexpr std::size_t most_open = 16;

    // True when a box with the text may open now; then give_place must
    // follow once it has closed.
    bool take_place(const std::string& text);
    void give_place(const std::string& text);

private:
    std::mutex lock;
    std::multiset<std::string> texts;
};

}  // namespace hexmarch
