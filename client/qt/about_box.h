#pragma once
// The About box: the program's icon, its name and version, and OK. Only OK
// (or Enter, OK being the default) closes it; Escape and the title bar's
// close button do not. It has no owner and is not modal, so the board
// behind it goes on painting and taking the player's input.
//
// Object names as the controls' numbers: "1" the OK button, "2" the icon.

#include <QDialog>

namespace hexmarch {

class About_box : public QDialog {
    Q_OBJECT

public:
    About_box();

    // Opens a new box that deletes itself when OK closes it.
    static About_box* open_one();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace hexmarch
