#include "ui/GuiHandOver.h"

GuiHandOver::~GuiHandOver() {
    if (drain_.isRunning()) {
        drain_.quit();
        drain_.wait();
    }
}

void GuiHandOver::Close() {
    if (closed_.exchange(true)) return;
    // Calls queued before this point move with the object and are dropped on the drain
    // thread; their callers stop waiting. The GUI thread no longer has to run them.
    drain_.start();
    moveToThread(&drain_);
}
