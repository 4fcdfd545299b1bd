"""tools/web_dist.py: a folder that an interrupted run left its scratch files in is written
again (they go), while anything else that is not the page's is still refused and left as it is.

    python3 tests/tools/web_dist_test.py      (ctest runs it as tools.web_dist)
"""
import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import web_dist  # noqa: E402

PAGE = ('<html><head><link rel="icon" href="data:,"></head>'
        f'<body>{web_dist.SCRIPT_TAG}></script></body></html>\n')


class WebDist(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="qolt-web-dist-")
        self.addCleanup(self.scratch.cleanup)
        top = self.scratch.name
        self.page, self.icons, self.out = (os.path.join(top, n) for n in ("page", "icons", "out"))
        os.mkdir(self.page)
        os.mkdir(self.icons)
        for name, data in (("index.html", PAGE.encode()), ("qolt_web.js", b"// the script\n"),
                           ("qolt_web.wasm", b"\0asm\1\0\0\0")):
            with open(os.path.join(self.page, name), "wb") as f:
                f.write(data)
        for size in web_dist.ICON_SIZES:
            with open(os.path.join(self.icons, f"icon-{size}.png"), "wb") as f:
                f.write(b"\x89PNG %d" % size)

    def run_dist(self):
        return subprocess.run([sys.executable, os.path.join(TOOLS, "web_dist.py"), self.page, self.icons, self.out],
                              capture_output=True, text=True)

    def test_what_an_interrupted_run_left_is_removed_and_the_rest_refused(self):
        cases = [
            # (what, names made in OUT first (a trailing / makes a folder), status, names left that are not the page's)
            ("scratch files of an interrupted run", [".web_dist-k2_x9q0a", ".web_dist-abcdefgh"], 0, []),
            ("a file that only looks like one", [".web_dist-notes.txt"], 2, [".web_dist-notes.txt"]),
            ("a folder of a scratch file's name", [".web_dist-abcdefgh/"], 2, [".web_dist-abcdefgh"]),
            ("scratch beside the player's own file", [".web_dist-abcdefgh", "mine.txt"], 2,
             [".web_dist-abcdefgh", "mine.txt"]),
        ]
        for i, (what, names, status, left) in enumerate(cases):
            with self.subTest(what):
                self.out = os.path.join(self.scratch.name, f"out-{i}")
                first = self.run_dist()
                self.assertEqual(first.returncode, 0, first.stderr)
                for name in names:
                    path = os.path.join(self.out, name.rstrip("/"))
                    if name.endswith("/"):
                        os.mkdir(path)
                    else:
                        with open(path, "w") as f:
                            f.write("half a file")
                again = self.run_dist()
                self.assertEqual(again.returncode, status, again.stderr)
                if status == 2:
                    self.assertIn("holds other things than the page's files", again.stderr)
                strangers = sorted(n for n in os.listdir(self.out) if not web_dist.OURS.match(n))
                self.assertEqual(strangers, sorted(left))
                self.assertTrue(os.path.isfile(os.path.join(self.out, "index.html")))

    def test_a_write_stopped_by_ctrl_c_leaves_no_scratch_file(self):
        os.mkdir(self.out)
        with mock.patch.object(web_dist.os, "fsync", side_effect=KeyboardInterrupt):
            with self.assertRaises(KeyboardInterrupt):
                web_dist.write(os.path.join(self.out, "index.html"), b"the page")
        self.assertEqual(os.listdir(self.out), [])


if __name__ == "__main__":
    unittest.main()
