#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Each program's --help and its man page name the same things.

    help_man_test.py PIXOR PIXOR_ALBUM PAGES_DIR

Both ways: every option of a --help is in the man page and every option
the man page names is in --help; for pixor-album every command, and each
command's options under it; for pixor every --link kind and its key=
options. The man pages are read as mandoc renders them (HTML, whose lists
keep the page's nesting), so that any roff the page uses is understood.
Prints each difference; exits 1 when there is one.
"""

import html.parser
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9]*(?:-[a-z0-9]+)*|-[A-Za-z])(?![\w-])")
# A --link kind's options: key=VALUE, or a flag after a comma ([,irq]).
KEY = re.compile(r"(?<![\w-])([a-z][a-z0-9]*)=|(?<=,)([a-z][a-z0-9]*)(?=[\],])")


def options(text):
    return set(OPTION.findall(text))


def keys(text):
    return {key or flag for key, flag in KEY.findall(text)}


class Item:
    """A tagged paragraph of the man page (.TP, .IP): its depth of
    indentation (.RS), its tag and its text, and those indented under it."""

    def __init__(self, depth):
        self.depth = depth
        self.tag = ""
        self.body = ""
        self.children = []

    def first_word(self):
        return self.tag.split()[0] if self.tag.split() else ""

    def text(self):
        return " ".join([self.tag, self.body] + [child.text() for child in self.children])


class ManPage(html.parser.HTMLParser):
    """The sections of a page, each a tree of its items, and its whole text."""

    def __init__(self, path):
        super().__init__()
        self.sections = {}
        self.all_text = []
        self.section = None
        self.in_heading = False
        self.open = []  # the elements open: ("indent" | "dd" | "dt" | other, item)
        rendered = subprocess.run(["mandoc", "-T", "html", "-O", "fragment", path],
                                  check=True, capture_output=True, text=True).stdout
        self.feed(rendered)
        self.close()
        for name, items in self.sections.items():
            self.sections[name] = nest(items)

    def depth(self):
        return sum(1 for kind, _ in self.open if kind in ("indent", "dd"))

    def handle_starttag(self, tag, attributes):
        classes = dict(attributes).get("class", "") or ""
        if tag == "h1" and "Sh" in classes.split():
            self.in_heading = True
            self.section = ""
            self.sections.setdefault("", [])
        if tag == "dt":
            item = Item(self.depth())
            self.sections.setdefault(self.section, []).append(item)
            self.open.append(("dt", item))
        elif tag == "dd":
            items = self.sections.get(self.section, [])
            self.open.append(("dd", items[-1] if items else None))
        elif tag == "div" and "Bd-indent" in classes.split():
            self.open.append(("indent", None))
        elif tag in ("div", "dl", "section"):
            self.open.append((tag, None))

    def handle_endtag(self, tag):
        if tag == "h1" and self.in_heading:
            self.in_heading = False
            self.sections[self.section] = self.sections.pop("", [])
        wanted = {"dt": ("dt",), "dd": ("dd",), "div": ("indent", "div"), "dl": ("dl",),
                  "section": ("section",)}.get(tag)
        if wanted is None:
            return
        for k in range(len(self.open) - 1, -1, -1):
            if self.open[k][0] in wanted:
                del self.open[k:]
                return

    def handle_data(self, data):
        self.all_text.append(data)
        if self.in_heading:
            self.section += data.strip()
            return
        for kind, item in reversed(self.open):
            if kind == "dt" and item is not None:
                item.tag += data
                return
            if kind == "dd" and item is not None:
                item.body += data
                return

    def items(self, section):
        return self.sections.get(section, [])

    def text(self):
        return "".join(self.all_text)


def nest(items):
    """Items in page order to a tree: an item holds those deeper after it."""
    top, stack = [], []
    for item in items:
        while stack and stack[-1].depth >= item.depth:
            stack.pop()
        (stack[-1].children if stack else top).append(item)
        stack.append(item)
    return top


def help_entries(lines, column):
    """The entries of an indented list in --help: an entry starts on a line
    whose text begins at `column` with a lowercase word; the lines indented
    further are its own. Returns (first word, text) in order."""
    entries = []
    for line in lines:
        stripped = line.lstrip(" ")
        indent = len(line) - len(stripped)
        if indent == column and re.match(r"[a-z]", stripped):
            entries.append([stripped.split()[0], line])
        elif entries and indent > column:
            entries[-1][1] += "\n" + line
    return entries


def block(lines, start, ends):
    """The lines from the one matching `start` (itself included) up to the
    first later one matching `ends`."""
    for k, line in enumerate(lines):
        if re.match(start, line):
            for end in range(k + 1, len(lines)):
                if re.match(ends, lines[end]):
                    return lines[k:end]
            return lines[k:]
    return []


class Comparison:
    def __init__(self, program, page):
        self.program = program
        self.page = page
        self.differences = []

    def same(self, what, in_help, in_page):
        """Both ways: what --help names and the page does not, and back."""
        for name in sorted(in_help - in_page):
            self.differences.append(f"{self.program}: {what}{name} is in --help, not in {self.page}")
        for name in sorted(in_page - in_help):
            self.differences.append(f"{self.program}: {what}{name} is in {self.page}, not in --help")

    def found(self, what, names):
        # A layout this test does not read finds nothing: that is a failure,
        # never a pass.
        if not names:
            self.differences.append(f"{self.program}: no {what} found (has the layout changed?)")


def run_help(program):
    return subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout


def kind_of(word):
    """The kind of a --link PEER as written: `bgb:listen[:PORT]` is
    bgb:listen, `exec:COMMAND` is exec, `parport[:DEVICE]` is parport."""
    match = re.match(r"[a-z][a-z-]*(?::[a-z]+(?![A-Z]))?", word)
    return match.group(0) if match else word


def compare_pixor(text, page):
    lines = text.splitlines()
    check = Comparison("pixor", "pixor.1")

    # Every option --help names is one of the page's OPTIONS, and every option
    # the page names anywhere is in --help.
    in_help = options(text)
    defined = set()
    for item in page.items("OPTIONS"):
        defined |= options(item.tag)
    check.found("options in --help", in_help)
    check.found("options in the page's OPTIONS", defined)
    check.same("", in_help, defined)

    # The --link kinds, each with its options.
    peers = block(lines, r"\s*PEER:", r"  (?:[A-Z]+:|-)")
    if peers:
        first = peers[0]
        column = first.index("PEER:") + len("PEER:")
        column += len(first) - column - len(first[column:].lstrip(" "))
        peers = [" " * column + first[column:]] + peers[1:]
    help_kinds = {kind_of(word): entry for word, entry in help_entries(peers, column if peers else 0)}
    link = [item for item in page.items("OPTIONS") if "--link" in options(item.tag)]
    page_kinds = {kind_of(child.first_word()): child for child in (link[0].children if link else [])}
    check.found("--link kinds in --help", help_kinds)
    check.found("--link kinds in the page", page_kinds)
    check.same("--link ", set(help_kinds), set(page_kinds))
    for kind in sorted(set(help_kinds) & set(page_kinds)):
        check.same(f"--link {kind}: ", keys(help_kinds[kind]), keys(page_kinds[kind].text()))
    return check.differences


def compare_album(text, page):
    lines = text.splitlines()
    check = Comparison("pixor-album", "pixor-album.1")

    commands_block = block(lines, r"Commands:", r"\S|$")[1:]
    outside = "\n".join(line for line in lines if line not in commands_block)
    help_commands = dict(help_entries(commands_block, 2))
    page_commands = {item.first_word(): item for item in page.items("COMMANDS")}
    check.found("commands in --help", help_commands)
    check.found("commands in the page's COMMANDS", page_commands)
    check.same("", set(help_commands), set(page_commands))

    # Each command's own options, and those every command takes: named
    # outside the commands, and not as an example of a command's.
    own = {}
    for name, entry in help_commands.items():
        own[name] = {re.match(r"\s*(\S+)", line).group(1)
                     for line in entry.splitlines()[1:] if re.match(r"\s+--", line)}
    help_global = options(outside) - set().union(*own.values())
    page_global = set()
    for item in page.items("OPTIONS"):
        page_global |= options(item.tag)
    check.found("options outside the commands in --help", help_global)
    check.same("", help_global, page_global)
    for name in sorted(set(help_commands) & set(page_commands)):
        documented = set()
        for child in page_commands[name].children:
            documented |= options(child.first_word())
        check.same(f"{name} ", own[name], documented)
    return check.differences


def mentioned(page_name, page, helps, program):
    """Every option a page names anywhere (a text, an example) is in the
    --help of the program it is given to: the one a line starts with, or
    the page's own."""
    differences = []
    for line in page.text().splitlines():
        words = line.split()
        named = words[0] if words and words[0] in helps else program
        for name in sorted(options(line) - options(helps[named])):
            differences.append(f"{page_name}: {name} is not in {named} --help: {line.strip()}")
    return differences


def main():
    pixor, album, pages = sys.argv[1:4]
    helps = {"pixor": run_help(pixor), "pixor-album": run_help(album)}
    manuals = {name: ManPage(f"{pages}/{name}.1") for name in helps}
    differences = compare_pixor(helps["pixor"], manuals["pixor"])
    differences += compare_album(helps["pixor-album"], manuals["pixor-album"])
    for name, page in manuals.items():
        differences += mentioned(f"{name}.1", page, helps, name)
    for line in differences:
        print(line)
    if differences:
        print(f"{len(differences)} differences between --help and the man pages")
        return 1
    print("--help and the man pages agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
