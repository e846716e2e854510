#include "client/qt/side_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace hexmarch {
namespace {

bool same_rows(const std::vector<Side_row>& a, const std::vector<Side_row>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].side != b[i].side || a[i].name != b[i].name || a[i].own != b[i].own || a[i].cells != b[i].cells ||
            a[i].troops != b[i].troops || a[i].bases != b[i].bases || a[i].state != b[i].state)
            return false;
    return true;
}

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
    if (drawn && same_rows(rows, shown))
        return;
    drawn = true;
    shown = rows;
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.empty())
        return;
    int at = 0;
    grid->addWidget(label("Players", "", true, this), at, 0, 1, 2);
    for (const Side_row& row : rows) {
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
        QString name = QString::fromStdString(row.colour_name);
        if (!row.name.empty())
            name += ": " + QString::fromStdString(row.name);
        if (row.own)
            name += " (you)";
        grid->addWidget(label(name, prefix + "name", row.own, this), at, 1);
        QStringList figures;
        if (row.figures_shown) {
            const auto counted = [](const std::string& number, const char* one, const char* many) {
                return QString::fromStdString(number) + " " + (number == "1" ? one : many);
            };
            figures << counted(row.cells, "cell", "cells") << counted(row.troops, "troop", "troops")
                    << counted(row.bases, "base", "bases");
        } else {
            figures << "figures hidden by the fog";
        }
        if (!row.state.empty())
            figures << QString::fromStdString(row.state);
        auto* line = label(figures.join(", "), prefix + "figures", false, this);
        line->setWordWrap(true);
        grid->addWidget(line, ++at, 1);
    }
    grid->setRowStretch(at + 1, 1);
}

}  // namespace hexmarch
