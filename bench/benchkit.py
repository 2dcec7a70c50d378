"""What the benchmark scripts share: timed runs in turn, and the scenes they time.

A run is a whole process under GNU time, its start included; commands compared run in turn,
A B A B, so that a drift of the machine's speed touches all alike, and before each run the disk
is let finish the writes of the runs before (sync, untimed).
"""

import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GENERATOR = ROOT / "bench" / "generate_scene.py"
GNU_TIME = "/usr/bin/time"
MB = 1_000_000
MIB = 1 << 20
DEBIAN_POVRAY = ("/usr/share/povray*", "/usr/share/doc/povray*")


def say(text):
    print(text, file=sys.stderr, flush=True)


def fail(text):
    sys.exit(f"{Path(sys.argv[0]).name}: {text}")


def run(command, before=None):
    """One run: wall seconds and peak memory in MiB. `before`, untimed, prepares it."""
    if before:
        before()
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        result = subprocess.run([GNU_TIME, "-f", "%M", "-o", report.name, *command],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - start
        peak_kib = int(report.read().split()[-1])
    if result.returncode != 0:
        fail(f"{' '.join(map(str, command))} failed: {result.stderr}")
    return wall, peak_kib / 1024


def settle():
    """Lets the disk finish the runs before, so that no run waits for another's writes."""
    os.sync()


def samples(commands, runs, before=settle):
    """Runs the commands in turn, `runs` rounds; every run's wall time and peak, by command."""
    walls = [[] for _ in commands]
    peaks = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            wall, peak = run(command, before)
            walls[i].append(wall)
            peaks[i].append(peak)
    return walls, peaks


def medians(commands, runs, before=settle):
    """Runs the commands in turn, `runs` rounds; the median wall time and peak of each."""
    walls, peaks = samples(commands, runs, before)
    return [(statistics.median(w), statistics.median(p)) for w, p in zip(walls, peaks)]


def removing(*pages, times=None):
    """A `before` that removes the pages (the time it took added to `times`), then settles."""
    def before():
        start = time.perf_counter()
        for page in pages:
            page.unlink(missing_ok=True)
        if times is not None:
            times.append(time.perf_counter() - start)
        settle()
    return before


def verdict(ok):
    return "meets the goal" if ok else "MISSES the goal"


def generate(path, lines, kind="mesh"):
    say(f"generating {path.name}: a {kind} scene of {lines:,} lines")
    subprocess.run([sys.executable, str(GENERATOR), str(path), "--lines", str(lines),
                    "--kind", kind], check=True)


def empty_lines(path, size):
    say(f"generating {path.name}: {size // 2:,} empty lines")
    with open(path, "wb") as out:
        block = b"\r\n" * (MIB // 2)
        for _ in range(size // len(block)):
            out.write(block)
        out.write(b"\r\n" * (size % len(block) // 2))


def one_line_of(path, size, byte):
    say(f"generating {path.name}: one line of {size:,} {byte.decode()!r}")
    with open(path, "wb") as out:
        block = byte * MIB
        for _ in range(size // len(block)):
            out.write(block)
        out.write(byte * (size % len(block)))


def debian_files(folders):
    """The Debian packages' .pov and .inc files under the folders, in code-point order."""
    files = set()
    for pattern in folders:
        for folder in glob.glob(pattern):
            for path in Path(folder).rglob("*"):
                if path.suffix in (".pov", ".inc") and path.is_file():
                    files.add(str(path.resolve()))
    if not files:
        fail(f"no .pov or .inc files under {', '.join(folders)}; install Debian's "
             "povray-examples and povray-includes or name their folder with --povray")
    return sorted(files)


def debian_text(files):
    return b"".join(Path(file).read_bytes() for file in files)


def write_mixed(path, debian, vertex_lines):
    """The mixed scene: the Debian files' text, then a mesh2 of `vertex_lines` vertex lines."""
    mesh = path.with_name("vertices.pov")
    generate(mesh, vertex_lines, "vertices")
    path.write_bytes(debian + mesh.read_bytes())
    mesh.unlink()
