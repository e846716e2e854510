/*
 * Owns the client's main window, carrying its input to the game and the game's state back to the
 * screen. One Session at a time holds a client, its board bitmap and the link that posts requests
 * to the window; with none, idle_bitmap is shown. Input reaches the client through process_message
 * in board pixels, while a timer polls played and refreshes the status line, panel, banner and
 * score. Starting and retiring a session both raise session_number, so messages posted for an
 * earlier one are dropped. Sessions left while the window runs end on threads kept in retiring,
 * which the destructor joins.
 */
#include "client/win32/main_window.h"

#include "client/client.h"
#include "client/zoom.h"
#include "client/win32/client_ids.h"
#include "client/win32/game_dialogs.h"
#include "client/win32/help_boxes.h"
#include "client/win32/monitor_fit.h"
#include "gui/win32/program_ids.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "common/outermost.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace hexmarch {
namespace {

constexpr const char* class_name = "Hexmarch";
// The server link's requests, each with its session's number: send
// "connect"; draw the whole new board; the join in the background failed.
constexpr UINT connect_message = WM_USER + 1;
constexpr UINT repaint_message = WM_APP + 2;
constexpr UINT join_failed_message = WM_APP + 3;
// A nonce for a password's proof has come.
constexpr UINT proved_message = WM_APP + 4;
constexpr UINT_PTR status_timer = 1;
// Newer than the headers' Windows 7.
constexpr UINT dpi_changed_message = 0x02E0;
constexpr UINT status_interval = 200;  // ms

// The scale to begin with when the caller gives none.
int screen_dpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// With the failure's plain first line.
void report(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& reported) {
        error_box(box_text(reported));
    } catch (const std::exception& other) {
        error_box(other.what());
    }
}

}  // namespace

// One game's client with what the window lends it. The client points at bitmap and link, so its
// server link must be ended and those pointers cleared before a Session goes. Members are
// destroyed from the last to the first: the bitmap, which refers to the client's board, goes
// before owned.
struct Main_window::Session {
    std::unique_ptr<Client> owned;  // none when the window was given it
    Client* client = nullptr;
    std::unique_ptr<Board_bitmap> bitmap;
    std::unique_ptr<Session_link> link;
    bool stopped = false;  // stop_server_link has run
    std::string host;
    // Guards failure, which the background join's callback writes and join_failed reads on the
    // window thread.
    std::mutex failure_lock;
    std::exception_ptr failure;  // of the join in the background
};

// Turns the client's requests into posted messages, so the calling thread does not wait for the
// window. The number is fixed at construction and tells process_message which session is asking.
class Main_window::Session_link : public Client_window {
public:
    Session_link(HWND window, int number) : window(window), number(static_cast<WPARAM>(number)) {}
    void post_connect() override { PostMessageA(window, connect_message, number, 0); }
    void post_repaint() override { PostMessageA(window, repaint_message, number, 0); }

private:
    HWND window;
    WPARAM number;
};

// The client stays the caller's: it is passed as a plain pointer, and its Session has no owned
// client.
Main_window::Main_window(Client& client, HINSTANCE program, int dpi)
    : Main_window(program, Start{&client, {}, {}, {}, dpi})
{
}

Main_window::Main_window(HINSTANCE program, Start start)
    : instance(program), chosen(std::move(start.choices)), save(std::move(start.save)),
      command_line_name(std::move(start.name)), monitor_dpi(start.dpi > 0 ? start.dpi : screen_dpi())
{
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = window_procedure;
    type.hInstance = instance;
    type.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_LARGE_ICON));
    type.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_SMALL_ICON));
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszMenuName = MAKEINTRESOURCEA(CLIENT_MENU);
    type.lpszClassName = class_name;
    RegisterClassExA(&type);
    INITCOMMONCONTROLSEX common{sizeof common, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&common);
    keys = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(CLIENT_KEYS));

    // The last argument hands this to WM_NCCREATE. The window member is still null while the call
    // runs, so messages sent during creation get the default handling.
    window = CreateWindowExA(0, class_name, "Hexmarch", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (window == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not create the main window");
    // The status line and panel come first, because fit_to_monitor reads the one's height and sets
    // the other's scale.
    status.emplace(window, instance);
    panel.emplace(window, instance, monitor_dpi);
    score.emplace(window, instance);
    // When the board follows the window, the window opens at the size for the least zoom and
    // lay_out then works out the zoom.
    zoom_percent = chosen.zoom_to_window ? least_zoom : std::clamp(chosen.zoom_percent, least_zoom, most_zoom);
    fit_to_monitor();
    idle_bitmap = std::make_unique<Board_bitmap>(idle_board, board_dpi());
    idle_bitmap->window = window;
    // Until the banner exists window_procedure leaves messages to the system. Made after
    // idle_bitmap, it lets the size message from size_window reach lay_out with everything in
    // place that lay_out uses.
    banner.emplace(window, idle_bitmap->device_size(), board_dpi());
    size_window();
    // The grey board until the first one arrives.
    idle_bitmap->draw_board();
    if (start.client != nullptr)
        start_session(nullptr, start.client);
    apply_look();
    lay_out();
    refresh_menu();
    refresh_status();
    SetTimer(window, status_timer, status_interval, nullptr);
}

Main_window::~Main_window()
{
    if (IsWindow(window))
        KillTimer(window, status_timer);
    if (session) {
        // The link ends before its pointers are cleared and the session is freed, since it draws
        // into the bitmap and posts through the link object until then.
        session->client->end_server_link();
        session->client->board_window = nullptr;
        session->client->window = nullptr;
        session.reset();
    }
    // These threads hold retired sessions or, when fetching for a password, this window object
    // itself, so they must finish before any member goes.
    for (std::thread& thread : retiring)
        thread.join();
    played.leave();
    score.reset();
    panel.reset();
    // Detached first: after Exit the window goes without its destroy step,
    // which would send "disconnect".
    if (IsWindow(window)) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    if (keys != nullptr)
        DestroyAcceleratorTable(keys);
}

Board_bitmap& Main_window::shown_bitmap() const { return session ? *session->bitmap : *idle_bitmap; }

const Board_bitmap& Main_window::bitmap() const { return shown_bitmap(); }

Client* Main_window::game() const { return session ? session->client : nullptr; }

void Main_window::run(int show)
{
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 for a failure; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        dispatch(message);
}

void Main_window::dispatch(MSG& message)
{
    // The modeless boxes get their keys before the accelerators, so Tab or Escape in a box works
    // there.
    for (HWND box : {how_to_play_box, score ? score->handle() : nullptr})
        if (box != nullptr && IsWindow(box) && IsDialogMessageA(box, &message))
            return;
    // A key taken as an accelerator is not translated, so it makes no WM_CHAR and is not sent to
    // the game as a key.
    if (keys != nullptr && TranslateAcceleratorA(window, keys, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

LRESULT CALLBACK Main_window::window_procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Main_window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Covers creation, when the parts are not all made yet, and destruction, when the destructor
    // has cleared the stored pointer.
    if (self == nullptr || self->window == nullptr || !self->status || !self->banner)
        return DefWindowProcA(window, message, first, second);
    LRESULT result = 0;
    // A failure is shown and the window goes on; nothing unwinds through
    // the window system's frames.
    if (!run_guarded(Place::process_message, [&] { result = self->process_message(message, first, second); }))
        return 0;
    return result;
}

void Main_window::paint(HDC context, const RECT& area) const
{
    // The bitmap goes first, as it would otherwise cover the banner.
    shown_bitmap().paint(context, area);
    banner->paint(context);
}

void Main_window::fit_to_monitor()
{
    // The board one pixel larger than its picture each way at the scale,
    // the panel beside it and the status line below; a scale at which that
    // would not fit the monitor is lowered, down to none.
    base_dpi = fitting_dpi(window, WS_OVERLAPPEDWINDOW, true, monitor_dpi, [this](int scale) {
        // At a scale of 144 the board counts as 1496 by 1028 pixels, 997 and 685 times 1.5
        // rounded. The status line's height is added as it stands.
        return SIZE{MulDiv(Board_bitmap::width, scale, 96) + MulDiv(Side_panel::base_width, scale, 96),
                    MulDiv(Board_bitmap::height, scale, 96) + status->height()};
    });
    // The panel follows the monitor's scale and not the zoom, which enlarges the board alone.
    panel->set_dpi(base_dpi);
}

// Sizes the window so that its client area holds the board at its present scale, the panel and the
// status line, and leaves its position alone.
void Main_window::size_window()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT outer{0, 0, MulDiv(Board_bitmap::width, board_dpi(), 96) + panel->width(),
               MulDiv(Board_bitmap::height, board_dpi(), 96) + status->height()};
    // Adds the frame, title and menu around the client area. The left and top edges go below zero,
    // hence the differences taken for width and height.
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
    // A zoomed board larger than the monitor is cut off at its edge.
    const LONG width = std::min(outer.right - outer.left, monitor.rcWork.right - monitor.rcWork.left);
    const LONG height = std::min(outer.bottom - outer.top, monitor.rcWork.bottom - monitor.rcWork.top);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fits the parts into the client area as it is now. It runs after a change of window size, scale,
// zoom or session, since each can change which bitmap is shown or how large it is.
void Main_window::lay_out()
{
    status->fit();
    RECT area;
    GetClientRect(window, &area);
    // A minimised window has an empty client area, which would make the room negative without the
    // lower bound.
    const int room_y = std::max<LONG>(0, area.bottom - status->height());
    if (chosen.zoom_to_window) {
        const int room_x = std::max<LONG>(0, area.right - panel->width());
        // Fitted from the board's size at base_dpi, not its present size, so the zoom already in
        // use does not count twice.
        zoom_percent = fitting_zoom({MulDiv(Board_bitmap::width, base_dpi, 96), MulDiv(Board_bitmap::height, base_dpi, 96)},
                                    {room_x, room_y});
    } else {
        zoom_percent = std::clamp(chosen.zoom_percent, least_zoom, most_zoom);
    }
    Board_bitmap& shown = shown_bitmap();
    // Resizing sends many calls, so the bitmap is made again only for a new scale. set_dpi leaves
    // it blank, which is why draw_board follows at once.
    if (shown.dpi() != board_dpi()) {
        shown.set_dpi(board_dpi());
        shown.draw_board();
        InvalidateRect(window, nullptr, TRUE);
    }
    // The new banner has no text. The next refresh_status, at the latest on the timer's next tick,
    // gives it back.
    banner.emplace(window, shown.device_size(), board_dpi());
    panel->place(shown.device_size().cx, 0, room_y);
}

// Shows the state at the time of the call, so code that changes the session, the game played or a
// choice shown in the menu has to call it again.
void Main_window::refresh_menu()
{
    HMENU menu = GetMenu(window);
    EnableMenuItem(menu, CLIENT_LEAVE_ITEM, MF_BYCOMMAND | (session || played.local() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, CLIENT_START_OPENED_ITEM, MF_BYCOMMAND | (session ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, CLIENT_NEW_GAME_ITEM, MF_BYCOMMAND | (played.can_start_again() ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, CLIENT_OUTLINE_ITEM, MF_BYCOMMAND | (chosen.outline_cells ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, CLIENT_ZOOM_WINDOW_ITEM, MF_BYCOMMAND | (chosen.zoom_to_window ? MF_CHECKED : MF_UNCHECKED));
}

void Main_window::save_choices()
{
    if (save)
        save(chosen);
}

// Makes client the game shown; owned is null when the window does not own it. There must be no
// session in place, because the assignment below would destroy it without ending its link.
void Main_window::start_session(std::unique_ptr<Client> owned, Client* client)
{
    auto next = std::make_unique<Session>();
    next->owned = std::move(owned);
    next->client = client;
    next->host = client->server_host;
    next->bitmap = std::make_unique<Board_bitmap>(client->board, board_dpi());
    next->bitmap->window = window;
    next->bitmap->set_look(idle_bitmap->look());
    // Drawn before the client learns of the bitmap, so the first paint of the session already has
    // a board to show.
    next->bitmap->draw_board();
    // The number rises first, so the link carries the same value that process_message compares
    // with.
    next->link = std::make_unique<Session_link>(window, ++session_number);
    client->board_window = next->bitmap.get();
    client->window = next->link.get();
    session = std::move(next);
    played.game_began();
    score->hide();
    lay_out();
    InvalidateRect(window, nullptr, FALSE);
    refresh_menu();
}

// Takes the game off the screen at once and leaves the slow end of its link to a thread. Without a
// session it does nothing.
void Main_window::retire_session()
{
    if (!session)
        return;
    // Requests the old link has already posted, or still posts, now carry an outdated number.
    ++session_number;
    banner->show_text("");
    if (!session->stopped) {
        // Set before the call, so a stop that fails is not tried again when the window is
        // destroyed. run_guarded keeps such a failure from cutting the retirement short.
        session->stopped = true;
        run_guarded(Place::process_message, [this] { session->client->stop_server_link(); });
    }
    // Its link may wait for an error box: ended apart.
    retiring.emplace_back([gone = std::shared_ptr<Session>(std::move(session))] {
        // The pointers may be cleared only after this returns, as the link can still use them
        // until then. The session is freed with the thread's function.
        gone->client->end_server_link();
        gone->client->board_window = nullptr;
        gone->client->window = nullptr;
    });
    // The session has been moved away by now, so this lays out and shows the idle board.
    lay_out();
    InvalidateRect(window, nullptr, TRUE);
    refresh_menu();
}

void Main_window::join_chosen(const Join_choice& choice)
{
    if (!asks_password(choice)) {
        // A new game has no number to join by, so 0 goes in its place.
        join_game(choice.server, choice_lines(choice), choice.open_new ? 0 : choice.game);
        return;
    }
    const auto secret = ask_password(window, instance);
    if (!secret)
        return;
    retiring.emplace_back([this, target = window, choice, secret = *secret] {
        // The proof needs a nonce from the server, which comes with its list of games. It is
        // fetched here on a thread of its own, so the window does not wait; join_proved goes on
        // when the message arrives.
        Fetched_games fetched = fetch_games(choice.server.host, choice.server.port);
        {
            const std::lock_guard guard(proving_lock);
            proved.push_back({choice, secret, std::move(fetched)});
        }
        PostMessageA(target, proved_message, 0, 0);
    });
}

// Joins with the fetches that have come in. If two end close together, the first message may take
// both and the second finds the list empty.
void Main_window::join_proved()
{
    std::vector<Proving> taken;
    {
        const std::lock_guard guard(proving_lock);
        // Swapped out under the lock, so the joins and error boxes below run without holding up a
        // fetch that wants to add its result.
        taken.swap(proved);
    }
    for (const Proving& each : taken) {
        if (!each.fetched.ok)
            error_box(each.fetched.problem);
        else
            join_game(each.choice.server, join_game_lines(each.choice.game, each.secret, each.fetched.list.nonce),
                      each.choice.game);
    }
}

void Main_window::join_game(const Server_address& server, const std::string& game_lines, std::int32_t game)
{
    // Remembered and saved before the attempt, so a server that could not be reached is offered
    // again next time.
    remember_server(chosen.recent_servers, server);
    save_choices();
    // The old game goes first, because start_session needs the place free.
    leave_game();
    try {
        auto client = std::make_unique<Client>(server.port);
        client->server_host = server.host;
        // A name given on the command line wins over the saved one.
        client->player_name = !command_line_name.empty() ? command_line_name : chosen.player_name;
        client->game_lines = game_lines;
        client->chosen_game = game;
        // Taken before the move, which empties client.
        Client* joined = client.get();
        start_session(std::move(client), joined);
        // The window keeps turning while the loop looks up and connects.
        Session* current = session.get();
        // Started after start_session has set the client's board_window and window. The number is
        // copied into the callback, so a failure that arrives once the game has been left does not
        // touch the session that follows.
        joined->start_server_link_in_background(
            [current, target = window, number = static_cast<WPARAM>(session_number)](std::exception_ptr failure) {
                {
                    const std::lock_guard guard(current->failure_lock);
                    current->failure = failure;
                }
                PostMessageA(target, join_failed_message, number, 0);
            });
    } catch (const Exception& failure) {
        // Retired before the box opens, so the failed game is no longer shown behind it. If the
        // client could not even be made there is no session, and the call returns at once.
        retire_session();
        error_box(box_text(failure));
    }
}

// Called only for the current session, so session is set here.
void Main_window::join_failed()
{
    std::exception_ptr failure;
    {
        const std::lock_guard guard(session->failure_lock);
        // Copied out before retire_session moves the session to its thread.
        failure = session->failure;
    }
    retire_session();
    if (failure)
        report(failure);
}

void Main_window::play_against_computer(const Local_game_setup& setup) { played.play(*this, setup, chosen); }

void Main_window::poll_hosted()
{
    played.poll(*this, !command_line_name.empty() ? command_line_name : chosen.player_name);
}

void Main_window::new_game() { played.new_game(*this, chosen); }

void Main_window::leave_game() { played.leave(*this); }

void Main_window::begin_session(std::unique_ptr<Client> client)
{
    // Read before the move, as the unique_ptr is empty afterwards.
    Client* joined = client.get();
    start_session(std::move(client), joined);
}

void Main_window::end_session() { retire_session(); }

bool Main_window::in_session() const { return session != nullptr; }

void Main_window::hide_score() { score->hide(); }

void Main_window::game_changed()
{
    refresh_menu();
    refresh_status();
}

void Main_window::choices_changed() { save_choices(); }

void Main_window::set_outline(bool on)
{
    chosen.outline_cells = on;
    save_choices();
    apply_look();
    refresh_menu();
}

// Hands the chosen look to both bitmaps. The idle board takes the outlines but is not revealed,
// since that depends on a session's facts.
void Main_window::apply_look()
{
    Cell_look look;
    look.outline_owners = chosen.outline_cells;
    look.reveal_all = session && board_revealed(session->client->status.facts());
    idle_bitmap->set_look({look.outline_owners, false});
    if (session)
        session->bitmap->set_look(look);
}

// Turning it on keeps the window's size and fits the board to it; turning it off returns to the
// chosen percentage and sizes the window around the board.
void Main_window::set_zoom_to_window(bool on)
{
    chosen.zoom_to_window = on;
    save_choices();
    if (!on) {
        // lay_out sets the same value, but size_window runs before it and needs the new zoom
        // already.
        zoom_percent = std::clamp(chosen.zoom_percent, least_zoom, most_zoom);
        size_window();
    }
    lay_out();
    refresh_menu();
}

// Steps from the zoom in use, not the saved one, so zooming out of a fitted board starts from what
// is on the screen. Zero steps go to least_zoom. Any of them ends the fit to the window.
void Main_window::zoom_by(int steps)
{
    chosen.zoom_percent = steps > 0 ? zoomed_in(zoom_percent) : steps < 0 ? zoomed_out(zoom_percent) : least_zoom;
    set_zoom_to_window(false);
}

// Asks played for one view of the game and spreads it over the parts of the window. It also runs
// without a session, with a null client and an empty host.
void Main_window::refresh_status()
{
    const Window_game::View view = played.refresh(session ? session->client : nullptr, session ? session->host : "");
    status->show_texts(view.status, view.own_side);
    panel->show_rows(view.sides);
    banner->show_text(view.banner);
    if (!session)
        return;
    // Compared first, because this runs on each tick of the timer and the look needs setting only
    // when the board becomes revealed or hidden again.
    if (view.reveal_all != session->bitmap->look().reveal_all)
        apply_look();
    if (view.score == Window_game::View::Score::show)
        score->show_score(view.summary, played.history());
    else if (view.score == Window_game::View::Score::hide)
        score->hide();
}

void Main_window::command(int id)
{
    switch (id) {
    case CLIENT_ABOUT_ITEM:
        run_about_box(window, instance);
        break;
    case CLIENT_HOW_TO_PLAY_ITEM:
        // The handle is kept for dispatch, which gives the box its keys, and for the next opening.
        how_to_play_box = open_how_to_play(window, instance, how_to_play_box);
        break;
    case CLIENT_EXIT_ITEM:
        // Ends the loop while the window still stands. The flag keeps a later WM_DESTROY from
        // stopping the server link.
        exiting = true;
        PostQuitMessage(0);
        break;
    case CLIENT_PLAY_ITEM:
        if (const auto setup = ask_play_setup(window, instance, chosen.last_setup, !chosen.played_computer))
            play_against_computer(*setup);
        break;
    case CLIENT_JOIN_ITEM:
        if (const auto choice = ask_join(window, instance, chosen.recent_servers))
            join_chosen(*choice);
        break;
    case CLIENT_START_OPENED_ITEM:
        // An opened game's number is 0 when there is none to start.
        if (session && session->client->opened_game() != 0)
            session->client->start_opened_game();
        break;
    case CLIENT_NEW_GAME_ITEM:
        new_game();
        break;
    case CLIENT_LEAVE_ITEM:
        leave_game();
        break;
    case CLIENT_OUTLINE_ITEM:
        set_outline(!chosen.outline_cells);
        break;
    case CLIENT_ZOOM_WINDOW_ITEM:
        set_zoom_to_window(!chosen.zoom_to_window);
        break;
    case CLIENT_ZOOM_IN_ITEM:
        zoom_by(1);
        break;
    case CLIENT_ZOOM_OUT_ITEM:
        zoom_by(-1);
        break;
    case CLIENT_ZOOM_ACTUAL_ITEM:
        zoom_by(0);
        break;
    default:
        break;
    }
}

LRESULT Main_window::process_message(UINT message, WPARAM first, LPARAM second)
{
    // Has a meaning only for the link's own messages, whose first parameter is a session number.
    const bool current = session && first == static_cast<WPARAM>(session_number);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC context = BeginPaint(window, &paint);
        this->paint(context, paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CHAR:
        if (session)
            session->client->send_key(static_cast<std::uint32_t>(first));
        return 0;
    // The commands carry board pixels, whatever the scale.
    case WM_MOUSEMOVE:
        if (session)
            session->client->pointer_moved(bitmap().to_board(GET_X_LPARAM(second)),
                                           bitmap().to_board(GET_Y_LPARAM(second)));
        return 0;
    case WM_LBUTTONDOWN:
        // The first argument names the press: 0 for left, 1 for left with Shift, 2 for right.
        if (session)
            session->client->send_mouse((first & MK_SHIFT) != 0 ? 1 : 0, bitmap().to_board(GET_X_LPARAM(second)),
                                        bitmap().to_board(GET_Y_LPARAM(second)));
        return 0;
    case WM_RBUTTONDOWN:
        if (session)
            session->client->send_mouse(2, bitmap().to_board(GET_X_LPARAM(second)),
                                        bitmap().to_board(GET_Y_LPARAM(second)));
        return 0;
    case dpi_changed_message: {
        monitor_dpi = HIWORD(first);
        const RECT& suggested = *reinterpret_cast<const RECT*>(second);
        // Takes the suggested place but not the suggested size. The move comes first, because
        // size_window measures the monitor the window is then on.
        SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        fit_to_monitor();
        size_window();
        // Called directly as well, since a size that comes out unchanged sends no WM_SIZE.
        lay_out();
        return 0;
    }
    case WM_COMMAND:
        // The low word is the item's number for a menu choice and an accelerator alike, so both
        // run the same command.
        command(LOWORD(first));
        return 0;
    case WM_TIMER:
        if (first == status_timer) {
            // Polled before the refresh, so that what the poll changes shows on the same tick.
            poll_hosted();
            refresh_status();
        }
        return 0;
    case WM_SIZE:
        lay_out();
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(second);
        if (item.hwndItem == status->handle())
            status->draw_swatch(item);
        return TRUE;
    }
    case WM_DESTROY:
        // Reached when the window is closed by its frame. The session stays for the destructor,
        // which ends the link; stopped keeps the stop from running twice.
        if (!exiting && session && !session->stopped) {
            session->stopped = true;
            session->client->stop_server_link();
        }
        PostQuitMessage(0);
        return 0;
    case connect_message:
        if (current)
            session->client->send_connect();
        return 0;
    case repaint_message:
        if (current)
            session->bitmap->draw_board();
        return 0;
    case proved_message:
        join_proved();
        return 0;
    case join_failed_message:
        if (current)
            join_failed();
        return 0;
    default:
        return DefWindowProcA(window, message, first, second);
    }
}

}  // namespace hexmarch
