#pragma once

// A production line holds a few descriptors back from its start for the files
// the end of its run writes (the report, the settings, a line of the trace
// log): where Qt's threads have taken every other descriptor the limit allows,
// on a display or offscreen, these are given back just before those files are
// written, so a run that did its job writes its OK.

// Taken before Qt starts; a second call changes nothing.
void holdEndOfRunDescriptors();
// Gives them back to the system; safe to call again, and where none are held.
void releaseEndOfRunDescriptors();
