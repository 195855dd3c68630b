#pragma once

// When the X server goes away (a session that ends), two threads end the process at
// once: the render thread through Xlib's I/O error handler and the main thread through
// the xcb connection's error path, both with exit(). Exit handlers and static
// destructors then run twice concurrently and the app crashes instead of ending. Under
// the xcb platform this makes the first of them end the process alone, with its status
// and without the exit handlers, which would only tear down what the other thread
// still uses; the other waits for the end. Elsewhere it does nothing.
//
// Call after the application object exists and again once the first frame is shown:
// the exit handler must come after those that the graphics libraries add when they load.

namespace quolva {

void endOnceWhenDisplayIsLost();

} // namespace quolva
