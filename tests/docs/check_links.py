#!/usr/bin/env python3
"""Every relative link of the project's pages leads somewhere.

    check_links.py ROOT

Reads ROOT/README.md and every .md file under ROOT/docs: each link or image
whose target is a relative path must name a file or folder that exists,
taken from the page's own folder, and a #fragment on a page must name one of
that page's headings, as GitHub makes their anchors. Links to other sites
are not followed.
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^```")


def pages(root):
    found = [os.path.join(root, "README.md")]
    for folder, _, files in os.walk(os.path.join(root, "docs")):
        found += [os.path.join(folder, name) for name in sorted(files) if name.endswith(".md")]
    return [page for page in found if os.path.isfile(page)]


def prose(path):
    """The page's lines outside code blocks, where a link is a link."""
    inside = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, line


def anchor(heading):
    """GitHub's anchor for a heading: lower case, spaces to hyphens, and
    everything but letters, digits, hyphens and underscores dropped."""
    text = heading.strip().lower().replace(" ", "-")
    return re.sub(r"[^\w\-]", "", text)


def anchors(path):
    return {anchor(line.lstrip("#")) for _, line in prose(path) if line.startswith("#")}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_links.py ROOT")
    root = sys.argv[1]
    broken = []
    checked = 0
    for page in pages(root):
        for number, line in prose(page):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue
                checked += 1
                path, _, fragment = target.partition("#")
                whole = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                where = "%s:%d: %s" % (os.path.relpath(page, root), number, target)
                if not os.path.exists(whole):
                    broken.append(where + " (no such file)")
                elif fragment and whole.endswith(".md") and fragment not in anchors(whole):
                    broken.append(where + " (no such heading)")
    for link in broken:
        print("FAIL: " + link)
    if broken:
        sys.exit(1)
    print("%d relative links, all of them lead somewhere" % checked)


if __name__ == "__main__":
    main()
