// What assistive technology learns beyond what the toolkits tell it: GTK 3's
// buttons get back GTK+ 2's accessible press and release (and JOIN its
// image), a held button says that it is armed, and GTK+ 2's window says
// that it became active.
#ifndef OSPRINE_ACCESS_H
#define OSPRINE_ACCESS_H

#include <gtk/gtk.h>

// Before the window is built. Under GTK 3, buttons get back the accessible
// "press" and "release" actions that GTK+ 2's have, so that assistive
// technology can hold a direction, and the image inside them.
void access_prepare();

// What a button's accessible says, as untranslated texts that live as long
// as the program (null: nothing): its description, and what its "press",
// "release" and "click" actions do.
struct AccessibleText {
    const char *description, *press, *release, *click;
};

// Gives button's accessible these words, once its tooltip is set: GTK+ 2
// makes the accessible at once, and its bridge would read a tooltip set
// later as the description of a button without one, and leak it. Under
// GTK 3 nothing is made until assistive technology (or anyone) first asks
// for the accessible, which takes them then.
void access_describe(GtkWidget *button, const AccessibleText *text);

// The button looks pressed while anything holds it, an accessible action
// too, and tells assistive technology when it starts and stops looking so.
void access_report_pressed(GtkWidget *button);
// Assistive technology learns that the window is active before it learns
// where its focus is, as under GTK 3, so that screen readers say its title.
void access_report_activated(GtkWidget *window);

#endif
