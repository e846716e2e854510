#include "client/qt/how_to_play_box.h"

#include "client/controls.h"
#include "client/how_to_play.h"
#include "client/qt/program_icon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hexmarch {
namespace {

QString escaped(std::string_view text)
{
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

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

How_to_play_box* How_to_play_box::open_one()
{
    How_to_play_box* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<How_to_play_box*>(widget); open != nullptr && open->isVisible())
            box = open;
    if (box == nullptr) {
        box = new How_to_play_box;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace hexmarch
