"""tools/difficulty_table.py on a small solver report: the rows, the curve marks and the words."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/difficulty_table.py")


def level(index, name, three, fewest, degrees, seconds=None, shots=3):
    return {"index": index, "level": name, "shotsAllowed": shots, "threeStars": three, "fewestShots": fewest,
            "narrowestWindowDegrees": degrees, "narrowestWindowSeconds": seconds,
            "threeStarsReachable": fewest is not None and fewest <= three, "searchedShots": shots, "error": ""}


REPORT = {"funnel": "X", "jobs": 4, "seconds": 12.0, "levels": [
    level(0, "A1", 1, 1, 6.0),
    level(1, "A2", 1, 1, 3.0),             # harder
    level(2, "A3", 2, 1, 4.5),             # breather, generous
    level(3, "A4", 2, None, None),         # not found
    level(4, "A5", 3, 3, 0.3, seconds=0.1),  # harder, pixel-precise, quick
]}


def run(*reports):
    paths = []
    with tempfile.TemporaryDirectory() as tmp:
        for i, r in enumerate(reports):
            path = os.path.join(tmp, f"r{i}.json")
            with open(path, "w", encoding="utf-8") as f:
                f.write(r if isinstance(r, str) else json.dumps(r))
            paths.append(path)
        return subprocess.run([sys.executable, SCRIPT, *paths], capture_output=True, text=True)


class DifficultyTable(unittest.TestCase):
    def test_each_level_is_a_row_with_its_figures_and_mark(self):
        out = run(REPORT)
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = [l for l in out.stdout.splitlines() if l.startswith("| ") and not l.startswith("| #")]
        self.assertEqual(len(rows), 5)
        self.assertEqual(rows[0], "| 1 | A1 | 3 | 1 | 1 | 6.00 deg | yes | new |")
        self.assertEqual(rows[1], "| 2 | A2 | 3 | 1 | 1 | 3.00 deg | yes | harder |")
        self.assertEqual(rows[2], "| 3 | A3 | 3 | 2 | 1 | 4.50 deg | yes (generous) | breather |")
        self.assertEqual(rows[3], "| 4 | A4 | 3 | 2 | not found (3 searched) | — | unknown |  |")
        self.assertEqual(rows[4], "| 5 | A5 | 3 | 3 | 3 | 0.30 deg, 0.10 s | yes | harder |")

    def test_the_curve_is_described_from_the_table(self):
        text = run(REPORT).stdout
        self.assertIn("## Funnel X", text)
        self.assertIn("narrowest window 0.30 degrees (A5); not all forgiving", text)
        self.assertIn("2 steps harder (A2, A5), 1 breathers after them (A3)", text)
        self.assertIn("Pixel-precise aims (under 0.5 degrees): A5; quick reactions (under 0.2 s): A5", text)
        self.assertIn("Generous three-star counts (won with fewer shots): A3.", text)
        self.assertIn("Not won by the search (the hand-written solution is the proof): A4.", text)
        self.assertIn("The tightest windows: A5 0.30 degrees, A2 3.00 degrees, A3 4.50 degrees.", text)

    def test_several_reports_give_a_section_each_in_order(self):
        other = dict(REPORT, funnel="Y")
        text = run(REPORT, other).stdout
        self.assertLess(text.index("## Funnel X"), text.index("## Funnel Y"))
        self.assertEqual(text.count("## How to read it"), 1)

    def test_a_level_not_won_here_takes_its_row_from_an_earlier_funnel(self):
        boss = {"funnel": "B", "jobs": 4, "seconds": 3.0, "levels": [
            level(0, "A2", 1, None, None),  # won in X: borrowed, with its place in B
            level(1, "A4", 2, None, None),  # not won in X either: stays not found
            level(2, "B3", 3, 3, 1.5),
        ]}
        text = run(REPORT, boss).stdout
        section = text[text.index("## Funnel B"):]
        self.assertIn("| 1 | A2 | 3 | 1 | 1 (funnel X) | 3.00 deg | yes | new |", section)
        self.assertIn("| 2 | A4 | 3 | 2 | not found (3 searched) |", section)
        self.assertIn("| 3 | B3 | 3 | 3 | 3 | 1.50 deg | yes | harder |", section)
        self.assertIn("this funnel's search did not decide them): A2.", section)
        self.assertNotIn("(funnel", text[:text.index("## Funnel B")])

    def test_a_file_that_is_no_report_is_refused_with_its_name(self):
        for bad in ("{not json", json.dumps({"funnel": "X"}), json.dumps([1, 2])):
            out = run(bad)
            self.assertEqual(out.returncode, 1, bad)
            self.assertIn("r0.json", out.stderr)
            self.assertEqual(out.stdout, "")


if __name__ == "__main__":
    unittest.main()
