/*
 * Keeps a row of labels in a status bar and shows just those that have something to say. The
 * constructor creates them hidden; show_texts then sets the game's parts together, while show_cell
 * sets the one at the right by itself, so either can be called without disturbing the other.
 */
#include "client/qt/status_line.h"

#include "client/renderer.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace hexmarch {
namespace {

void set_part(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
    label->setVisible(!text.empty());
}

QPixmap swatch(const Colour& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 12, 12, QColor(colour.red, colour.green, colour.blue));
    return pixmap;
}

}  // namespace

Status_line::Status_line(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // The order of these calls is the order of the labels from left to right.
    colour = add_part("colour");
    side = add_part("side");
    server = add_part("server");
    players = add_part("players");
    state = add_part("state");
    cells = add_part("cells");
    troops = add_part("troops");
    said = add_part("said");
    // The state is what a glance looks for.
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);
    cell = new QLabel(this);
    cell->setObjectName("cell");
    cell->setContentsMargins(4, 0, 8, 0);
    cell->hide();
    // A permanent widget sits at the right end and is not covered by the status bar's temporary
    // messages, unlike those added with addWidget.
    addPermanentWidget(cell);
}

void Status_line::show_cell(const std::string& text)
{
    set_part(cell, text);
}

QLabel* Status_line::add_part(const char* name)
{
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setContentsMargins(4, 0, 8, 0);
    label->hide();
    addWidget(label);
    return label;
}

void Status_line::show_texts(const Status_texts& texts, std::int32_t own_side)
{
    // Any side outside the colour table, such as -1, counts as having no colour: the swatch is
    // hidden and the table is not indexed.
    const bool has_colour = own_side >= 0 && own_side < static_cast<std::int32_t>(side_colours.size());
    // The texts may change often but the side seldom does, so the pixmap is painted anew just when
    // the side differs from the last one.
    if (own_side != colour_side) {
        colour_side = own_side;
        if (has_colour)
            colour->setPixmap(swatch(side_colours[own_side]));
    }
    colour->setVisible(has_colour);
    set_part(side, texts.side);
    set_part(server, texts.server);
    set_part(players, texts.players);
    players->setToolTip(QString::fromStdString(texts.names));
    set_part(state, texts.state);
    set_part(cells, texts.cells);
    set_part(troops, texts.troops);
    set_part(said, texts.said);
}

}  // namespace hexmarch
