"""The install: `cmake --install` into a prefix puts the program (the executable a user starts and
the resident program it becomes), its launcher entry and its icons where a desktop finds them, and
a named deployment.json where the program looks for it."""
import configparser
import json
import os
import re
import struct
import subprocess
import tempfile
import unittest

CMAKE = os.environ["CMAKE_COMMAND"]
SOURCE_DIR = os.environ["VISTREL_SOURCE_DIR"]
BUILD_DIR = os.environ["VISTREL_BUILD_DIR"]
ICON_SIZES = (16, 32, 128, 256, 512)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"not a PNG: {path}")
    return struct.unpack(">II", header[16:24])


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prefix = tempfile.TemporaryDirectory(prefix="vistrel-install-")
        cls.addClassCleanup(prefix.cleanup)
        cls.prefix = prefix.name
        run(CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix)
        cls.entry_path = os.path.join(cls.prefix, "share/applications/vistrel.desktop")

    def test_program_is_installed_executable(self):
        for name in ("vistrel", "vistrel-resident"):
            with self.subTest(name=name):
                program = os.path.join(self.prefix, "bin", name)
                self.assertTrue(os.access(program, os.X_OK), program)

    def test_installed_program_becomes_the_resident_program_beside_it(self):
        # Without a display the resident program, once reached, refuses to start with that reason.
        with tempfile.TemporaryDirectory(prefix="vistrel-home-") as home:
            env = {"HOME": home, "XDG_RUNTIME_DIR": home, "PATH": os.environ.get("PATH", "")}
            start = subprocess.run([os.path.join(self.prefix, "bin/vistrel")], env=env, capture_output=True,
                                   text=True, timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(start.returncode, 1)
        self.assertTrue(start.stderr.startswith(
            "erro fatal ao iniciar Vistrel: não foi possível abrir o display"), start.stderr)

    def test_desktop_entry_is_valid_and_names_the_installed_program_and_icon(self):
        report = run("desktop-file-validate", self.entry_path)
        self.assertNotRegex(report, r"(?m)^\S+: (error|warning):")
        entry = desktop_entry(self.entry_path)
        self.assertEqual(entry["Type"], "Application")
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", entry["Exec"].split()[0]), os.X_OK))
        self.assertEqual(entry["Icon"], "vistrel")

    def test_icon_in_every_size_of_the_icon_theme(self):
        icon = desktop_entry(self.entry_path)["Icon"]
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.prefix, f"share/icons/hicolor/{size}x{size}/apps/{icon}.png")
                self.assertEqual(png_size(path), (size, size))

    def test_deployment_file_only_when_the_build_names_one(self):
        installed = os.path.join(self.prefix, "share/vistrel/deployment.json")
        named = os.environ.get("VISTREL_DEPLOYMENT_FILE", "")
        if not named:
            self.assertFalse(os.path.exists(installed))
            return
        with open(named, "rb") as source, open(installed, "rb") as copy:
            self.assertEqual(copy.read(), source.read())


class DeploymentInstallTest(unittest.TestCase):
    """A deployment named at configure time lands where the program built by that configuration
    looks for it (the install rule and the program's lookup are written in different folders)."""

    def test_named_deployment_is_installed_where_the_program_looks(self):
        with tempfile.TemporaryDirectory(prefix="vistrel-deployment-") as folder:
            named = os.path.join(folder, "mine.json")
            with open(named, "w", encoding="utf-8") as out:
                json.dump({"base_url": "https://share.example.org", "upload_api_key": "k"}, out)
            build, prefix = os.path.join(folder, "build"), os.path.join(folder, "prefix")
            run(CMAKE, "-S", SOURCE_DIR, "-B", build, "-G", os.environ["VISTREL_GENERATOR"],
                "-DVISTREL_BUILD_TESTS=OFF", "-DVISTREL_BUILD_BENCHMARKS=OFF",
                f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DVISTREL_DEPLOYMENT_FILE={named}")
            # Only the deployment: this configuration's program is never built.
            run(CMAKE, "--install", build, "--component", "deployment")

            looked_up = self.compiled_lookup_path(build)
            self.assertEqual(looked_up, os.path.join(prefix, "share/vistrel/deployment.json"))
            with open(named, "rb") as source, open(looked_up, "rb") as copy:
                self.assertEqual(copy.read(), source.read())

    @staticmethod
    def compiled_lookup_path(build):
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
            for command in json.load(commands):
                if command["file"].endswith("src/uploader/deployment.cpp"):
                    match = re.search(r'VISTREL_INSTALLED_DEPLOYMENT_FILE=\\?"([^"\\]+)', command["command"])
                    if match:
                        return match.group(1)
        raise AssertionError("the uploader's deployment lookup path is not in the compile commands")


if __name__ == "__main__":
    unittest.main()
