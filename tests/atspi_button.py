"""Reads a push button over the accessibility bus, as a screen reader does.

usage: atspi_button.py APPLICATION BUTTON [ACTION]
Prints the button's states, one line, sorted; with ACTION, does that
accessible action first.
usage: atspi_button.py --role
Prints what a screen reader calls a push button: the role's name as the
accessibility libraries of this Python translate it.

It uses the AT-SPI library's own binding, which every Orca runs on: Orca 48
(Debian 13) no longer brings the older pyatspi wrapper.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def role_name():
    # Orca 48 names a role with AT-SPI's own table; Orca 43 (Debian 12), on
    # an AT-SPI library without one, with ATK's.
    if hasattr(Atspi, "role_get_localized_name"):
        return Atspi.role_get_localized_name(Atspi.Role.PUSH_BUTTON)
    gi.require_version("Atk", "1.0")
    from gi.repository import Atk

    return Atk.role_get_localized_name(Atk.Role.PUSH_BUTTON)


def children(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child


def find(accessible, name):
    if accessible.get_role() == Atspi.Role.PUSH_BUTTON and accessible.get_name() == name:
        return accessible
    for child in children(accessible):
        found = find(child, name)
        if found is not None:
            return found
    return None


def main(application, name, action=None):
    for app in children(Atspi.get_desktop(0)):
        if app.get_name() != application:
            continue
        button = find(app, name)
        if button is None:
            break
        if action is not None:
            actions = button.get_action_iface()
            names = [actions.get_action_name(i) for i in range(actions.get_n_actions())]
            actions.do_action(names.index(action))
        states = button.get_state_set().get_states()
        print(" ".join(sorted(s.value_nick.replace("-", " ") for s in states)))
        return 0
    print("no button %s in %s" % (name, application), file=sys.stderr)
    return 1


if __name__ == "__main__":
    if sys.argv[1:] == ["--role"]:
        print(role_name())
        sys.exit(0)
    sys.exit(main(*sys.argv[1:]))
