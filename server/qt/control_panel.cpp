#include "server/qt/control_panel.h"

#include "server/game_options.h"
#include "server/server.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <type_traits>

namespace hexmarch {
namespace {

// Dialog units at an 8-point font, in pixels.
constexpr double unit_across = 1.5;
constexpr double unit_down = 1.6;

QRect from_units(int x, int y, int width, int height)
{
    return QRect(static_cast<int>(std::lround(x * unit_across)), static_cast<int>(std::lround(y * unit_down)),
                 static_cast<int>(std::lround(width * unit_across)), static_cast<int>(std::lround(height * unit_down)));
}

// Texts keep their place but are never cut where the font is wider.
void place(QWidget* widget, int x, int y, int width, int height)
{
    QRect area = from_units(x, y, width, height);
    area.setWidth(std::max(area.width(), widget->sizeHint().width()));
    widget->setGeometry(area);
}

template <class Widget>
Widget* make(QWidget* dialog, const QString& text, int id, int x, int y, int width, int height)
{
    auto* widget = new Widget(text, dialog);
    if (id != 0)
        widget->setObjectName(QString::number(id));
    place(widget, x, y, width, height);
    // Static texts start at their top left, as the dialog's do.
    if constexpr (std::is_same_v<Widget, QLabel>)
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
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
    setWindowTitle("Hexmarch Server Control Panel");
    // The dialog units above are those of an 8-point font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setFixedSize(from_units(0, 0, 186, 177).size());

    // In the order of the dialog, which is also the tab order.
    auto* exit_button = make<QPushButton>(this, "Exit", 1, 129, 156, 50, 14);
    exit_button->setDefault(true);
    make<QLabel>(this, "Number of players", 0, 14, 18, 64, 12);
    player_count = make<QLabel>(this, "0", 1000, 83, 18, 24, 10);
    auto* start = make<QPushButton>(this, "Start", 1001, 7, 156, 50, 14);
    auto* stop = make<QPushButton>(this, "Stop", 1002, 68, 156, 50, 14);
    make<QLabel>(this, "Game status", 0, 13, 29, 44, 12);
    make<QLabel>(this, "Stopped", 1003, 83, 29, 44, 13);
    // Frames lie under the controls they surround, so clicks reach those.
    make<QGroupBox>(this, "Game Status", 0, 7, 7, 172, 38)->lower();
    auto* explore_box = make<QCheckBox>(this, "Explore", 1004, 18, 71, 51, 8);
    make<QGroupBox>(this, "Game Options", 0, 7, 57, 172, 91)->lower();

    // The edit field and its up-down arrows are one spin box; the field takes
    // no typing, as the arrows alone set the number.
    auto* bases = new QSpinBox(this);
    bases->setObjectName("1008");
    bases->setGeometry(from_units(15, 129, 23, 12));
    if (auto* field = bases->findChild<QLineEdit*>()) {
        field->setObjectName("1007");
        field->setReadOnly(true);
    }
    make<QLabel>(this, "Number of bases", 0, 44, 132, 59, 9);
    auto* attrition_box = make<QCheckBox>(this, "Attrition", 1010, 18, 84, 51, 8);
    auto* disrupt_box = make<QCheckBox>(this, "Disrupt", 1011, 97, 71, 51, 8);
    auto* hide_box = make<QCheckBox>(this, "Hide Enemy Vectors", 1012, 97, 84, 82, 8);
    auto* group_box = make<QCheckBox>(this, "Group Bases", 1013, 18, 97, 51, 8);

    const QWidget* order[] = {exit_button, start, stop, explore_box, bases, attrition_box, disrupt_box, hide_box, group_box};
    for (std::size_t index = 1; index < std::size(order); ++index)
        setTabOrder(const_cast<QWidget*>(order[index - 1]), const_cast<QWidget*>(order[index]));

    connect(exit_button, &QPushButton::clicked, this, [this] { command(1); });
    connect(start, &QPushButton::clicked, this, [this] { command(1001); });
    connect(stop, &QPushButton::clicked, this, [this] { command(1002); });
}

void Control_panel::open_panel()
{
    Control::bind_all({&attrition, &up_down, &disrupt, &explore, &game_status, &group_bases, &hide_enemy_vectors,
                       &start_button, &stop_button},
                      this);
    attrition.set_check(true);
    up_down.set_range(min_bases, max_bases);
    up_down.set_position(Game_options{}.bases);
    explore.set_check(true);
    group_bases.set_check(true);
    hide_enemy_vectors.set_check(true);
    disrupt.set_check(false);
    stop_button.enable(false);
    server.open(*this);
}

void Control_panel::show_player_count(int count)
{
    QLabel* label = player_count;
    QMetaObject::invokeMethod(
        label, [label, count] { label->setText(QString::number(count)); }, Qt::QueuedConnection);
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

void Control_panel::show_running(bool running)
{
    game_status.set_text(running ? "Running" : "Stopped");
    start_button.enable(!running);
    stop_button.enable(running);
}

void Control_panel::start()
{
    show_running(true);
    const Game_options options{
        .explore = explore.is_checked(),
        .hide_enemy_vectors = hide_enemy_vectors.is_checked(),
        .attrition = attrition.is_checked(),
        .disrupt = disrupt.is_checked(),
        .group_bases = group_bases.is_checked(),
        .bases = up_down.position(),
    };
    // A start that failed has shown why; the game stays stopped.
    if (!server.start_game(options))
        show_running(false);
}

void Control_panel::stop()
{
    show_running(false);
    server.stop_game();
}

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
