/*
 * Builds the Game menu's dialogs as forms whose widgets hold the state: the constructors fill them
 * from the last choices and the getters read them back. The join dialog also keeps a list of
 * games, which refresh asks for on a detached thread. The answer is posted back to the window
 * thread, where show_list replaces the rows and the stored entries together, so that choice can
 * pass a row number along with the entries it counts in.
 */
#include "client/qt/game_dialogs.h"

#include "protocol/game_list.h"
#include "protocol/player_name.h"
#include "protocol/words.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hexmarch {
namespace {

QSpinBox* number_box(const char* name, int low, int high, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range comes before the value, because QSpinBox clamps a value to the range in force:
    // under its default of 0 to 99 a port of 5000 would become 99. A remembered value outside the
    // range ends at the nearer bound.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// The returned box belongs to the dialog. Its buttons only end the dialog as accepted or rejected;
// the caller then reads the fields through the getters.
QDialogButtonBox* ok_cancel(QDialog* dialog, const char* ok_text)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ok_text);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

Play_dialog::Play_dialog(const Local_game_setup& last, bool first_game, QWidget* parent) : QDialog(parent)
{
    setObjectName("play-computer");
    setWindowTitle("Play against the computer");
    auto* form = new QFormLayout;
    opponents = number_box("opponents", 1, most_opponents, last.opponents, this);
    form->addRow("Computer opponents:", opponents);
    level = new QComboBox(this);
    level->setObjectName("level");
    for (const Computer_level& each : computer_levels)
        level->addItem(QString("%1: %2").arg(each.name, each.description));
    // The rows were added in the order of computer_levels, so a row number is the level itself,
    // and setup reads it back the same way. Row 0 is the one suggested for a first game.
    level->setCurrentIndex(first_game ? 0 : last.level);
    form->addRow("Their level:", level);
    if (first_game)
        form->addRow("", new QLabel("Your first game: Beginner is the easiest to learn against.", this));
    // One index ties a check box to its entry in game_switches and to its value in the setup. The
    // setup method walks the same index, so a switch added to the table needs no change here.
    for (std::size_t i = 0; i < game_switches.size(); ++i) {
        switches[i] = new QCheckBox(game_switches[i].label, this);
        switches[i]->setObjectName(game_switches[i].console_word);
        switches[i]->setChecked(last.switches[i]);
        form->addRow("", switches[i]);
    }
    bases = number_box("bases", fewest_bases, most_bases, last.bases, this);
    form->addRow("Bases per player:", bases);
    speed = number_box("speed", 1, fastest_game, last.speed, this);
    speed->setSuffix(" x");
    form->addRow("Game speed:", speed);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok_cancel(this, "Play"));
}

// Reads the widgets as they stand at the call. The spin boxes keep the numbers within the ranges
// given in the constructor, so no further check is made.
Local_game_setup Play_dialog::setup() const
{
    Local_game_setup chosen;
    chosen.opponents = opponents->value();
    chosen.level = level->currentIndex();
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        chosen.switches[i] = switches[i]->isChecked();
    chosen.bases = bases->value();
    chosen.speed = speed->value();
    return chosen;
}

Join_dialog::Join_dialog(const std::vector<Server_address>& recent, QWidget* parent)
    : QDialog(parent), offered(recent)
{
    setObjectName("join");
    setWindowTitle("Join a game");
    host = new QComboBox(this);
    host->setObjectName("host");
    host->setEditable(true);
    // Otherwise Enter in the edit field would add the typed text as a new row, and the row numbers
    // would no longer match the indexes in offered.
    host->setInsertPolicy(QComboBox::NoInsert);
    for (const Server_address& server : recent)
        host->addItem(QString::fromStdString(server_text(server)));
    if (recent.empty())
        host->setEditText("localhost");
    // With remembered servers the combo box shows the first one by itself, so the port starts from
    // that same entry. The port box is made before the connection below, whose handler writes to
    // it.
    port = number_box("port", 1, 65535, recent.empty() ? protocol::game_port : recent.front().port, this);
    // A remembered server brings its port.
    connect(host, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when no row is current; the port then stays as it is.
        if (index >= 0 && static_cast<std::size_t>(index) < offered.size())
            port->setValue(offered[static_cast<std::size_t>(index)].port);
    });
    auto* form = new QFormLayout;
    form->addRow("Host:", host);
    form->addRow("Port:", port);
    games = new QTreeWidget(this);
    games->setObjectName("games");
    games->setRootIsDecorated(false);
    QStringList headers;
    for (const char* column : game_columns)
        headers << column;
    games->setHeaderLabels(headers);
    auto* refresh_button = new QPushButton("&Refresh", this);
    refresh_button->setObjectName("refresh");
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
    note = new QLabel(this);
    note->setObjectName("list-note");
    open_new = new QCheckBox("Open a new game, named:", this);
    open_new->setObjectName("open-new");
    new_name = new QLineEdit(this);
    new_name->setObjectName("new-name");
    new_name->setMaxLength(static_cast<int>(protocol::longest_name));
    auto* opening = new QHBoxLayout;
    opening->addWidget(open_new);
    opening->addWidget(new_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* list_row = new QHBoxLayout;
    list_row->addWidget(note, 1);
    list_row->addWidget(refresh_button);
    layout->addLayout(list_row);
    layout->addWidget(games);
    layout->addLayout(opening);
    layout->addWidget(ok_cancel(this, "Join"));
    // Comes last, because it reads the host and port fields and writes to the note, which must all
    // exist by now.
    refresh();
}

void Join_dialog::refresh()
{
    // Read here, on the window thread. The worker gets its own copy of the address and touches no
    // widget.
    const Server_address from = server();
    note->setText(QString::fromStdString(asking_note(from)));
    // Left to end by itself, within the list's limit: a dialog closed
    // meanwhile never waits for it, and what it finds is dropped.
    std::thread([dialog = QPointer<Join_dialog>(this), from] {
        const Fetched_games fetched = fetch_games(from.host, from.port);
        // Posted to the application object rather than the dialog, which may be gone by now. The
        // pointer is tested inside the queued call, on the thread where dialogs are deleted, so
        // the dialog cannot vanish between the test and show_list.
        QMetaObject::invokeMethod(
            qApp, [dialog, from, fetched] {
                if (dialog)
                    dialog->show_list(from, fetched);
            },
            Qt::QueuedConnection);
    }).detach();
}

void Join_dialog::show_list(const Server_address& from, const Fetched_games& fetched)
{
    const Server_address now = server();
    // The fields may have been edited since the request went out: an answer for port 5000 is
    // dropped once the port box reads 5001. The same test sorts out several requests under way at
    // once, whose answers can come in any order.
    if (now.host != from.host || now.port != from.port)
        return;
    games->clear();
    // Emptied together with the rows and before the check for failure, so after a failed fetch
    // choice has neither a row nor entries left from an earlier list.
    listed.clear();
    note->setText(QString::fromStdString(list_note(from, fetched)));
    if (!fetched.ok)
        return;
    listed = fetched.list.games;
    for (const protocol::Game_entry& entry : listed) {
        const Game_row texts = game_row(entry);
        auto* row = new QTreeWidgetItem(games);
        for (std::size_t column = 0; column < texts.size(); ++column)
            row->setText(static_cast<int>(column), QString::fromStdString(texts[column]));
    }
    // The first game is preselected, so choice passes row 0 until the player picks another.
    if (!listed.empty())
        games->setCurrentItem(games->topLevelItem(0));
}

Join_choice Join_dialog::choice() const
{
    // A row of -1 tells join_choice that no listed game is selected, as with an empty list.
    const int row = games->currentItem() != nullptr ? games->indexOfTopLevelItem(games->currentItem()) : -1;
    return join_choice(server(), listed, row, open_new->isChecked(), new_name->text().toStdString());
}

Server_address Join_dialog::server() const
{
    // The text is passed rather than the row number, since the host can be typed over and then
    // match no remembered server.
    return chosen_server(offered, host->currentText().toStdString(), port->value());
}

Name_dialog::Name_dialog(Purpose purpose, const Window_choices& choices, QWidget* parent) : QDialog(parent)
{
    setObjectName(purpose == Purpose::first_start ? "welcome" : "settings");
    setWindowTitle(purpose == Purpose::first_start ? "Welcome to Hexmarch" : "Settings");
    auto* layout = new QVBoxLayout(this);
    if (purpose == Purpose::first_start)
        layout->addWidget(new QLabel("Choose the name the other players see. You can change it later "
                                     "under Game > Settings.",
                                     this));
    name_field = new QLineEdit(QString::fromStdString(choices.player_name), this);
    name_field->setObjectName("name");
    name_field->setMaxLength(static_cast<int>(protocol::longest_name));
    note = new QLabel(this);
    note->setObjectName("name-note");
    auto* form = new QFormLayout;
    form->addRow("Your name:", name_field);
    form->addRow("", note);
    layout->addLayout(form);
    outline_box = new QCheckBox("Outline cells by owner (easier to see who holds what)", this);
    outline_box->setObjectName("outline");
    outline_box->setChecked(choices.outline_cells);
    layout->addWidget(outline_box);
    // Made only on the first start. In Settings play_box stays null, which play_now reports as
    // false.
    if (purpose == Purpose::first_start) {
        play_box = new QCheckBox("Start a game against the computer now", this);
        play_box->setObjectName("play-now");
        play_box->setChecked(true);
        layout->addWidget(play_box);
    }
    buttons = ok_cancel(this, "OK");
    layout->addWidget(buttons);
    connect(name_field, &QLineEdit::textChanged, this, [this] { check_name(); });
    // The field got its text before the signal was connected, so the first check is made by hand;
    // a stored name that is empty or unusable disables OK from the start.
    check_name();
}

void Name_dialog::check_name()
{
    const bool usable = protocol::usable_name(name_field->text().toStdString());
    note->setText(usable ? "" : "1 to 15 letters, digits, '-' and '_', with a letter");
    // Enter does not accept the dialog either while OK is disabled, so an accepted dialog holds a
    // usable name.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(usable);
}

std::string Name_dialog::name() const
{
    return name_field->text().toStdString();
}

bool Name_dialog::outline() const
{
    return outline_box->isChecked();
}

bool Name_dialog::play_now() const
{
    return play_box != nullptr && play_box->isChecked();
}

}  // namespace hexmarch
