#pragma once

// Shows the foundation's message boxes as Qt message boxes: directly on the
// user-interface thread, and from any other thread through that thread, the
// caller waiting until the box is closed. Needs the application object.
void installQtMessagePresenter();
// Back to the foundation's own reporting, before the application object goes.
void removeQtMessagePresenter();

// A command line may still turn the run into one that nobody watches: until it
// is decided, boxes are kept and their callers go on at once.
void holdQtMessages();
// The decision: an interactive run shows the kept boxes and every later one; a
// command-line run writes them, and every later one from any thread, to the
// trace log and standard error, so that it never waits on a box.
void releaseQtMessages(bool commandLine);
