"""The include rule's checker, run over small trees with the faults it must find."""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes.py"
_loader = importlib.util.spec_from_file_location("check_includes", SCRIPT)
check_includes = importlib.util.module_from_spec(_loader)
_loader.loader.exec_module(check_includes)

GRAPH = ["app — top", "outer/inner — a module inside", "              another's folder", "left  right — side by side",
         "outer — below"]


def tree(root, graph, files):
    lines = "\n".join(graph)
    (root / "README.md").write_text(f"# X\n\n## Layout\n\nText.\n\n```\n{lines}\n```\n\n## Next\n\n```\nnot a graph\n```\n")
    for module in ("app", "outer/inner", "left", "right", "outer"):
        (root / "src" / module).mkdir(parents=True, exist_ok=True)
    for path, text in files.items():
        (root / "src" / path).parent.mkdir(parents=True, exist_ok=True)
        (root / "src" / path).write_text(text)


class CheckIncludes(unittest.TestCase):
    def problems(self, files, graph=GRAPH):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            tree(root, graph, files)
            return check_includes.check(root)

    def test_cases(self):
        cases = [
            ("downward includes and own headers pass",
             {"app/a.cpp": '#include "left/l.hpp"\n#include "outer/inner/i.hpp"\n#include "app/a.hpp"\n'
                           '#include "generated.hpp"\n#include <vector>\n',
              "left/l.hpp": '#include "outer/o.hpp"\n', "outer/inner/deep/d.hpp": '#include "outer/o.hpp"\n'},
             []),
            ("upward include", {"outer/o.hpp": '// x\n #  include "app/a.hpp"\n'},
             ["src/outer/o.hpp:2: outer includes app, which is not below it"]),
            ("module beside it in its layer", {"left/l.cpp": '#include "right/r.hpp"\n'},
             ["src/left/l.cpp:1: left includes right, which is not below it"]),
            ("angled include of one of ours", {"outer/o.cpp": '#include <app/a.hpp>\n#include <left/absent.hpp>\n',
                                              "app/a.hpp": ""},
             ["src/outer/o.cpp:1: outer includes app, which is not below it"]),
            ("a folder counts for the longest module holding it",
             {"outer/inner/deep/d.cpp": '#include "left/l.hpp"\n', "outer/o.cpp": '#include "outer/inner/i.hpp"\n'},
             ["src/outer/o.cpp:1: outer includes outer/inner, which is not below it"]),
            ("folder missing from the graph", {"extra/e.hpp": ""},
             ["src/extra/e.hpp: its folder is in no layer of the module graph"]),
            ("include of no module", {"app/a.cpp": '#include "support/s.hpp"\n'},
             ["src/app/a.cpp:1: support/s.hpp is in no module of the module graph"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(files), expected)

    def test_graph_that_does_not_match_the_folders(self):
        self.assertEqual(self.problems({}, GRAPH + ["gone  app — stale"]),
                         ["README.md: module gone has no folder src/gone", "README.md: module app is drawn twice"])

    def test_unreadable_graph(self):
        with self.assertRaisesRegex(ValueError, "not 'modules — description'"):
            self.problems({}, ["app - a hyphen is no separator"])

    def test_exit_code_tells_a_violation(self):
        for files, code in (({"app/a.cpp": '#include "outer/o.hpp"\n'}, 0), ({"outer/o.cpp": '#include "app/a.hpp"\n'}, 1)):
            with tempfile.TemporaryDirectory() as folder:
                tree(pathlib.Path(folder), GRAPH, files)
                run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
                self.assertEqual(run.returncode, code, run.stdout)


if __name__ == "__main__":
    unittest.main()
