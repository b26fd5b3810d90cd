#include "ui/kit/GuiHandOver.h"

#include <utility>

GuiHandOver::~GuiHandOver() {
    if (drain_.isRunning()) {
        drain_.quit();
        drain_.wait();
    }
}

void GuiHandOver::CloseAlong(GuiHandOver* other) {
    if (closed_) {
        other->Close();
        return;
    }
    along_.append(other);
}

void GuiHandOver::Close() {
    if (closed_.exchange(true)) return;
    for (const QPointer<GuiHandOver>& other : std::exchange(along_, {})) {
        if (other) other->Close();
    }
    // Calls queued before this point move with the object and are dropped on the drain
    // thread; their callers stop waiting. The GUI thread no longer has to run them.
    drain_.start();
    moveToThread(&drain_);
}
