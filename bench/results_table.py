#!/usr/bin/env python3
"""Puts the logs of bench/run.sh into one Markdown table.

usage: results_table.py <logs folder> <seconds the run took>

Reads dashboard.txt, store.txt, reach.txt, hosting.txt (the benchmark
programs' own printed lines) and viewer_table.md (viewer_bench.py's table).
A figure whose line is missing shows as "missing", so a failed benchmark is
seen in the table instead of leaving it out.
"""
import datetime
import os
import pathlib
import re
import sys

MISSING = "missing"


def read(folder, name):
    path = folder / name
    return path.read_text(errors="replace") if path.exists() else ""


def number(text):
    return float(text)


def ratio(ours, floor):
    if ours is None or floor is None or floor == 0:
        return ""
    return f"{ours / floor:.2f}×"


def show(value, unit, digits):
    return MISSING if value is None else f"{value:.{digits}f} {unit}".strip()


def grouped(n):
    return f"{n:,}".replace(",", " ")


IDLE = re.compile(r"^(empty|dashboard)\s+(\d+) sessions (\S+)\s+painted after\s+([\d.]+) s\s+working set\s+([\d.]+) MB"
                  r"\s+private\s+([\d.]+) MB\s+windows\s+(\d+)\s+GDI\s+(\d+)")
SEARCH = re.compile(r"search: ([\d.]+) ms per keystroke on average, ([\d.]+) ms at most")


def dashboard_figures(text):
    """(mode, n) -> {'ours': idle, 'empty': idle, 'search': (avg, max)}; the
    empty window's line comes just before the dashboard's of the same run."""
    figures = {}
    pending_empty = None
    last = None
    for line in text.splitlines():
        m = IDLE.search(line.strip())
        if m:
            idle = {"seconds": number(m[4]), "ws": number(m[5]), "windows": int(m[7]), "gdi": int(m[8])}
            if m[1] == "empty":
                pending_empty = idle
            else:
                last = (m[3], int(m[2]))
                figures[last] = {"ours": idle, "empty": pending_empty}
                pending_empty = None
            continue
        m = SEARCH.search(line)
        if m and last:
            figures[last]["search"] = (number(m[1]), number(m[2]))
    return figures


STORE = re.compile(r"^(\w+)\s+(\d+) sessions (\w+)\s+([\d.]+) s")


def store_figures(text):
    figures = {}
    for line in text.splitlines():
        m = STORE.match(line.strip())
        if m:
            figures[(m[1], m[3], int(m[2]))] = number(m[4])
    return figures


REACH = re.compile(r"(\d+) (?:answering )?cards,\s+(\d+) walks: walk\s+([\d.]+) ms.*poll-thread CPU\s+([\d.]+) ms/walk.*"
                   r"longest UI busy stretch\s+([\d.]+) ms.*online (\d+)/(\d+)")


def reach_figures(text):
    return {int(m[1]): m for m in (REACH.search(line) for line in text.splitlines()) if m}


OPEN = re.compile(r"(\d+) open: click to fitted\s+([\d.]+) ms\s+windows\s+(\d+) \(([\d.]+) a session\)"
                  r"\s+fitting pass\s+([\d.]+) ms\s+longest busy stretch\s+([\d.]+) ms")


def hosting_figures(text):
    figures = {"open": {}}
    for line in text.splitlines():
        m = OPEN.search(line)
        if m:
            figures["open"][int(m[1])] = m
        m = re.search(r"first click to fitted: ([\d.]+) ms", line)
        if m:
            figures["first"] = number(m[1])
        m = re.search(r"closing with (\d+) viewers open: ([\d.]+) ms", line)
        if m:
            figures["close"] = (int(m[1]), number(m[2]))
        m = re.search(r"main window alone: (\d+) windows", line)
        if m:
            figures["base"] = int(m[1])
    return figures


def viewer_rows(text):
    rows = {}
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 14 and cells[1] in ("TigerVNC (native)", "ours (Wine)"):
            try:
                rows[(cells[0], "ours" if cells[1].startswith("ours") else "tiger")] = {
                    "first": number(cells[2]), "cpu": number(cells[8]), "cpu_wine": number(cells[9]),
                    "screen": number(cells[10]), "screen_wine": number(cells[11]), "fps": number(cells[5])}
            except ValueError:
                pass
    notes = [line for line in text.splitlines() if line.startswith(("First frame", "Screen"))]
    return rows, notes


def main():
    folder = pathlib.Path(sys.argv[1])
    took = int(sys.argv[2]) if len(sys.argv) > 2 else None
    dashboard = dashboard_figures(read(folder, "dashboard.txt"))
    store = store_figures(read(folder, "store.txt"))
    reach = reach_figures(read(folder, "reach.txt"))
    hosting = hosting_figures(read(folder, "hosting.txt"))
    viewer, viewer_notes = viewer_rows(read(folder, "viewer_table.md"))

    rows = []

    def add(figure, n, ours, other, quotient, goal=""):
        rows.append(f"| {figure} | {n} | {ours} | {other} | {quotient} | {goal} |")

    start_goals = {("plain", 1000): "< 0.5 s", ("plain", 10000): "< 1 s", ("encrypted", 10000): "< 4 s"}
    for mode in ("plain", "encrypted"):
        for n in (0, 100, 1000, 10000):
            f = dashboard.get((mode, n), {})
            ours, empty = f.get("ours"), f.get("empty")
            get = lambda idle, key: idle[key] if idle else None  # noqa: E731
            add(f"start to painted dashboard, {mode}", grouped(n), show(get(ours, "seconds"), "s", 3),
                show(get(empty, "seconds"), "s", 3) + " (empty window)",
                ratio(get(ours, "seconds"), get(empty, "seconds")), start_goals.get((mode, n), ""))
            add(f"working set once idle, {mode}", grouped(n), show(get(ours, "ws"), "MB", 1),
                show(get(empty, "ws"), "MB", 1) + " (empty window)", ratio(get(ours, "ws"), get(empty, "ws")))
            windows = f"{ours['windows']} (GDI {ours['gdi']})" if ours else MISSING
            floor = f"{empty['windows']} (GDI {empty['gdi']}) (empty window)" if empty else MISSING
            add(f"window handles once idle, {mode}", grouped(n), windows, floor,
                ratio(get(ours, "windows"), get(empty, "windows")), "< 200")
            if "search" in f:
                add(f"search, ms per keystroke (average / most), {mode}", grouped(n),
                    f"{f['search'][0]:.1f} / {f['search'][1]:.1f} ms", "", "")
    for phase, label in (("save", "saving one session"), ("rekey", "ChangePassword")):
        for mode in ("plain", "encrypted"):
            for n in (0, 100, 1000, 10000):
                add(f"{label}, {mode}", grouped(n), show(store.get((phase, mode, n)), "s", 3), "", "")
    for cards, m in sorted(reach.items()):
        add("alive-check walk (cards answering on loopback)", grouped(cards), f"{number(m[3]):.1f} ms",
            "", "", "")
        add("alive check: poll-thread CPU per walk / longest UI busy stretch", grouped(cards),
            f"{number(m[4]):.1f} ms / {number(m[5]):.1f} ms", "", "", "busy < 50 ms")
    if not reach:
        add("alive-check walk", "", MISSING, "", "")
    add("click to fitted, first session (contract viewer)", "1 open", show(hosting.get("first"), "ms", 1), "", "",
        "<= 300 ms")
    for count, m in sorted(hosting["open"].items()):
        add("click to fitted / windows per session", f"{count} open", f"{number(m[2]):.1f} ms / {number(m[4]):.1f}",
            f"main window alone: {hosting.get('base', '?')} windows", "", "<= 300 ms / <= 6")
        add("fitting pass / longest UI busy stretch", f"{count} open", f"{number(m[5]):.3f} ms / {number(m[6]):.1f} ms",
            "", "", "<= 2 ms at 50 / < 50 ms")
    if "close" in hosting:
        add("closing the program", f"{hosting['close'][0]} open", f"{hosting['close'][1]:.1f} ms", "", "", "<= 2 s")
    else:
        add("closing the program", "50 open", MISSING, "", "", "<= 2 s")
    for encoding in ("ZRLE", "Tight"):
        ours, tiger = viewer.get((encoding, "ours")), viewer.get((encoding, "tiger"))
        get = lambda row, key: row[key] if row else None  # noqa: E731
        add(f"viewer first frame, {encoding}", "1280x720", show(get(ours, "first"), "s", 3),
            show(get(tiger, "first"), "s", 3) + " (TigerVNC)", ratio(get(ours, "first"), get(tiger, "first")),
            "< 0.5 s")
        add(f"viewer CPU per whole screen, {encoding} (viewer process)", "1280x720", show(get(ours, "screen"), "ms", 2),
            show(get(tiger, "screen"), "ms", 2) + " (TigerVNC)", ratio(get(ours, "screen"), get(tiger, "screen")),
            "<= 1.5×")
        add(f"viewer CPU per whole screen, {encoding} (with wineserver)", "1280x720",
            show(get(ours, "screen_wine"), "ms", 2), show(get(tiger, "screen_wine"), "ms", 2) + " (TigerVNC)",
            ratio(get(ours, "screen_wine"), get(tiger, "screen_wine")), "")

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    load = os.getloadavg()[0]
    print(f"Benchmarks, {now}: {os.cpu_count()} CPUs, load average {load:.1f} at the end"
          + (f", whole run {took} s." if took is not None else "."))
    print()
    print("| figure | N | ours | floor / peer | ratio | goal |")
    print("|---|---|---|---|---|---|")
    print("\n".join(rows))
    print()
    print("Dashboard, working set and windows: one start each. Viewer: " + " ".join(viewer_notes))


if __name__ == "__main__":
    main()
