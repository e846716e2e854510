#pragma once
// What the server link asks of the client's window, without any GUI type:
// both calls come from the server-link thread and only queue work into the
// window thread; neither waits for it.

namespace hexmarch {

class Client_window {
public:
    virtual ~Client_window() = default;
    // The listening port is known: the window thread should send "connect"
    // (Client::send_connect).
    virtual void post_connect() = 0;
    // A whole new board has been read: the window thread should draw every
    // cell again.
    virtual void post_repaint() = 0;
};

}  // namespace hexmarch
