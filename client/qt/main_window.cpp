/*
 * Keeps a board view that shows either an idle picture or the picture of the one running session,
 * and swaps between them as games begin and go. start_session and retire_session do the swapping,
 * and both raise session_number. Work queued from other threads carries the number it was made
 * under and is dropped when that number is out of date. A 200 ms timer polls the game served here
 * and copies the current status into the widgets. Sessions that end are handed to threads, which
 * the destructor joins.
 */
#include "client/qt/main_window.h"

#include "client/cell_info.h"
#include "client/client.h"
#include "client/computer_name.h"
#include "client/game_choice.h"
#include "client/local_game.h"
#include "client/side_list.h"
#include "client/zoom.h"
#include "client/qt/about_box.h"
#include "client/qt/board_view.h"
#include "client/qt/game_dialogs.h"
#include "client/qt/game_over_banner.h"
#include "client/qt/how_to_play_box.h"
#include "client/qt/program_icon.h"
#include "client/qt/score_screen.h"
#include "client/qt/side_panel.h"
#include "client/qt/status_line.h"
#include "client/qt/window_settings.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "common/outermost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

namespace hexmarch {

// Members are destroyed from last to first, so the link and the picture go before an owned client,
// whose board the picture was built on. The rest of the code reaches the client through the plain
// pointer, whether or not the session owns it.
struct Main_window::Session {
    std::unique_ptr<Client> owned;  // none when the window was given it
    Client* client = nullptr;
    std::unique_ptr<Board_picture> picture;
    std::unique_ptr<Client_window> link;
    bool stopped = false;  // stop_server_link has run
    std::string host;
};

// The server link's requests, queued into the window thread for the
// session that made them; a session gone by then has them dropped.
class Main_window::Session_link : public Client_window {
public:
    Session_link(Main_window& window, int number) : window(&window), number(number) {}

    void post_connect() override
    {
        QMetaObject::invokeMethod(
            window, [w = window, n = number] {
                // The number is compared when the queued call runs, not when it is posted. A
                // request made by session 3 and still waiting when retire_session raises the
                // number to 4 does nothing.
                if (w && w->session_number == n && w->game() != nullptr)
                    run_guarded(Place::process_message, [&] { w->game()->send_connect(); });
            },
            Qt::QueuedConnection);
    }
    void post_repaint() override
    {
        QMetaObject::invokeMethod(
            window, [w = window, n = number] {
                // A matching number means that session is set: start_session and retire_session
                // change both within one call on the window thread, so no queued call can run in
                // between.
                if (w && w->session_number == n)
                    run_guarded(Place::process_message, [&] { w->session->picture->draw_board(); });
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<Main_window> window;
    int number;
};


Main_window::Main_window(Start start)
    : chosen(load_window_choices()), command_line_name(start.name), idle_picture(idle_board)
{
    setWindowTitle("Hexmarch");
    setWindowIcon(program_icon());

    // The view starts with no client and the idle picture; start_session gives it both later.
    board_view = new Board_view(nullptr, idle_picture);
    panel = new Side_panel;
    auto* middle = new QWidget(this);
    auto* row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(board_view, 1);
    row->addWidget(panel, 0, Qt::AlignTop);
    setCentralWidget(middle);
    banner = new Game_over_banner(board_view);
    status = new Status_line(this);
    setStatusBar(status);
    score = new Score_screen(this);
    build_menus();
    board_view->setFocus();
    board_view->on_hover = [this](Point at) { show_cell_at(at); };
    board_view->on_resized = [this] { apply_zoom(); };

    // The update is queued to the view's own thread, whichever thread painted. The QPointer is
    // tested again inside, since the view may be gone by the time the call runs.
    idle_picture.on_painted = [view = QPointer<Board_view>(board_view)](QRect) {
        QMetaObject::invokeMethod(view, [view] { if (view) view->update(); }, Qt::QueuedConnection);
    };
    idle_picture.draw_board();
    // This must come after build_menus and the making of the score screen, because start_session
    // hides the score and enables menu entries. Passing no owner leaves the client with the
    // caller.
    if (start.client != nullptr)
        start_session(nullptr, start.client);
    // Until here the pictures have not been told the stored outline choice; this sets it on the
    // idle picture and on a session started just above.
    apply_look();

    refresh_status();
    // Often enough for the clock's seconds and a stop to show promptly.
    status_timer.setInterval(200);
    connect(&status_timer, &QTimer::timeout, this, [this] {
        run_guarded(Place::process_message, [this] {
            poll_hosted();
            refresh_status();
        });
    });
    status_timer.start();

    // The client area one pixel larger than the board picture each way
    // (not adjustSize, which would keep it within part of the screen).
    resize(sizeHint());
    // The zero timer fires only once the event loop runs, so the name dialog does not hold up the
    // constructor.
    if (start.client == nullptr)
        QTimer::singleShot(0, this, [this, may_ask = start.may_ask_name] { first_start(may_ask); });
}

Main_window::~Main_window()
{
    // With the timer stopped first, no refresh can reach a session that is being taken apart
    // below.
    status_timer.stop();
    if (session) {
        // The session ends on this thread here, not through retire_session. The link must have
        // ended before the two pointers are cleared, and they are cleared before reset frees the
        // picture and the link they point to, because a client the session does not own lives on.
        session->client->end_server_link();
        session->client->board_window = nullptr;
        session->client->window = nullptr;
        session.reset();
    }
    // A std::thread destroyed while still joinable would terminate the program. Threads fetching a
    // game list for a password are in here too, so closing can wait for such a fetch.
    for (std::thread& thread : retiring)
        thread.join();
    played.leave();
}

const Board_picture& Main_window::picture() const
{
    return session ? *session->picture : idle_picture;
}

Client* Main_window::game() const
{
    return session ? session->client : nullptr;
}

// Finds a menu entry by the object name build_menus gave it, and returns null for a name no entry
// has.
QAction* Main_window::action(const char* name) const
{
    return findChild<QAction*>(name);
}

void Main_window::build_menus()
{
    const auto named = [](QAction* action, const char* name) {
        action->setObjectName(name);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    QAction* exit = file->addAction("E&xit", this, [this] {
        // Set before the loop ends, so that a close event arriving afterwards does not run
        // stop_server_link.
        exiting = true;
        end_event_loop();
    });
    // The window-wide shortcut wins over the board's typed characters.
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exit->setShortcutContext(Qt::WindowShortcut);

    QMenu* game = menuBar()->addMenu("&Game");
    named(game->addAction("&Play against the computer...", this,
                          [this] {
                              Play_dialog dialog(chosen.last_setup, !chosen.played_computer, this);
                              if (dialog.exec() == QDialog::Accepted)
                                  play_against_computer(dialog.setup());
                          }),
          "play-computer");
    named(game->addAction("&Join a game...", this,
                          [this] {
                              Join_dialog dialog(chosen.recent_servers, this);
                              if (dialog.exec() == QDialog::Accepted)
                                  join_chosen(dialog.choice());
                          }),
          "join");
    named(game->addAction("S&tart the game I opened", this,
                          [this] {
                              // The entry is enabled during every session, so the check that this
                              // client has opened a game is made only here; with opened_game at 0
                              // nothing happens.
                              if (Client* client = this->game(); client != nullptr && client->opened_game() != 0)
                                  client->start_opened_game();
                          }),
          "start-opened");
    named(game->addAction("&New game", this, [this] { new_game(); }), "new-game");
    named(game->addAction("&Leave", this, [this] { leave_game(); }), "leave");
    game->addSeparator();
    named(game->addAction("&Settings...", this,
                          [this] {
                              Name_dialog dialog(Name_dialog::Purpose::settings, chosen, this);
                              if (dialog.exec() == QDialog::Accepted) {
                                  // Needs no save of its own: set_outline on the next line saves
                                  // all the choices, the name included.
                                  chosen.player_name = dialog.name();
                                  set_outline(dialog.outline());
                              }
                          }),
          "settings");

    QMenu* view = menuBar()->addMenu("&View");
    QAction* outline = named(view->addAction("&Outline cells by owner"), "outline");
    outline->setCheckable(true);
    outline->setChecked(chosen.outline_cells);
    // Connected only after setChecked has restored the stored state; the other way round,
    // restoring it would call set_outline and write the choices back. The zoom entry below keeps
    // the same order.
    connect(outline, &QAction::toggled, this, [this](bool on) { set_outline(on); });
    QMenu* zoom = view->addMenu("&Zoom");
    QAction* fit = named(zoom->addAction("Scale with the &window"), "zoom-window");
    fit->setCheckable(true);
    fit->setChecked(chosen.zoom_to_window);
    connect(fit, &QAction::toggled, this, [this](bool on) { set_zoom_to_window(on); });
    QAction* in = named(zoom->addAction("Zoom &in", this, [this] { zoom_by(1); }), "zoom-in");
    // Ctrl+= is taken as well, since on many keyboards plus is the shifted form of that key.
    in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* out = named(zoom->addAction("Zoom &out", this, [this] { zoom_by(-1); }), "zoom-out");
    out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QAction* actual = named(zoom->addAction("&Actual size", this, [this] { zoom_by(0); }), "zoom-actual");
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    for (QAction* each : {in, out, actual})
        each->setShortcutContext(Qt::WindowShortcut);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&How to play", this, [] { How_to_play_box::open_one(); });
    help->addAction("&About ...", this, [] { About_box::open_one(); });
    refresh_actions();
}

// Uses the entries without a null test, so the names here must match those in build_menus. Leave
// also stays enabled while a local game exists without a session. Whoever changes the session has
// to call this again.
void Main_window::refresh_actions()
{
    const bool in_game = session != nullptr;
    action("leave")->setEnabled(in_game || played.local() != nullptr);
    action("new-game")->setEnabled(played.can_start_again());
    action("start-opened")->setEnabled(in_game);
}

void Main_window::first_start(bool may_ask)
{
    // A name from the command line, a caller that forbids asking or a name chosen earlier each
    // suppress the dialog.
    if (!command_line_name.empty() || !may_ask || !chosen.player_name.empty())
        return;
    // The computer's name goes into a copy, as a suggestion only. If the dialog is cancelled, the
    // chosen name stays empty and a later start can ask again.
    Window_choices offered = chosen;
    offered.player_name = computer_name();
    Name_dialog dialog(Name_dialog::Purpose::first_start, offered, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    chosen.player_name = dialog.name();
    set_outline(dialog.outline());
    save_choices();
    if (dialog.play_now()) {
        Play_dialog play(chosen.last_setup, !chosen.played_computer, this);
        if (play.exec() == QDialog::Accepted)
            play_against_computer(play.setup());
    }
}

void Main_window::save_choices()
{
    save_window_choices(chosen);
}

// Expects that no session is running: assigning over an old one would destroy it without ending
// its server link. The client must not be null; owned is empty when somebody else keeps the
// client.
void Main_window::start_session(std::unique_ptr<Client> owned, Client* client)
{
    auto next = std::make_unique<Session>();
    next->owned = std::move(owned);
    next->client = client;
    next->host = client->server_host;
    next->picture = std::make_unique<Board_picture>(client->board);
    // Raised before the link and the paint callback are made, because both carry the new number
    // for their checks.
    const int number = ++session_number;
    next->link = std::make_unique<Session_link>(*this, number);
    next->picture->on_painted = [this, view = QPointer<Board_view>(board_view), number](QRect rect) {
        QMetaObject::invokeMethod(
            view, [this, view, rect, number] {
                // At least_zoom, the actual size, picture pixels and view pixels coincide and the
                // painted rectangle is enough. At a larger zoom the rectangle would cover the
                // wrong part of the view, so all of it is redrawn.
                if (view && session_number == number)
                    view->update(board_view->zoom() == least_zoom ? rect : view->rect());
            },
            Qt::QueuedConnection);
    };
    // The idle picture's look carries the outline choice with nothing revealed, which is how a new
    // game starts.
    next->picture->set_look(idle_picture.look());
    next->picture->draw_board();
    // Both pointers stay valid when next is moved into session below, as only the owning pointer
    // moves and not the objects.
    client->board_window = next->picture.get();
    client->window = next->link.get();
    session = std::move(next);
    played.game_began();
    score->hide();
    board_view->set_picture(*session->picture);
    board_view->set_client(client);
    board_view->update();
    refresh_actions();
}

// Takes the session off the window at once and leaves the slow part to a thread. Without a session
// it does nothing, so it can be called after a failure at any stage.
void Main_window::retire_session()
{
    if (!session)
        return;
    // From here on, calls the old session has queued no longer match and are dropped.
    ++session_number;
    // The view has to let go of the client and the picture before the thread below gets them,
    // since that thread may free them at any time.
    board_view->set_client(nullptr);
    board_view->set_picture(idle_picture);
    board_view->update();
    banner->show_text("");
    status->show_cell("");
    // closeEvent may have stopped the link already. The flag is set before the call, so a stop
    // that fails is not tried a second time.
    if (!session->stopped) {
        session->stopped = true;
        run_guarded(Place::process_message, [this] { session->client->stop_server_link(); });
    }
    // Its link may wait for an error box that this thread shows: ended apart.
    retiring.emplace_back([gone = std::shared_ptr<Session>(std::move(session))] {
        // The lambda holds the session, so its picture, link and owned client stay alive until the
        // link has ended. Only then are the client's pointers to them cleared.
        gone->client->end_server_link();
        gone->client->board_window = nullptr;
        gone->client->window = nullptr;
    });
    refresh_actions();
}

void Main_window::join_chosen(const Join_choice& choice)
{
    // Without a password the join happens at once; when a new game is to be opened, 0 is passed in
    // place of a game number.
    if (!asks_password(choice)) {
        join_game(choice.server, choice_lines(choice), choice.open_new ? 0 : choice.game);
        return;
    }
    bool given = false;
    const QString password = QInputDialog::getText(this, "Password", "The password of this game:", QLineEdit::Password,
                                                   QString(), &given);
    // Only cancelling stops here; an empty password that was confirmed goes on.
    if (!given)
        return;
    // The proof needs a fresh nonce of the server's: fetched on a thread of
    // its own, the join then made here.
    retiring.emplace_back([w = QPointer<Main_window>(this), choice, secret = password.toStdString()] {
        const Fetched_games fetched = fetch_games(choice.server.host, choice.server.port);
        // Posted to the application object, which does not depend on this window, and the window
        // is then tested on the GUI thread. A game in progress goes on during the fetch and is
        // left only when join_game runs, so a failed fetch costs the player nothing.
        QMetaObject::invokeMethod(
            qApp, [w, choice, secret, fetched] {
                if (!w)
                    return;
                if (!fetched.ok)
                    error_box(fetched.problem);
                else
                    w->join_game(choice.server, join_game_lines(choice.game, secret, fetched.list.nonce), choice.game);
            },
            Qt::QueuedConnection);
    });
}

void Main_window::join_game(const Server_address& server, const std::string& game_lines, std::int32_t game)
{
    // Remembered before the attempt, so a server that cannot be reached is listed too.
    remember_server(chosen.recent_servers, server);
    save_choices();
    // Clears the way for start_session, which needs the old session gone.
    leave_game();
    try {
        auto client = std::make_unique<Client>(server.port);
        client->server_host = server.host;
        client->player_name = !command_line_name.empty() ? command_line_name : chosen.player_name;
        client->game_lines = game_lines;
        client->chosen_game = game;
        Client* joined = client.get();
        // The session is in place before connecting begins, so the callback below captures its
        // number and a failure can be matched to it.
        start_session(std::move(client), joined);
        // The window keeps turning while the loop looks up and connects.
        joined->start_server_link_in_background(
            [w = QPointer<Main_window>(this), n = session_number.load()](std::exception_ptr failure) {
                QMetaObject::invokeMethod(
                    w, [w, n, failure] {
                        // A failure that arrives after the player has left or joined another game
                        // is dropped without a message.
                        if (w && w->session_number == n)
                            w->join_failed(failure);
                    },
                    Qt::QueuedConnection);
            });
    } catch (const Exception& failure) {
        // Does nothing if the exception came before start_session had stored the session.
        retire_session();
        error_box(box_text(failure));
    }
}

// Rethrows the stored exception to get its type back and choose the text for the box. The pointer
// must hold an exception, as rethrowing an empty one is undefined.
void Main_window::join_failed(const std::exception_ptr& failure)
{
    retire_session();
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& reported) {
        error_box(box_text(reported));
    } catch (const std::exception& other) {
        error_box(other.what());
    }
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
    Client* joined = client.get();
    start_session(std::move(client), joined);
}

void Main_window::end_session() { retire_session(); }

bool Main_window::in_session() const { return session != nullptr; }

void Main_window::hide_score() { score->hide(); }

void Main_window::game_changed()
{
    refresh_actions();
    refresh_status();
}

void Main_window::choices_changed() { save_choices(); }

void Main_window::set_outline(bool on)
{
    chosen.outline_cells = on;
    // setChecked emits toggled, which calls this method again with the same value. That inner call
    // finds the entry already right and goes no deeper. A call from the menu entry itself skips
    // this step.
    if (QAction* outline = action("outline"); outline != nullptr && outline->isChecked() != on)
        outline->setChecked(on);
    save_choices();
    apply_look();
}

void Main_window::apply_look()
{
    Cell_look look;
    look.outline_owners = chosen.outline_cells;
    look.reveal_all = session && board_revealed(session->client->status.facts());
    // The idle picture is never revealed, whatever the session shows; start_session relies on this
    // when it copies the look.
    idle_picture.set_look({look.outline_owners, false});
    if (session)
        session->picture->set_look(look);
}

void Main_window::set_zoom_to_window(bool on)
{
    chosen.zoom_to_window = on;
    if (QAction* fit = action("zoom-window"); fit != nullptr && fit->isChecked() != on)
        fit->setChecked(on);
    save_choices();
    apply_zoom();
}

// Only the sign of steps counts. Stepping starts from the zoom on screen, so after scaling with
// the window it continues from the size the player sees, not from the stored percentage.
void Main_window::zoom_by(int steps)
{
    const int now = board_view->zoom();
    chosen.zoom_percent = steps > 0 ? zoomed_in(now) : steps < 0 ? zoomed_out(now) : least_zoom;
    // Leaves scaling with the window, and also saves and applies the percentage set above.
    set_zoom_to_window(false);
}

void Main_window::apply_zoom()
{
    // Runs again on each resize of the view. The stored percentage is clamped at use, so a value
    // outside the range in the saved choices cannot reach the view.
    const int zoom = chosen.zoom_to_window
                         ? fitting_zoom({Board_picture::width, Board_picture::height},
                                        {board_view->width(), board_view->height()})
                         : std::clamp(chosen.zoom_percent, least_zoom, most_zoom);
    board_view->set_zoom(zoom);
    banner->place(zoom);
}

void Main_window::show_cell_at(Point at)
{
    if (!session) {
        status->show_cell("");
        return;
    }
    Board& board = session->client->board;
    const Status_facts facts = session->client->status.facts();
    std::string text;
    if (facts.board_seen) {
        // The cell pointer is used only while the lock is held; the finished text is a copy and is
        // shown after it is released. A point outside the cells gives null, and the empty text
        // clears the line.
        const std::lock_guard guard(board.cells_lock);
        if (const Cell* cell = board.cell_at_pixel(at.x, at.y))
            text = cell_info(*cell, facts, board_revealed(facts));
    }
    status->show_cell(text);
}

void Main_window::refresh_status()
{
    const Window_game::View view = played.refresh(session ? session->client : nullptr, session ? session->host : "");
    status->show_texts(view.status, view.own_side);
    panel->show_rows(view.sides);
    banner->show_text(view.banner);
    if (!session)
        return;
    // Compared first, so the look is set only when the reveal changes and not at every tick of the
    // timer.
    if (view.reveal_all != session->picture->look().reveal_all)
        apply_look();
    // A value other than show or hide leaves the score screen as it is.
    if (view.score == Window_game::View::Score::show)
        score->show_score(view.summary, played.history());
    else if (view.score == Window_game::View::Score::hide)
        score->hide();
}

void Main_window::closeEvent(QCloseEvent* event)
{
    // After Exit the link is not stopped here. Otherwise the flag keeps retire_session or a second
    // close event from stopping it again; the session itself stays until the destructor ends it.
    if (!exiting && session && !session->stopped) {
        session->stopped = true;
        run_guarded(Place::process_message, [this] { session->client->stop_server_link(); });
    }
    event->accept();
    end_event_loop();
}

void Main_window::end_event_loop()
{
    // Not quit(): that closes every window first, which an open About box
    // refuses, and would close this one (sending "disconnect") after Exit.
    QCoreApplication::exit(0);
}

}  // namespace hexmarch
