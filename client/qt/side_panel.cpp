/*
 * Fills a two-column grid with a heading and, for each side, a colour swatch beside a name line
 * and a figures line. show_rows compares the new rows with those it last showed and, if they
 * differ, throws all the labels away and builds new ones. Pointers to the labels therefore do not
 * outlast a change of rows.
 */
#include "client/qt/side_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace hexmarch {
namespace {

QLabel* label(const QString& text, const QString& name, bool bold, QWidget* parent)
{
    auto* part = new QLabel(text, parent);
    part->setObjectName(name);
    if (bold) {
        QFont font = part->font();
        font.setBold(true);
        part->setFont(font);
    }
    return part;
}

}  // namespace

Side_panel::Side_panel(QWidget* parent) : QWidget(parent)
{
    setObjectName("side-panel");
    grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setColumnStretch(1, 1);
    setFixedWidth(250);
}

void Side_panel::show_rows(const std::vector<Side_row>& rows)
{
    // The drawn flag makes the first call go through even when its rows equal the still empty
    // shown.
    if (drawn && same_side_rows(rows, shown))
        return;
    drawn = true;
    shown = rows;
    // takeAt hands over the layout item but not its widget, so both are deleted here; otherwise
    // the old labels would stay on the panel as its children.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.empty())
        return;
    int at = 0;
    grid->addWidget(label("Players", "", true, this), at, 0, 1, 2);
    for (const Side_row& row : rows) {
        // The heading has row 0 and each side takes two rows, its swatch spanning both: the first
        // side uses rows 1 and 2, the second 3 and 4.
        ++at;
        const QString prefix = QString("side-%1-").arg(row.side);
        QPixmap swatch(14, 14);
        swatch.fill(Qt::black);
        {
            QPainter painter(&swatch);
            painter.fillRect(1, 1, 12, 12, QColor(row.colour.red, row.colour.green, row.colour.blue));
        }
        auto* colour = new QLabel(this);
        colour->setPixmap(swatch);
        colour->setToolTip(QString::fromStdString(row.colour_name));
        grid->addWidget(colour, at, 0, 2, 1, Qt::AlignTop);
        grid->addWidget(label(QString::fromStdString(side_row_heading(row)), prefix + "name", row.own, this), at, 1);
        auto* line = label(QString::fromStdString(side_row_figures(row)), prefix + "figures", false, this);
        line->setWordWrap(true);
        grid->addWidget(line, ++at, 1);
    }
    grid->setRowStretch(at + 1, 1);
}

}  // namespace hexmarch
