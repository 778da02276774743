# What a screen reader finds in the game window over AT-SPI: buttons, status, scores, the board, and what is announced.
# Usage: drelk_atspi_e2e.py PROGRAM (under xvfb-run and dbus-run-session).
import re
import sys

from atspi_harness import Announcements, Drelk, fail, wait_for

SETTINGS = ("[Options]\nShowSplash=0\nSound On=0\nPlayerName 1=Anna\nPlayerName 2=Bob\n"
            "Autolevel 1=0\nAutolevel 2=1\n")

BUTTONS = [
    ("Sound", "Toggle sound effects"),
    ("Players", "Set player names and auto-play mode"),
    ("New game", "Abandon this game, start a new one"),
    ("Rules", "Explain the rules"),
    ("About", "Display the About window"),
    ("Reset scores", "Reset scores to 0"),
]


def place(description, who):
    found = re.search(who + r" is on lane (\d), row (\d)", description)
    if not found:
        fail("the board does not say where %s stands: %r" % (who, description))
    return int(found.group(1)), int(found.group(2))


def main():
    drelk = Drelk(sys.argv[1], SETTINGS)
    try:
        run(drelk)
    finally:
        drelk.close()
    print("drelk AT-SPI: ok")


def run(drelk):
    pyatspi = drelk.pyatspi
    if drelk.window.getRoleName() != "frame":
        fail("the window is a %s, not a frame" % drelk.window.getRoleName())
    buttons = [(c.name, c.description) for c in drelk.controls()
               if c.getRoleName() == "push button"]
    if sorted(buttons) != sorted(BUTTONS):
        fail("the buttons are %r" % buttons)

    scores = drelk.child("label")
    if scores.name != "Anna: 0; Bob (computer, level 1): 0":
        fail("the score panel reads %r" % scores.name)
    text = scores.queryText()
    if text.getText(0, -1) != scores.name:
        fail("the score panel's text interface reads %r" % text.getText(0, -1))

    board = drelk.board()
    if not board.getState().contains(pyatspi.STATE_FOCUSABLE):
        fail("the board cannot take the focus")

    heard = Announcements(pyatspi)
    # Whoever starts, the computer moves first or the human waits: in the end Anna is to move.
    wait_for("Anna to move", lambda: drelk.status() == "Anna to move", 60, heard.pump)
    before = board.description
    if "Offered:" not in before or "(key 2)" not in before:
        fail("the board does not say which squares are offered: %r" % before)
    anna_before = place(before, "Anna")
    if anna_before != (1, 1):
        fail("Anna is not at home before her first move: %r" % before)

    # Tab reaches the board, which takes the focus.
    drelk.key("Tab")
    wait_for("the board to have the focus",
             lambda: board.getState().contains(pyatspi.STATE_FOCUSED), 10, heard.pump)

    heard.heard.clear()
    drelk.key("2")
    wait_for("Bob to move after Anna's move", lambda: drelk.status() == "Bob to move", 30,
             heard.pump)
    wait_for("Anna to move again", lambda: drelk.status() == "Anna to move", 60, heard.pump)
    after = board.description
    if place(after, "Anna") == anna_before:
        fail("Anna's piece did not move: %r then %r" % (before, after))
    statuses = [n for role, n in heard.heard if role == "status bar"]
    if statuses[:2] != ["Bob to move", "Anna to move"]:
        fail("the announced statuses were %r" % statuses)
    if drelk.child("status bar").queryText().getText(0, -1) != "Anna to move":
        fail("the status line's text interface disagrees with its name")

    # The sound switch is pressed through its action, as an assistive tool presses it.
    sound = drelk.child("push button", "Sound")
    if sound.getState().contains(pyatspi.STATE_CHECKED):
        fail("the sound switch should be off, as the settings say")
    action = sound.queryAction()
    if action.getName(0) != "Press":
        fail("the sound switch's action is %r" % action.getName(0))
    action.doAction(0)
    wait_for("the sound to be on", lambda: sound.getState().contains(pyatspi.STATE_CHECKED), 10,
             heard.pump)
    if sound.description != "Sound is now on. Click button to turn it off.":
        fail("the sound switch's description is %r" % sound.description)

    drelk.quit_by_keys("Sound On=1")

if __name__ == "__main__":
    main()
