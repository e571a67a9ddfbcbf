"""A process and the processes it started (the program's web and network processes), and their memory, from /proc."""
import os
import signal
import struct
import threading

PAGE = os.sysconf("SC_PAGE_SIZE")
FRAME_NUMBER = (1 << 55) - 1  # bits 0-54 of a pagemap entry


def descendants(root):
    """`root` and every process below it, `root` first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def shared_memory_sizes(pid):
    """The sizes in bytes of the System V shared-memory segments `pid` has attached."""
    sizes = []
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            fields = line.split()
            if len(fields) > 5 and fields[5].startswith("/SYSV"):
                start, end = (int(bound, 16) for bound in fields[0].split("-"))
                sizes.append(end - start)
    return sizes


def memory_kib(pid):
    """(PSS, USS) of one process in KiB; USS is the part no other process shares. (0, 0) once gone."""
    pss = uss = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                key, _, rest = line.partition(":")
                if key == "Pss":
                    pss += int(rest.split()[0])
                elif key in ("Private_Clean", "Private_Dirty"):
                    uss += int(rest.split()[0])
    except OSError:
        pass
    return pss, uss


def alone_kib(pids):
    """The memory of these processes if nothing else ran, in KiB: each physical page any of them
    has resident, counted once. PSS shares a library's pages among every process that maps them,
    so it falls while other WebKit programs run on the machine; this does not. Reading page frame
    numbers needs root: None without."""
    frames = set()
    for pid in pids:
        try:
            with open("/proc/%d/smaps" % pid) as smaps, open("/proc/%d/pagemap" % pid, "rb") as pagemap:
                start = end = 0
                for line in smaps:
                    key, _, rest = line.partition(" ")
                    if "-" in key and not key.endswith(":"):
                        start, end = (int(bound, 16) for bound in key.split("-"))
                    elif key == "Rss:" and int(rest.split()[0]) > 0:
                        pagemap.seek(start // PAGE * 8)
                        for (entry,) in struct.iter_unpack("<Q", pagemap.read((end - start) // PAGE * 8)):
                            if entry >> 63:  # present
                                frames.add(entry & FRAME_NUMBER)
        except OSError:
            continue  # gone meanwhile
    if 0 in frames:  # frame numbers hidden from this user
        return None
    return len(frames) * PAGE // 1024


class MemoryWatch:
    """The highest memory of its own (USS) a process reached while the watch ran, sampled every
    20 ms on a thread of its own. A process that goes past `limit_kib` is killed there, so that a
    runaway cannot take the machine with it:

        with MemoryWatch(pid, limit_kib) as watch:
            ...
        watch.highest_kib, watch.killed
    """

    def __init__(self, pid, limit_kib, step=0.02):
        self.pid, self.limit_kib, self.step = pid, limit_kib, step
        self.highest_kib = 0
        self.killed = False
        self._done = threading.Event()
        self._sampler = threading.Thread(target=self._sample, daemon=True)

    def _sample(self):
        while True:
            self.highest_kib = max(self.highest_kib, memory_kib(self.pid)[1])
            if self.highest_kib > self.limit_kib and not self.killed:
                self.killed = True
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if self._done.wait(self.step):
                return

    def __enter__(self):
        self._sampler.start()
        return self

    def __exit__(self, *exc):
        self._done.set()
        self._sampler.join()
