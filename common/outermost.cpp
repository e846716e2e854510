/*
 * Runs a body and turns whatever escapes it into one text for a report function, the error box by
 * default. An Exception brings its own text through box_text; a floating-point trap or any other
 * type gets the fixed text looked up by place.
 */
#include "common/outermost.h"

#include "common/error_box.h"
#include "common/exception.h"
#include "common/fp_traps.h"

#include <iterator>

namespace hexmarch {
namespace {

struct Place_text {
    Place place;
    const char* text;
};

constexpr Place_text place_texts[] = {
    {Place::client_main, "Exception thrown from WinMain"},
    {Place::process_message, "Exception thrown from Process Message"},
    {Place::server_handler, "Exception thrown from server handler"},
    {Place::server_main, "Exception thrown from WinMain"},
    {Place::game_handler, "Exception thrown from Game Handler"},
    {Place::client_handler, "Exception thrown from Client Handler"},
    {Place::update_handler, "Exception thrown from update handler"},
    {Place::network_loop, "Exception thrown from network loop"},
    {Place::report_writer, "Exception thrown from report writer"},
};

}  // namespace

const char* fixed_text(Place place)
{
    for (const auto& entry : place_texts)
        if (entry.place == place)
            return entry.text;
    // Each Place the enum names has a row in the table, so this answers only for a value that has
    // none.
    return "Exception thrown";
}

bool run_guarded(Place place, const std::function<void()>& body)
{
    return run_guarded(place, body, [](const std::string& text) { error_box(text); });
}

bool run_guarded(Place place, const std::function<void()>& body,
                 const std::function<void(const std::string&)>& report)
{
    // The handlers below call report themselves, so what it throws is not caught here and leaves
    // run_guarded.
    try {
        body();
        return true;
    } catch (const Exception& error) {
        report(box_text(error));
    } catch (const Fp_trap&) {
        // The text goes out while the traps are still masked; they come back on only afterwards.
        report(fixed_text(place));
        // The fault left the thread with the traps masked; a thread that goes
        // on after its handler (the window's message handling) keeps them.
        enable_fp_traps();
    } catch (...) {
        report(fixed_text(place));
    }
    return false;
}

}  // namespace hexmarch
