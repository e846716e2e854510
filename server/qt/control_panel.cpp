#include "server/qt/control_panel.h"

#include "bot/levels.h"
#include "common/error_box.h"
#include "protocol/player_name.h"
#include "server/computer_players.h"
#include "server/game_options.h"
#include "server/server.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace hexmarch {
namespace {

constexpr const char* title = "Hexmarch Server Control Panel";
// The dialog's size in dialog units.
constexpr int dialog_across = 186;
constexpr int dialog_down = 177;

// A control's place in dialog units.
struct Units {
    int x, y, width, height;
};

// Check boxes stand in rows this far apart; one may grow into the gap.
constexpr int check_box_rows = 13;
// Room left between a text and the frame line or control beside it.
constexpr int text_margin = 2;

// What a control needs to show its text whole.
QSize needed_size(const QWidget* widget)
{
    // A spin box's hint leaves room for numbers far wider than 1 to 9, and a
    // frame without a layout has no hint but its title's minimum.
    if (qobject_cast<const QSpinBox*>(widget) != nullptr || qobject_cast<const QGroupBox*>(widget) != nullptr)
        return widget->minimumSizeHint();
    return widget->sizeHint();
}

// Pixels per dialog unit, as the dialog's font defines them: a quarter of the
// mean width of the Latin letters across, an eighth of the font's height down.
// Where this system's fonts are wider than those the dialog was drawn for,
// the units grow until every text fits its place and the title its bar.
class Dialog_units {
public:
    explicit Dialog_units(const QFont& font)
    {
        const QFontMetricsF metrics(font);
        across = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52 / 4;
        down = metrics.height() / 8;
    }

    void fit(QSize needed, Units place)
    {
        across = std::max(across, needed.width() / static_cast<double>(place.width));
        down = std::max(down, needed.height() / static_cast<double>(place.height));
    }

    void fit(const QWidget* widget, Units place)
    {
        const bool check_box = qobject_cast<const QCheckBox*>(widget) != nullptr;
        if (check_box)
            place.height = check_box_rows;
        fit(needed_size(widget) + QSize(text_margin, 0), place);
    }

    QRect pixels(Units place) const
    {
        const auto x = [this](int units) { return static_cast<int>(std::ceil(units * across)); };
        const auto y = [this](int units) { return static_cast<int>(std::ceil(units * down)); };
        return QRect(QPoint(x(place.x), y(place.y)), QPoint(x(place.x + place.width) - 1, y(place.y + place.height) - 1));
    }

    // A check box taller than its place grows about the place's middle.
    QRect pixels(const QWidget* widget, Units place) const
    {
        QRect area = pixels(place);
        const int needed = needed_size(widget).height();
        if (qobject_cast<const QCheckBox*>(widget) != nullptr && area.height() < needed)
            area.adjust(0, -(needed - area.height()) / 2, 0, needed - area.height() - (needed - area.height()) / 2);
        return area;
    }

private:
    double across = 0;
    double down = 0;
};

// The title bar shows the window's icon and its buttons beside the title;
// six lines' height leaves room for them under the common decorations.
QSize title_needs()
{
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return QSize(metrics.horizontalAdvance(title) + 6 * metrics.height(), 1);
}

struct Dialog_command {
    int id;
    void (Control_panel::*carry_out)();
};

}  // namespace

Control_panel::Control_panel(Server& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      server(owner)
{
    setWindowTitle(title);
    // The dialog was laid out for an 8-point font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    std::vector<std::pair<QWidget*, Units>> placed;
    const auto add = [&](QWidget* widget, int id, Units place) {
        if (id != 0)
            widget->setObjectName(QString::number(id));
        placed.emplace_back(widget, place);
        return widget;
    };
    const auto label = [&](const char* text, int id, Units place) {
        auto* widget = new QLabel(text, this);
        // Static texts start at their top left, as the dialog's do.
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return static_cast<QLabel*>(add(widget, id, place));
    };
    const auto button = [&](const char* text, int id, Units place) {
        return static_cast<QPushButton*>(add(new QPushButton(text, this), id, place));
    };
    const auto check_box = [&](const char* text, int id, Units place) {
        return static_cast<QCheckBox*>(add(new QCheckBox(text, this), id, place));
    };
    // Frames lie under the controls they surround, so clicks reach those.
    const auto frame = [&](const char* text, Units place) { add(new QGroupBox(text, this), 0, place)->lower(); };

    // In the order of the dialog, which is also the tab order.
    auto* exit_button = button("Exit", 1, {129, 156, 50, 14});
    exit_button->setDefault(true);
    label("Number of players", 0, {14, 18, 64, 12});
    player_count = label("0", 1000, {83, 18, 24, 10});
    auto* start = button("Start", 1001, {7, 156, 50, 14});
    auto* stop = button("Stop", 1002, {68, 156, 50, 14});
    label("Game status", 0, {13, 29, 44, 12});
    const Units status_place{83, 29, 44, 13};
    auto* status = label("Stopped", 1003, status_place);
    frame("Game Status", {7, 7, 172, 38});
    // In the gap between the two frames, so that nothing else moves.
    const Units winner_place{14, 46, 158, 10};
    auto* winner = label("", 1014, winner_place);
    auto* explore_box = check_box("Explore", 1004, {18, 71, 51, 8});
    frame("Game Options", {7, 57, 172, 91});

    // The edit field and its up-down arrows are one spin box; the field takes
    // no typing, as the arrows alone set the number.
    auto* bases = new QSpinBox(this);
    bases->setRange(min_bases, max_bases);
    add(bases, 1008, {15, 129, 23, 12});
    if (auto* field = bases->findChild<QLineEdit*>()) {
        field->setObjectName("1007");
        field->setReadOnly(true);
    }
    label("Number of bases", 0, {44, 132, 59, 9});
    auto* attrition_box = check_box("Attrition", 1010, {18, 84, 51, 8});
    auto* disrupt_box = check_box("Disrupt", 1011, {97, 71, 51, 8});
    auto* hide_box = check_box("Hide Enemy Vectors", 1012, {97, 84, 82, 8});
    auto* group_box = check_box("Group Bases", 1013, {18, 97, 51, 8});

    // Ours, in room the dialog's controls leave free; placed with the units
    // that the dialog's own controls set, so that they move none of those.
    const std::size_t dialogs_own = placed.size();
    time_limit = new QSpinBox(this);
    time_limit->setRange(0, most_time_limit_minutes);
    time_limit->setValue(Game_options{}.time_limit_minutes);
    time_limit->setToolTip("At this much game time the side holding the most cells wins; 0 for no limit");
    add(time_limit, 0, {15, 110, 30, 12})->setObjectName("time-limit");
    label("Time limit, minutes (0: none)", 0, {50, 113, 110, 9});
    bot_level = new QComboBox(this);
    for (const std::string_view name : level_names)
        bot_level->addItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    bot_level->setCurrentIndex(beginner_level - lowest_level);
    bot_level->setToolTip("The level of the computer player that Add bot starts");
    add(bot_level, 0, {130, 15, 45, 13})->setObjectName("bot-level");
    add_bot_button = button("Add bot", 0, {130, 29, 45, 14});
    add_bot_button->setObjectName("add-bot");
    add_bot_button->setToolTip("Start a computer player of that level on this server");
    add_bot_button->setEnabled(false);

    Dialog_units units(font());
    for (std::size_t k = 0; k < dialogs_own; ++k)
        units.fit(placed[k].first, placed[k].second);
    // The status shows any of its words.
    for (const char* text : {"Running", "Paused", "Stopped"}) {
        status->setText(text);
        units.fit(status, status_place);
    }
    // The longest that the winner's line can be (at the time limit it is no
    // longer, and must not move the dialog's controls).
    winner->setText(QString::fromStdString(winner_text(1, std::string(protocol::longest_name, 'W'))));
    units.fit(winner, winner_place);
    winner->clear();
    const Units whole{0, 0, dialog_across, dialog_down};
    units.fit(title_needs(), whole);
    for (const auto& [widget, place] : placed)
        widget->setGeometry(units.pixels(widget, place));
    setFixedSize(units.pixels(whole).size());

    const QWidget* order[] = {exit_button, start,         stop,      explore_box, bases,         attrition_box,
                              disrupt_box, hide_box,      group_box, time_limit,  bot_level,     add_bot_button};
    for (std::size_t index = 1; index < std::size(order); ++index)
        setTabOrder(const_cast<QWidget*>(order[index - 1]), const_cast<QWidget*>(order[index]));

    connect(exit_button, &QPushButton::clicked, this, [this] { command(1); });
    connect(start, &QPushButton::clicked, this, [this] { command(1001); });
    connect(stop, &QPushButton::clicked, this, [this] { command(1002); });
    connect(add_bot_button, &QPushButton::clicked, this, [this] { add_bot(); });
}

void Control_panel::set_time_limit(int minutes) { time_limit->setValue(minutes); }

void Control_panel::use_computer_players(Computer_players* computer_players)
{
    bots = computer_players;
    add_bot_button->setEnabled(bots != nullptr);
}

void Control_panel::add_bot()
{
    if (bots == nullptr)
        return;
    std::string name;
    std::string problem;
    if (!bots->add(bot_level->currentIndex() + lowest_level, name, problem))
        error_box("Could not start a computer player: " + problem);
}

bool Control_panel::open_panel()
{
    Control::bind_all(controls.all(), this);
    controls.set_defaults();
    return server.open(*this);
}

void Control_panel::show_player_count(int count)
{
    QMetaObject::invokeMethod(
        this,
        [this, count] {
            player_count->setText(QString::number(count));
            // Over the windows of players who have just joined, so that
            // Start is in sight; not during a game.
            if (!server.running())
                raise();
        },
        Qt::QueuedConnection);
}

void Control_panel::show_side_out(int) {}

void Control_panel::show_winner(int side, const std::string& name, bool at_time_limit)
{
    QMetaObject::invokeMethod(
        this,
        [this, side, name, at_time_limit] {
            controls.show_winner(server, side, name, at_time_limit);
            findChild<QLabel*>("1014")->setToolTip(
                at_time_limit ? "The time limit ended the game: the side holding the most cells won" : "");
        },
        Qt::QueuedConnection);
}

void Control_panel::command(int id)
{
    static constexpr Dialog_command commands[] = {
        {1, &Control_panel::exit_with_button},
        {1001, &Control_panel::start},
        {1002, &Control_panel::stop},
    };
    for (const Dialog_command& row : commands)
        if (row.id == id)
            (this->*row.carry_out)();
}

void Control_panel::start() { controls.start(server, time_limit->value()); }

void Control_panel::stop() { controls.stop(server); }

void Control_panel::exit_with_button() { exit_with(1); }

void Control_panel::exit_with(int result)
{
    if (!exited) {
        exited = true;
        server.exit_game();
    }
    done(result);
}

void Control_panel::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog; here it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // P or the Pause key pauses and resumes, so that no control moves.
    const bool pause_key = event->key() == Qt::Key_Pause || event->key() == Qt::Key_P;
    if (pause_key && event->modifiers() == Qt::NoModifier) {
        controls.toggle_pause(server);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Control_panel::closeEvent(QCloseEvent* event)
{
    exit_with(0);
    event->accept();
}

// Nothing rejects this dialog: Exit is the only way out.
void Control_panel::reject() {}

}  // namespace hexmarch
