/*
 * Shows the result of a finished game: three lines of text above a chart with one coloured line
 * per side. Score_screen builds its labels and chart once, and show_score refills them on each
 * call, so one dialog serves repeated calls. It passes the samples and the sides to the chart,
 * which stores its own copies. The chart's paintEvent later turns those copies into points through
 * score_chart_lines and scales them to the widget's current size.
 */
#include "client/qt/score_screen.h"

#include "client/renderer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace hexmarch {

Score_chart::Score_chart(QWidget* parent) : QWidget(parent)
{
    setObjectName("chart");
    setMinimumSize(480, 240);
}

void Score_chart::show_history(const std::vector<Score_sample>& kept, const std::vector<std::int32_t>& shown)
{
    // Copied, since update() just queues a repaint: paintEvent runs later, when the caller's
    // vectors may have changed or gone.
    samples = kept;
    sides = shown;
    update();
}

void Score_chart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(40, 40, 40));
    // The margins leave room for the numbers at the left and the caption below. At the minimum
    // size of 480 by 240 the area is 424 by 200, with left 44 and bottom 211.
    const QRect area = rect().adjusted(44, 12, -12, -28);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(area);
    const Score_chart_lines chart = score_chart_lines(samples, sides);
    painter.drawText(QRect(0, area.top() - 6, 40, 14), Qt::AlignRight, QString::number(chart.most_cells));
    painter.drawText(QRect(0, area.bottom() - 8, 40, 14), Qt::AlignRight, "0");
    painter.drawText(QRect(area.left(), area.bottom() + 4, area.width(), 16), Qt::AlignCenter, score_chart_caption);
    for (const auto& [side, points] : chart.lines) {
        // The side is used as an index as it stands, so it must lie within side_colours.
        const Colour colour = side_colours[static_cast<std::size_t>(side)];
        painter.setPen(QPen(QColor(colour.red, colour.green, colour.blue), 2));
        QPolygonF line;
        // Widget y grows downwards, so up is subtracted from the bottom. In the 424 by 200 area a
        // point with across 0.5 and up 0.25 lands at x 256, y 161.
        for (const Chart_point& point : points)
            line << QPointF(area.left() + area.width() * point.across, area.bottom() - area.height() * point.up);
        painter.drawPolyline(line);
    }
}

Score_screen::Score_screen(QWidget* parent) : QDialog(parent)
{
    setObjectName("score");
    setWindowTitle("Game over");
    winner = new QLabel(this);
    winner->setObjectName("winner");
    QFont large = winner->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    winner->setFont(large);
    length = new QLabel(this);
    length->setObjectName("length");
    best = new QLabel(this);
    best->setObjectName("best");
    chart = new Score_chart(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it ends in the same reject() as Escape. That hides
    // the dialog and leaves it ready for the next show_score.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(winner);
    layout->addWidget(length);
    layout->addWidget(best);
    layout->addWidget(chart, 1);
    layout->addWidget(buttons);
}

void Score_screen::show_score(const Score_summary& summary, const Score_history& history)
{
    winner->setText(QString::fromStdString(summary.winner));
    length->setText(QString::fromStdString(summary.length));
    best->setText(QString::fromStdString(summary.best_moment));
    best->setVisible(!summary.best_moment.empty());
    chart->show_history(history.samples(), summary.sides);
    // show() returns at once instead of blocking as exec() would; raise() brings forward a dialog
    // that was already open but covered.
    show();
    raise();
}

}  // namespace hexmarch
