#pragma once
// "How to play": what a game is and the controls table (client/controls.h),
// in a box without owner that is not modal, so the board behind it goes on
// playing. Close or Escape closes it. Window thread only.

#include <QDialog>

namespace hexmarch {

class How_to_play_box : public QDialog {
    Q_OBJECT

public:
    How_to_play_box();

    // Opens the box, or raises the one already open; it deletes itself when
    // closed.
    static How_to_play_box* open_one();
};

}  // namespace hexmarch
