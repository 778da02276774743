#!/usr/bin/env python3
"""A program's --help and its manual page say the same things, and the page renders cleanly.

Usage: man_page_test.py PAGE PROGRAM

Both must name the same options, the same commands, the same environment variables and the same
exit statuses; man must render the page without a warning (as lintian asks of a package's pages).
"""
import os
import re
import shutil
import subprocess
import sys

# An option: a dash or two and a letter, not inside a word, a path or a variable.
OPTION = re.compile(r"(?<![\w/.$-])--?[A-Za-z][\w-]*")
VARIABLE = re.compile(r"\b[A-Z][A-Z0-9_]+\b")
STATUS = re.compile(r"(?<![\w.])\d(?![\w.])")


def plain(line):
    """A line of man source as the reader sees its words."""
    line = re.sub(r"^\.[A-Za-z]+\s?", "", line)
    line = re.sub(r"\\f[BIRP]", "", line)
    for escape, text in (("\\-", "-"), ("\\~", " "), ("\\(mu", "x"), ("\\c", ""), ("\\e", "\\")):
        line = line.replace(escape, text)
    return line.replace('"', " ")


def page_sections(source):
    """Section name -> list of (macro, plain text) lines, comments left out."""
    sections = {}
    current = sections.setdefault("", [])
    with open(source, encoding="utf-8") as f:
        for raw in f:
            raw = raw.rstrip("\n")
            if raw.startswith('.\\"'):
                continue
            if raw.startswith(".SH "):
                current = sections.setdefault(plain(raw).strip(), [])
                continue
            macro = raw.split()[0] if raw.startswith(".") and raw.split() else ""
            current.append((macro, plain(raw)))
    return sections


def tagged(lines):
    """The tag lines of a section: the line after each .TP."""
    return [text for (macro, text), (previous, _) in zip(lines[1:], lines) if previous == ".TP"]


def page_facts(source):
    sections = page_sections(source)
    # The examples may use other programs' options; the cross references name other pages.
    described = [text for name, lines in sections.items()
                 if name not in ("EXAMPLES", "SEE ALSO") for _, text in lines]
    options = set(OPTION.findall("\n".join(described)))
    commands = {t.split()[0] for t in tagged(sections.get("COMMANDS", []))
                if t.split() and re.match(r"[a-z]", t.split()[0])}
    variables = set(VARIABLE.findall("\n".join(tagged(sections.get("ENVIRONMENT", [])))))
    statuses = set(STATUS.findall("\n".join(tagged(sections.get("EXIT STATUS", [])))))
    return options, commands, variables, statuses


def block(text, heading):
    """The lines from the one starting with heading up to an empty line or the closing remark."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(heading):
            out = [line[len(heading):]]
            for rest in lines[i + 1:]:
                if not rest.strip() or rest.startswith("See "):
                    break
                out.append(rest)
            return out
    return []


def help_facts(text, program):
    options = set(OPTION.findall(text))
    # Each command starts a line of its own, after the program's name or on its own.
    commands = set(re.findall(r"^  (?:%s )?([a-z][a-z0-9-]*)(?=\s|$)" % re.escape(program), text,
                              re.MULTILINE)) - {program}
    # The names in the first column of the environment list.
    variables = set()
    for line in block(text, "Environment:"):
        first = re.match(r"^  (\S.*?)(?:\s{2,}|$)", line)
        if first:
            variables |= set(VARIABLE.findall(first.group(1)))
    statuses = set(STATUS.findall("\n".join(block(text, "Exit status"))))
    return options, commands, variables, statuses


def main():
    page, program = sys.argv[1], sys.argv[2]
    name = os.path.basename(program)
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                            env=dict(os.environ, DISPLAY="", WAYLAND_DISPLAY=""))
    failures = []
    if result.returncode != 0 or result.stderr:
        failures.append("%s --help: exit status %d, standard error %r"
                        % (name, result.returncode, result.stderr))
    kinds = ("options", "commands", "environment variables", "exit statuses")
    for kind, in_help, in_page in zip(kinds, help_facts(result.stdout, name), page_facts(page)):
        if not in_help and not in_page and kind in ("options", "exit statuses"):
            failures.append("neither %s --help nor the page names any %s" % (name, kind))
        if in_help - in_page:
            failures.append("%s only in --help: %s" % (kind, " ".join(sorted(in_help - in_page))))
        if in_page - in_help:
            failures.append("%s only in the page: %s" % (kind, " ".join(sorted(in_page - in_help))))

    if shutil.which("man"):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                                  capture_output=True, text=True, env=env, timeout=60)
        if rendered.returncode != 0 or rendered.stderr:
            failures.append("man warns about %s: %s" % (page, rendered.stderr.strip()))
    else:
        print("man is not installed: the page's rendering is not checked")

    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("%s: --help and %s agree" % (name, os.path.basename(page)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
