#include "client/qt/about_box.h"

#include "client/qt/program_icon.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace hexmarch {

About_box::About_box() : QDialog(nullptr)
{
    setWindowTitle("About");
    setWindowIcon(program_icon());
    // 230 x 50 dialog units, at about 1.5 px across and 1.6 px down each.
    setFixedSize(345, 80);

    auto* icon = new QLabel(this);
    icon->setObjectName("2");
    icon->setPixmap(program_icon().pixmap(32, 32));
    icon->setGeometry(21, 14, 32, 32);

    auto* text = new QLabel("Hexmarch Client Version 1.0", this);
    text->setGeometry(73, 16, 200, 16);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(270, 10, 60, 24);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

About_box* About_box::open_one()
{
    auto* box = new About_box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void About_box::reject()
{
    // Escape: the box stays.
}

void About_box::closeEvent(QCloseEvent* event)
{
    // The title bar's close button: the box stays.
    event->ignore();
}

}  // namespace hexmarch
