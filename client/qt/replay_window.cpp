/*
 * Plays a recorded game in a window, with a Replay_player holding the board and the game time. A
 * 50 ms timer advances the player by the real time that has passed. Pausing, changing speed and
 * seeking act on the player and then call refresh, which reads its state back into the button,
 * slider, status line and side panel. The slider works both ways: refresh moves it with its
 * signals blocked, so only the viewer's own changes lead to a seek.
 */
#include "client/qt/replay_window.h"

#include "client/side_list.h"
#include "client/qt/board_view.h"
#include "client/qt/program_icon.h"
#include "client/qt/score_screen.h"
#include "client/qt/side_panel.h"
#include "client/qt/status_line.h"
#include "common/outermost.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace hexmarch {

namespace {

// The slider moves in tenths of a second of game time.
constexpr int slider_step_ms = 100;

}  // namespace

Replay_window::Replay_window(std::string file_bytes, const std::string& file_name)
    : replay(std::make_unique<Replay_player>(std::move(file_bytes))), title(file_name)
{
    setWindowTitle(QString::fromStdString("Hexmarch replay: " + file_name));
    setWindowIcon(program_icon());
    board_picture = std::make_unique<Board_picture>(replay->board());

    board_view = new Board_view(nullptr, *board_picture);
    panel = new Side_panel;
    pause_button = new QPushButton("Pause");
    pause_button->setObjectName("pause");
    speed_box = new QComboBox;
    speed_box->setObjectName("speed");
    // Each item carries its speed as data, and the change handler reads that back instead of the
    // label.
    for (const int speed : replay_speeds)
        speed_box->addItem("x" + QString::number(speed), speed);
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName("position");
    // The division drops the remainder: a game of 12345 ms gives a range of 0 to 123, and seek_to
    // makes up for the missing 45 ms.
    slider->setRange(0, static_cast<int>(replay->length_ms() / slider_step_ms));
    auto* score_button = new QPushButton("Score");
    score_button->setObjectName("score-button");

    auto* middle = new QWidget(this);
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(board_view, 1);
    row->addWidget(panel, 0, Qt::AlignTop);
    column->addLayout(row, 1);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(6, 4, 6, 4);
    controls->addWidget(pause_button);
    controls->addWidget(speed_box);
    controls->addWidget(slider, 1);
    controls->addWidget(score_button);
    column->addLayout(controls);
    setCentralWidget(middle);
    status = new Status_line(this);
    setStatusBar(status);
    score = new Score_screen(this);

    // Queued to the view's thread, and the view is tested again when the call runs. The painted
    // rectangle is ignored and the whole view updated.
    board_picture->on_painted = [view = QPointer<Board_view>(board_view)](QRect) {
        QMetaObject::invokeMethod(view, [view] { if (view) view->update(); }, Qt::QueuedConnection);
    };
    replay->board_window = board_picture.get();
    replay->on_whole_board = [this] { board_picture->draw_board(); };
    board_picture->draw_board();

    connect(pause_button, &QPushButton::clicked, this, [this] {
        replay->pause_or_play();
        board_picture->draw_board();
        refresh();
    });
    connect(speed_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        replay->set_speed(speed_box->itemData(index).toInt());
        refresh();
    });
    // The player's own moves are made with the signals blocked; any other
    // change (a drag, a click, a key) is the viewer's, and the board follows.
    connect(slider, &QSlider::valueChanged, this, [this](int value) { seek_to(value); });
    connect(score_button, &QPushButton::clicked, this, [this] { show_score(); });
    // The keys act wherever the focus is: Space pauses, Home and End go to
    // the start and the end, + and - change the speed.
    const auto key = [this](const QKeySequence& keys, auto work) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, work);
    };
    // The keys work through the widgets, so a key press takes the same path as a click or a drag
    // and the widgets stay in step with the player.
    key(QKeySequence(Qt::Key_Space), [this] { pause_button->click(); });
    key(QKeySequence(Qt::Key_Home), [this] { slider->setValue(slider->minimum()); });
    key(QKeySequence(Qt::Key_End), [this] { slider->setValue(slider->maximum()); });
    // Stops at the last speed, as the minus key does at the first; an unchanged index emits no
    // signal.
    key(QKeySequence(Qt::Key_Plus), [this] { speed_box->setCurrentIndex(std::min(speed_box->currentIndex() + 1, speed_box->count() - 1)); });
    key(QKeySequence(Qt::Key_Minus), [this] { speed_box->setCurrentIndex(std::max(speed_box->currentIndex() - 1, 0)); });

    // Started just before the timer, so the first step measures from here.
    since_step.start();
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [this] { run_guarded(Place::process_message, [this] { step(); }); });
    timer.start();
    refresh();
    resize(sizeHint());
}

Replay_window::~Replay_window() = default;

void Replay_window::step()
{
    // Restarted even while the slider is held, so the time of a drag is thrown away. After holding
    // it for three seconds, the next step advances by about 50 ms and not by 3000.
    const auto real = std::chrono::milliseconds(since_step.restart());
    if (!slider->isSliderDown())
        replay->advance(real);
    refresh();
    // The end of a won game opens the score screen once, as a live game does.
    if (replay->at_end() && replay->facts().winner >= 0 && !score_shown) {
        // Never cleared, so going back and reaching the end again does not reopen the screen; the
        // Score button still does.
        score_shown = true;
        show_score();
    }
}

// Turns slider steps into game time. With a length of 12345 ms, step 50 seeks to 5000 ms, while
// the last step, 123, seeks to 12345 and not 12300.
void Replay_window::seek_to(int slider_value)
{
    // The slider's last step is the very end, whatever lies within its tenth.
    replay->seek(slider_value >= slider->maximum() ? replay->length_ms()
                                                   : static_cast<std::uint32_t>(slider_value) * slider_step_ms);
    board_picture->draw_board();
    refresh();
}

void Replay_window::refresh()
{
    pause_button->setText(replay->pause_or_play_text());
    // While the viewer holds the slider it is left alone, or it would be pulled out of their hand.
    if (!slider->isSliderDown()) {
        // Without the blocker the move would call seek_to and round the game back to a tenth.
        // Going from 5080 to 5130 ms moves the slider from 50 to 51, and the seek would return to
        // 5100.
        const QSignalBlocker quiet(slider);
        slider->setValue(static_cast<int>(replay->position_ms() / slider_step_ms));
    }
    const Status_facts facts = replay->facts();
    Status_texts texts;
    texts.side = "Replay";
    texts.server = title;
    texts.state = replay->state_text();
    // A live game passes its own side here; a replay has none and passes -1.
    status->show_texts(texts, -1);
    panel->show_rows(side_rows(facts, side_figures(replay->board()), false));
}

void Replay_window::show_score()
{
    // The whole game's, whatever moment is shown.
    const Status_facts facts = replay->final_facts();
    score->show_score(score_summary(replay->history(), facts), replay->history());
}

}  // namespace hexmarch
