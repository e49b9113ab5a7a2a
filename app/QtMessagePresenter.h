#pragma once

// Shows the foundation's message boxes as Qt message boxes: directly on the
// user-interface thread, and from any other thread through that thread, the
// caller waiting until the box is closed. Needs the application object.
void installQtMessagePresenter();
// Back to the foundation's own reporting, before the application object goes.
void removeQtMessagePresenter();
