# A whole game against the computer at level 1, played with the keyboard alone, then a new game and Ctrl+Q.
# Usage: drelk_keyboard_e2e.py PROGRAM (under xvfb-run and dbus-run-session).
import re
import sys
import time

from atspi_harness import Drelk, fail, wait_for

SETTINGS = ("[Options]\nShowSplash=0\nSound On=0\nPlayerName 1=Anna\nPlayerName 2=Bob\n"
            "Autolevel 1=0\nAutolevel 2=1\nPace=1\n")
# A game of many moves still ends well within this.
GAME_SECONDS = 600


def offered_keys(description):
    return re.findall(r"\(key (\d)\)", description)


def over(status):
    return status.endswith(" wins!") or status == "It's a draw!" or status.startswith("Draw (")


def score_of(drelk, who):
    found = re.search(re.escape(who) + r"[^:]*: (\d+)", drelk.child("label").name)
    if not found:
        fail("no score for %s in %r" % (who, drelk.child("label").name))
    return int(found.group(1))


def main():
    drelk = Drelk(sys.argv[1], SETTINGS)
    try:
        run(drelk)
    finally:
        drelk.close()
    print("drelk keyboard game: ok")


def play_turn(drelk, turn):
    """Plays Anna's offer with one of the three ways the keys give, and waits until it is played."""
    board = drelk.board()
    keys = offered_keys(board.description)
    if not keys:
        fail("Anna is to move but nothing is offered: %r" % board.description)
    way = turn % 3
    if way == 0:
        drelk.key(keys[turn % len(keys)])
    elif way == 1:
        # An arrow shows the selection (or moves it), Enter plays it.
        drelk.key("Right")
        drelk.key("Return")
    else:
        # The first Space shows the selection where none is shown; the second plays it.
        drelk.key("space")
        if "Offered:" in board.description:
            drelk.key("space")
    wait_for("Anna's move %d to be played" % turn, lambda: "Offered:" not in board.description,
             10)


def run(drelk):
    start = time.monotonic()
    turns = 0
    status = ""
    while True:
        if time.monotonic() - start > GAME_SECONDS:
            fail("the game did not end; the last status was %r" % status)
        status = drelk.status()
        if over(status):
            break
        if status == "Anna to move" and "Offered:" in drelk.board().description:
            play_turn(drelk, turns)
            turns += 1
        else:
            time.sleep(0.1)
    # A board may let the pieces meet after a few moves, so a short game is no fault; a game
    # that ended without Anna playing would not have been played by keys.
    if turns < 1:
        fail("the game ended without a move by Anna")
    print("game over after %d moves by Anna: %s" % (turns, status))

    if status.endswith(" wins!"):
        winner = status[: -len(" wins!")]
        if winner not in ("Anna", "Bob") or score_of(drelk, winner) < 100:
            fail("%s won but the scores read %r" % (winner, drelk.child("label").name))

    # M switches the sound on; F2 starts a new game with both pieces at home.
    drelk.key("m")
    drelk.key("F2")
    wait_for("a new game", lambda: drelk.status().endswith(" to move"), 20)
    # Bob may have moved already; Anna cannot have.
    description = drelk.board().description
    if not description.startswith("Anna is on lane 1, row 1,"):
        fail("the new game does not start Anna at home: %r" % description)

    drelk.quit_by_keys("Sound On=1")

if __name__ == "__main__":
    main()
