"""Reads a push button over the accessibility bus, as a screen reader does.

usage: atspi_button.py APPLICATION BUTTON [ACTION]
Prints the button's states, one line, sorted; with ACTION, does that
accessible action first.
"""
import sys

import pyatspi


def find(accessible, name):
    if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and accessible.name == name:
        return accessible
    for child in accessible:
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main(application, name, action=None):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != application:
            continue
        button = find(app, name)
        if button is None:
            break
        if action is not None:
            actions = button.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            actions.doAction(names.index(action))
        states = button.getState().getStates()
        print(" ".join(sorted(pyatspi.stateToString(s) for s in states)))
        return 0
    print("no button %s in %s" % (name, application), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
