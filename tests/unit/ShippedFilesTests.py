"""What the install folder and the docs hold: the content install copies no hidden file (the
repository's placeholders would show in the content browser as blank tiles), and the docs hold no
control character where an escape such as `\\t` was meant to be written out.

python3 ShippedFilesTests.py SOURCE_DIR CMAKE_COMMAND
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, CMAKE = sys.argv[1], sys.argv[2]


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def files_below(folder):
    found = []
    for top, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(top, name), folder) for name in names]
    return sorted(found)


class ShippedFiles(unittest.TestCase):
    def test_the_content_install_copies_no_hidden_file(self):
        with tempfile.TemporaryDirectory() as work:
            source, prefix = os.path.join(work, "source"), os.path.join(work, "install")
            for name in ("Content/.gitkeep", "Content/Scenes/.hidden.json", "Content/.cache/Stone.json",
                         "EditorAssets/.gitkeep"):
                write(os.path.join(source, name), "{}")
            for name in ("Content/Scenes/Garden.json", "Content/config.cfg", "EditorAssets/Icon.png"):
                write(os.path.join(source, name), "kept")
            subprocess.run([CMAKE, f"-DMARROWFEN_SOURCE_DIR={source}", f"-DCMAKE_INSTALL_PREFIX={prefix}", "-P",
                            os.path.join(SOURCE_DIR, "tools", "install-content.cmake")],
                           check=True, capture_output=True)
            self.assertEqual(files_below(prefix), ["Content/Scenes/Garden.json", "Content/config.cfg",
                                                   "EditorAssets/Icon.png"])

    def test_the_docs_hold_no_control_characters(self):
        docs = [os.path.join(SOURCE_DIR, "README.md")]
        docs += [os.path.join(SOURCE_DIR, "docs", name) for name in sorted(os.listdir(os.path.join(SOURCE_DIR, "docs")))
                 if name.endswith(".md")]
        for path in docs:
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    bad = [hex(ord(c)) for c in line.rstrip("\n") if ord(c) < 0x20]
                    self.assertEqual(bad, [], f"{os.path.relpath(path, SOURCE_DIR)}:{number}: {line!r}")

    def test_every_link_of_the_docs_leads_to_a_file_and_heading_there(self):
        """A relative link of README.md or docs/*.md names a file of the tree, and its #anchor a heading of that
        file (as the repository's viewer makes an anchor: lower case, punctuation dropped, spaces as -)."""
        docs = [os.path.join(SOURCE_DIR, "README.md")]
        docs += [os.path.join(SOURCE_DIR, "docs", name) for name in sorted(os.listdir(os.path.join(SOURCE_DIR, "docs")))
                 if name.endswith(".md")]
        broken = []
        for path in docs:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                if re.match(r"[a-z]+:", target):
                    continue
                name, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
                if not os.path.exists(linked):
                    broken.append(f"{os.path.relpath(path, SOURCE_DIR)}: {target} (no such file)")
                elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                    broken.append(f"{os.path.relpath(path, SOURCE_DIR)}: {target} (no such heading)")
        self.assertEqual(broken, [])


def anchors(path):
    """The anchors of a Markdown file's headings."""
    with open(path, encoding="utf-8") as f:
        headings = [line.lstrip("#").strip() for line in f if re.match(r"#+ ", line)]
    return {re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-") for heading in headings}


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
