#pragma once

namespace platform {

// Lets a program built for the window system print on the console of the command line that
// started it. Windows: such a program has no console of its own, so it attaches to its
// parent's (where there is one) and sends its output there in UTF-8. Linux: the output
// already goes where the caller sent it; nothing to do.
void UseParentConsole();

}  // namespace platform
