/*
 * Builds a scrolling help window with the illustrated guide pages above a table of the controls.
 * Each picture is a board staged for its page, painted off screen by the game's own cell renderer
 * and cropped to the scene. Callers go through open_one, which brings a box already open to the
 * front instead of making a second.
 */
#include "client/qt/how_to_play_box.h"

#include "client/controls.h"
#include "client/how_to_play.h"
#include "client/how_to_play_words.h"
#include "client/qt/board_picture.h"
#include "client/qt/program_icon.h"
#include "client/qt/qt_surface.h"
#include "client/renderer.h"
#include "game/board.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hexmarch {
namespace {

QString escaped(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero. Escaping keeps a '<' in
    // the texts from being read as a tag by the rich-text labels.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

QString page()
{
    QString html = "<p>" + escaped(how_to_play_opening) + "</p>" +
                   "<table cellspacing='0' cellpadding='4' border='1'>"
        "<tr><th align='left'>input</th><th align='left'>effect</th></tr>";
    for (const Control& control : controls)
        html += "<tr><td>" + escaped(control.input) + "</td><td>" + escaped(control.effect) + "</td></tr>";
    html += "</table><p>" + escaped(how_to_play_closing) + "</p>";
    return html;
}

// The page's scene as the board draws it, twice the size.
QPixmap scene_picture(const Guide_page& guide)
{
    Board board;
    const Scene_area area = stage_scene(board, guide);
    QImage image(Board_picture::width, Board_picture::height, QImage::Format_RGB32);
    image.fill(QPalette().color(QPalette::Window));
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&image);
        for (const Cell& cell : board.cells) {
            // Cells the scene leaves unexplored keep the window colour of the fill.
            if (!cell.explored)
                continue;
            Qt_surface surface(painter);
            draw_cell(surface, cell, false, 0);
        }
    }
    const QImage scene = image.copy(area.top_left.x, area.top_left.y, area.size.x, area.size.y);
    // The fast transformation repeats pixels instead of blending them: a scene of 100 by 80
    // becomes 200 by 160, each pixel a 2 by 2 block, so the thin lines stay sharp.
    return QPixmap::fromImage(scene.scaled(scene.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation));
}

}  // namespace

How_to_play_box::How_to_play_box() : QDialog(nullptr)
{
    setObjectName("how-to-play");
    setWindowTitle("How to play");
    setWindowIcon(program_icon());

    auto* text = new QLabel(page(), this);
    text->setObjectName("text");
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setMinimumWidth(560);

    // The illustrated pages, each picture drawn by the board's renderer.
    auto* pages = new QWidget;
    auto* grid = new QGridLayout(pages);
    int row = 0;
    for (const Guide_page& guide : guide_pages()) {
        auto* picture = new QLabel(pages);
        picture->setObjectName(QString("picture-%1").arg(row));
        picture->setPixmap(scene_picture(guide));
        // Both texts go in through one arg call, so a "%2" inside a title stays as it is instead
        // of being replaced by the page's text.
        auto* words = new QLabel(QString("<b>%1</b><br>%2").arg(escaped(guide.title), escaped(guide.text)), pages);
        words->setWordWrap(true);
        words->setTextFormat(Qt::RichText);
        grid->addWidget(picture, row, 0, Qt::AlignTop | Qt::AlignHCenter);
        grid->addWidget(words, row, 1, Qt::AlignTop);
        ++row;
    }
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->addWidget(pages);
    column->addWidget(text);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(holder);
    // Lets the holder follow the width of the scroll area, so the wrapped texts flow again when
    // the box is resized.
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(720, 520);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

How_to_play_box* How_to_play_box::open_one()
{
    How_to_play_box* box = nullptr;
    // A closed box can stay in this list until its deferred deletion runs; the visibility test
    // keeps it from being picked.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<How_to_play_box*>(widget); open != nullptr && open->isVisible())
            box = open;
    if (box == nullptr) {
        box = new How_to_play_box;
        // The box has no parent to delete it, so it deletes itself on closing. The returned
        // pointer is good only until then.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace hexmarch
