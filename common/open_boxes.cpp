/*
 * Keeps the texts on screen under one lock, so that looking for room and taking the place are a
 * single step.
 */
#include "common/open_boxes.h"

namespace hexmarch {

bool Open_boxes::take_place(const std::string& text)
{
    std::lock_guard guard(lock);
    if (texts.count(text) != 0 || texts.size() >= most_open)
        return false;
    texts.insert(text);
    return true;
}

void Open_boxes::give_place(const std::string& text)
{
    std::lock_guard guard(lock);
    const auto found = texts.find(text);
    if (found != texts.end())
        texts.erase(found);
}

}  // namespace hexmarch
