// The display's end, seen before the toolkit sees it: GTK 3 ends the
// program with _exit() when its display goes, which would skip the stop of
// a held direction. GTK+ 2 exits, which lets go, and needs no watch.
#ifndef OSPRINE_DISPLAY_WATCH_H
#define OSPRINE_DISPLAY_WATCH_H

// Watches the default display's connection from now on; when it ends, the
// program reports it as the toolkit does and exits, letting go.
void display_watch_start();

#endif
