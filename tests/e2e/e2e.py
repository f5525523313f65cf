#!/usr/bin/env python3
"""The journeys a user makes with ZeltoVNC Manager, end to end.

Usage: e2e.py --manager EXE --own-viewer EXE --contract-viewer EXE --probe EXE
              --work DIR --prefix DIR  (make-prefix | remove-prefix | JOURNEY... | all)

make-prefix makes the throw-away Wine prefix the journeys share,
remove-prefix removes it; `all` makes it, runs every journey and removes it.
A journey leaves its folder (WORK/<journey>: config.ini, screenshots, logs)
for a look afterwards.
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from harness import (CARD_STATUS, TAB_HEIGHT, Dashboard, Journey, JourneyFailed, UdpEchoResponder,  # noqa: E402
                     can_connect, centre, free_display, free_port, ini_sections, log, remove_prefix, run_journeys,
                     setup_prefix, title_bar_point, wait_until, windows_path)

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
SESSION_KEYS = ["host", "repeater", "idNumber", "encryptionPlugin", "useEncryption", "user", "password", "encoder",
                "viewOnly", "cursorType", "disableClipboard", "alternativeKeybaord", "notification", "useRepeater",
                "checkVncPort"]


def check(condition, message):
    if not condition:
        raise JourneyFailed(message)


# ---- what the screen shows ------------------------------------------------------------

def rows_uniform(pixels, width):
    """Whether every pixel row of an RGB crop has one colour (the dashboard's
    background, plain or a vertical gradient): nothing is drawn there."""
    row = width * 3
    for start in range(0, len(pixels), row):
        line = pixels[start:start + row]
        if line != line[:3] * width:
            return False
    return True


def item_drawn(journey, dashboard, index):
    rect = dashboard.item_rect(index)
    return not rows_uniform(journey.grab(rect), rect[2] - rect[0])


def wait_drawn(journey, dashboard, index, what):
    journey.wait(lambda: item_drawn(journey, dashboard, index), 10, what, step=0.5)


def status_picture(journey, dashboard, index):
    """The card's status picture, inside the panel's rounded corner."""
    left, top, right, bottom = dashboard.card_part(index, CARD_STATUS)
    return journey.grab((left + 4, top + 4, right, bottom))


# ---- the remote picture ----------------------------------------------------------------------

# The server's test picture: a grid of large solid blocks, each its own
# colour, so that a scaled copy can be checked block by block without
# caring how the scaling filter blends the edges.
BLOCK_GRID = (4, 3)  # columns, rows
BLOCK_COLOURS = [(224, 16, 16), (16, 160, 32), (32, 64, 240), (240, 224, 32),
                 (240, 240, 240), (24, 24, 24), (0, 200, 200), (200, 0, 200),
                 (255, 128, 0), (120, 60, 20), (128, 128, 128), (100, 200, 255)]


def block_rect(index, width, height):
    """Block `index` (row by row) of a width x height picture: left, top, right, bottom."""
    columns, rows = BLOCK_GRID
    row, column = divmod(index, columns)
    return (column * width // columns, row * height // rows,
            (column + 1) * width // columns, (row + 1) * height // rows)


def block_picture_commands(width, height):
    """ImageMagick arguments that draw the block picture."""
    args = ["-size", f"{width}x{height}", "xc:black"]
    for index, colour in enumerate(BLOCK_COLOURS):
        left, top, right, bottom = block_rect(index, width, height)
        args += ["-fill", "rgb({},{},{})".format(*colour), "-draw", f"rectangle {left},{top} {right - 1},{bottom - 1}"]
    return args


def fitted_picture(picture, client_width, client_height):
    """Where the viewer puts a picture of size `picture` in a client area:
    the largest rectangle of the picture's shape that fits, centred
    (left, top, width, height)."""
    width, height = picture
    if width * client_height >= client_width * height:
        shown = (client_width, max(1, (client_width * height + width // 2) // width))
    else:
        shown = (max(1, (client_height * width + height // 2) // height), client_height)
    shown = (min(shown[0], client_width), min(shown[1], client_height))
    return ((client_width - shown[0]) // 2, (client_height - shown[1]) // 2, shown[0], shown[1])


def blocks_wrong(pixels, area_width, area_height, picture, edge=3, tolerance=24, share=0.97):
    """The blocks that an RGB grab of a client area does not show where the
    picture scaled into that area puts them, as readable lines (none when
    the grab shows the picture). Each block is judged inside its scaled
    place less `edge` pixels on every side (the scaling filter mixes
    neighbours there); it passes when `share` of those pixels are within
    `tolerance` of its colour in every channel."""
    origin_x, origin_y, shown_width, shown_height = fitted_picture(picture, area_width, area_height)
    wrong = []
    for index, colour in enumerate(BLOCK_COLOURS):
        left, top, right, bottom = block_rect(index, *picture)
        x0 = origin_x + left * shown_width // picture[0] + edge
        x1 = origin_x + right * shown_width // picture[0] - edge
        y0 = origin_y + top * shown_height // picture[1] + edge
        y1 = origin_y + bottom * shown_height // picture[1] - edge
        if x1 - x0 < 4 or y1 - y0 < 4:
            wrong.append(f"block {index} is too small to judge at {shown_width} x {shown_height}")
            continue
        matching, seen = 0, {}
        for y in range(y0, y1):
            for x in range(x0, x1):
                at = (y * area_width + x) * 3
                pixel = tuple(pixels[at:at + 3])
                if all(abs(a - b) <= tolerance for a, b in zip(pixel, colour)):
                    matching += 1
                else:
                    seen[pixel] = seen.get(pixel, 0) + 1
        total = (x1 - x0) * (y1 - y0)
        if matching < share * total:
            common = sorted(seen.items(), key=lambda item: -item[1])[:3]
            wrong.append(f"block {index} at ({x0},{y0})-({x1},{y1}): {matching} of {total} pixels are {colour}; "
                         f"most others {common}")
    return wrong


def wait_picture_shown(journey, window, picture, what, seconds=20):
    """Waits until the screen shows `picture`'s blocks in the client area of
    `window` (as the probe gave it); fails with what was seen last."""
    left, top, right, bottom = window.client
    last = []

    def shown():
        last[:] = blocks_wrong(journey.grab((left, top, right, bottom)), right - left, bottom - top, picture)
        return not last

    if not wait_until(shown, seconds, 0.5):
        raise JourneyFailed(f"{what} ({window.client}) does not show the server's picture within {seconds} s: "
                            + "; ".join(last) + f"; screenshot {journey.screenshot('picture-missing')}")


# ---- the program's windows ----------------------------------------------------------------

def main_and_dashboard(journey):
    tree = journey.probe()
    main = journey.main_window(tree)
    check(main is not None, "no main window:\n" + tree.dump())
    return tree, main, Dashboard(tree)


def editor(tree, main):
    """The session editor: a form of ours, owned by the main window."""
    return next((w for w in tree.find(cls="ZeltoVNCManagerForm") if w.hwnd != main.hwnd and w.text == "New session"),
                None)


def editor_edits(tree, form):
    """The editor's one-line edits from the top: name, host (or repeater
    fields), user, password, ..."""
    edits = [w for w in tree.find(cls="Edit", root=form.hwnd) if tree.by_handle(w.parent).cls != "ComboBox"]
    return sorted(edits, key=lambda w: (w.rect[1], w.rect[0]))


def open_editor_of_card(journey, main, index):
    """From the dashboard with the keyboard: the arrows to the card, its menu
    (Shift+F10), "Edit". Returns the editor's window tree."""
    journey.key("Home", *["Right"] * index, "shift+F10")
    time.sleep(0.3)
    journey.key("Down", "Down", "Return")
    return journey.wait(lambda: (lambda t: t if editor(t, main) else None)(journey.probe()), 15,
                        f"session editor for card {index}")


def read_card_in_editor(journey, main, index):
    tree = open_editor_of_card(journey, main, index)
    form = editor(tree, main)
    edits = editor_edits(tree, form)
    journey.screenshot(f"editor-card-{index}")
    checks = {w.text: w.checked for w in tree.find(cls="Button", root=form.hwnd)}
    journey.key("Escape")
    journey.wait(lambda: editor(journey.probe(), main) is None, 10, "editor to close on Escape")
    return [w.text for w in edits], checks


# ---- journeys ----------------------------------------------------------------------------

def first_start(paths):
    """No configuration file: the caption, only the "Create new session" tile;
    a style chosen in the side panel is stored and used at the next start."""
    with Journey("first_start", paths) as j:
        j.install(viewer=None)
        check(not j.config.exists(), "the journey's folder already holds a config.ini")
        program = j.start_program()
        j.wait_for_main_window()
        j.park_mouse()
        tree = j.probe()
        forms = tree.find(cls="ZeltoVNCManagerForm")
        check(len(forms) == 1 and forms[0].text == "ZeltoVNC  Manager",
              f"expected one main window captioned 'ZeltoVNC  Manager', saw {[str(f) for f in forms]}")
        dashboard = Dashboard(tree)
        j.screenshot("first-start")
        wait_drawn(j, dashboard, 0, "'Create new session' tile")
        # Everything right of and below the tile is bare background.
        left, top, right, bottom = dashboard.client
        tile = dashboard.item_rect(0)
        for rest in ((tile[2], tile[1], right, bottom), (left, tile[3], right, bottom)):
            check(rows_uniform(j.grab(rest), rest[2] - rest[0]), f"something besides the tile is drawn in {rest}")
        background_point = (right - 5, bottom - 5)
        background_before = j.grab(background_point + (background_point[0] + 1, background_point[1] + 1))

        # The side panel (menu button at the title bar's left), its style chooser.
        main = j.main_window(tree)
        j.click(*title_bar_point(main, "menu"))
        tree = j.probe()
        chooser = tree.one(cls="ComboBox", root=main.hwnd)
        check(chooser is not None, "the side panel shows no style chooser:\n" + tree.dump())
        j.screenshot("side-panel")
        j.click(*centre(chooser.rect))      # drops the list down
        j.type("Glossy")                    # the list finds the style as it is typed
        j.key("Return")
        stored = j.wait(lambda: j.config.exists() and ini_sections(j.read_config()).get("theme", {}).get("theme"),
                        10, "style in config.ini")
        check(stored == "Glossy", f"config.ini stores theme={stored!r}, expected Glossy")
        j.park_mouse()
        background_chosen = j.grab(background_point + (background_point[0] + 1, background_point[1] + 1))
        check(background_chosen != background_before, "the dashboard did not change its colours with the style")
        j.screenshot("glossy-chosen")

        j.click(*title_bar_point(j.main_window(), "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")

        program = j.start_program()
        j.wait_for_main_window()
        j.park_mouse()
        tree = j.probe()
        chooser = tree.one(cls="ComboBox", root=j.main_window(tree).hwnd, visible=None)
        check(chooser is not None and chooser.text == "Glossy",
              f"after a restart the style chooser shows {chooser.text if chooser else None!r}, expected Glossy")
        check(j.grab(background_point + (background_point[0] + 1, background_point[1] + 1)) == background_chosen,
              "after a restart the dashboard is not painted in the chosen style")
        j.screenshot("restart-glossy")
        j.close_program(program)


def create_session(paths):
    """Sessions made in the editor (Ctrl+N, and a click on the tile) get
    cards, survive a restart, and are stored with all fifteen keys."""
    with Journey("create_session", paths) as j:
        j.install(viewer=None)
        program = j.start_program()
        j.wait_for_main_window()
        j.park_mouse()
        tree, main, dashboard = main_and_dashboard(j)
        wait_drawn(j, dashboard, 0, "'Create new session' tile")
        check(not item_drawn(j, dashboard, 1), "a card is drawn before any session exists")

        def make(open_editor, name, host):
            open_editor()
            tree = j.wait(lambda: (lambda t: t if editor(t, main) else None)(j.probe()), 15, "session editor")
            if name.isascii():
                j.type(name)
            else:
                j.paste(name)
            j.key("Tab")
            j.type(host)
            edits = editor_edits(j.probe(), editor(tree, main))
            typed = [w.text for w in edits][:2]
            check(typed == [name, host], f"the editor's name and host read {typed} after typing "
                                         f"({[str(e) for e in edits]})")
            j.screenshot(f"editor-{name}")
            j.key("Return")  # Save is the default button
            j.wait(lambda: editor(j.probe(), main) is None, 15, "editor to close after Save")

        make(lambda: j.key("ctrl+n"), "Lab Server", "127.0.0.1:5901")
        j.park_mouse()
        wait_drawn(j, dashboard, 1, "card after saving 'Lab Server'")
        tile = centre(dashboard.item_rect(0))
        make(lambda: j.click(*tile), "Büro 2", "127.0.0.1:5902")
        j.park_mouse()
        wait_drawn(j, dashboard, 2, "second card after saving 'Büro 2'")
        j.screenshot("two-cards")

        sections = ini_sections(j.read_config())
        for name, host in (("Lab Server", "127.0.0.1:5901"), ("Büro 2", "127.0.0.1:5902")):
            check(name in sections, f"config.ini has no section [{name}]: {list(sections)}")
            check(sorted(sections[name]) == sorted(SESSION_KEYS),
                  f"[{name}] holds {list(sections[name])}, expected the fifteen keys {SESSION_KEYS}")
            check(sections[name]["host"] == host, f"[{name}] host={sections[name]['host']!r}, expected {host}")
        check(j.config.read_bytes()[:2] == b"\xff\xfe", "a new config.ini is not UTF-16LE with BOM")
        j.close_program(program)

        program = j.start_program()
        j.wait_for_main_window()
        j.park_mouse()
        tree, main, dashboard = main_and_dashboard(j)
        wait_drawn(j, dashboard, 1, "first card after a restart")
        check(item_drawn(j, dashboard, 2), "after a restart the second card is missing")
        check(not item_drawn(j, dashboard, 3), "after a restart there is a third card")
        j.screenshot("restart")
        for index, (name, host) in enumerate((("Lab Server", "127.0.0.1:5901"), ("Büro 2", "127.0.0.1:5902")), 1):
            texts, _ = read_card_in_editor(j, main, index)
            check(texts[:2] == [name, host], f"card {index}'s editor shows {texts[:2]}, expected {[name, host]}")
        j.close_program(program)


def alive_check(paths):
    """A card whose server answers the alive check turns online within about
    17 s; when the responder stops, a later walk turns it offline. Beside
    it, a card whose port is silent (always offline) and one whose
    responder keeps answering (always online) show the two pictures."""
    with Journey("alive_check", paths) as j:
        answering, steady = UdpEchoResponder(), UdpEchoResponder()
        silent = free_port()
        try:
            j.write_config("[Answering]\nhost=127.0.0.1:%d\n[Silent]\nhost=127.0.0.1:%d\n[Steady]\nhost=127.0.0.1:%d\n"
                           % (answering.port, silent, steady.port))
            j.install(viewer=None)
            program = j.start_program()
            j.wait_for_main_window()
            started = time.monotonic()
            j.park_mouse()
            _, _, dashboard = main_and_dashboard(j)
            pictures = lambda: [status_picture(j, dashboard, i) for i in (1, 2, 3)]  # noqa: E731

            def online():
                a, s, c = pictures()
                return a == c and a != s

            j.wait(online, 20, "online picture on the answering card (same as the steady card's, unlike the "
                               "silent card's)", step=0.5)
            log(f"online after {time.monotonic() - started:.1f} s; responder answered {answering.answered} time(s)")
            check(answering.answered >= 1, "the card turned online without asking its server")
            j.screenshot("online")

            answering.stop()
            stopped = time.monotonic()

            def offline():
                a, s, c = pictures()
                return a == s and a != c

            j.wait(offline, 35, "offline picture on the card after its responder stopped", step=0.5)
            log(f"offline {time.monotonic() - stopped:.1f} s after the responder stopped")
            j.screenshot("offline")
            j.close_program(program)
        finally:
            answering.stop()
            steady.stop()


def contract_viewer(paths):
    """A click on a card starts the viewer (the contract viewer) with the
    session's command line and embeds its window in a tab; the toolbar's
    Ctrl-Alt-Del and Close reach it; the tab menu moves the toolbar to the
    left; closing the main window closes every viewer."""
    with Journey("contract_viewer", paths) as j:
        j.write_config("[Alpha]\nhost=127.0.0.1:5999\nviewOnly=1\nencoder=Zrle\n"
                       "[Beta]\nhost=127.0.0.1:5998\n[Gamma]\nhost=127.0.0.1:5997\n")
        j.install(viewer="contract")
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)

        def viewer_window(class_name):
            tree = j.probe()
            found = tree.find(cls=class_name)
            return (tree, found[0]) if len(found) == 1 else None

        def events(name, pid=None):
            return [e for e in j.contract_events() if e[1] == name and (pid is None or e[0] == pid)]

        # Open Alpha with a click on its card.
        j.click(*dashboard.card_name_centre(1))
        tree, alpha = j.wait(lambda: viewer_window("vnc_Alpha"), 20, "viewer window of class vnc_Alpha")
        j.wait(lambda: events("copydata"), 10, "the host's first request to the viewer")
        time.sleep(0.5)
        j.screenshot("alpha-open")
        pid = events("window")[0][0]
        argv = [e[2].split(" ", 1)[1] if " " in e[2] else "" for e in events("argv", pid)]
        # The viewer beside the program, by its full path (the stand-in is not
        # ours: it gets the contract's -password).
        expected = [windows_path(j.bin / "vncviewer.exe"), "127.0.0.1:5999", "-password", "", "-nostatus", "-directx", "-noborder",
                    "-notoolbar", "-classname", "vnc_Alpha", "-viewOnly", "-encoding", "Zrle"]
        check(argv[:1] and argv[0].lower() == expected[0].lower() and argv[1:] == expected[1:],
              f"the viewer's argv is {argv}, expected {expected}")
        cmdline = events("cmdline", pid)[0][2]
        check('-password "" -nostatus' in cmdline, f"an empty password should be an empty word: {cmdline!r}")

        chain = tree.ancestors(alpha)
        check(alpha.root == main.hwnd and chain and chain[-1].hwnd == main.hwnd,
              f"the viewer window is not inside the main window: {alpha}; ancestors {[str(w) for w in chain]}")
        check(chain[0].cls == "ZeltoVNCManagerHostPanel", f"the viewer's parent is {chain[0]}, not the host panel")
        check(alpha.pid != main.pid, "the viewer window belongs to the program's own process")

        # The toolbar along the top of the tab page: Ctrl-Alt-Del is its first button.
        bar = tree.one(cls="ToolbarWindow32", root=main.hwnd)
        panel = tree.one(cls="ZeltoVNCManagerViewerToolbar", root=main.hwnd)
        check(bar is not None and panel is not None, "no viewer toolbar in the tab:\n" + tree.dump())
        check(panel.width > panel.height and alpha.rect[1] >= panel.rect[3],
              f"the toolbar should run along the top, above the viewer: {panel}, viewer {alpha}")
        width, height = bar.button_size
        j.click(bar.rect[0] + width // 2, bar.rect[1] + height // 2)
        j.wait(lambda: [e for e in events("syscommand", pid) if e[2] == "110"], 10,
               "Ctrl-Alt-Del (WM_SYSCOMMAND 110) at the viewer")

        # The tab menu: its mark at the right end of the session's tab.
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)
        mark = tab_mark_point(j, pages)
        j.click(*mark, button=3)
        # Close, Remove toolbar, Add toolbar > (Top, Left). The keyboard would
        # go to the embedded viewer, which holds the focus: the mouse picks
        # the items, each the same height in the menu's window.
        menu = j.wait(lambda: j.probe().find(cls="#32768"), 10, "the tab menu")[0]
        j.screenshot("tab-menu")
        # Close, Remove toolbar, Add toolbar, then the program's own keys.
        j.click(*menu_item_point(menu, 2, 6))
        submenu = j.wait(lambda: [w for w in j.probe().find(cls="#32768") if w.hwnd != menu.hwnd], 10,
                         "the 'Add toolbar' submenu")[0]
        j.screenshot("tab-submenu")
        j.click(*menu_item_point(submenu, 1, 2))

        def toolbar_left():
            tree = j.probe()
            panel = tree.one(cls="ZeltoVNCManagerViewerToolbar", root=main.hwnd)
            viewer = tree.one(cls="vnc_Alpha")
            if panel and viewer and panel.height > panel.width and viewer.rect[0] >= panel.rect[2]:
                return tree
            return None

        tree = j.wait(toolbar_left, 10, "toolbar along the left of the viewer after the tab menu's Left")
        j.screenshot("toolbar-left")

        # Close: the last button; along the left the buttons stand one below
        # the other, separators left out, the hidden screen 2 and 3 too.
        bar = tree.one(cls="ToolbarWindow32", root=main.hwnd)
        width, height = bar.button_size
        shown = ["Ctrl-Alt-Del", "Settings", "Chat", "File Transfer", "screen 1", "Snapshot", "Close"]
        j.click(bar.rect[0] + width // 2, bar.rect[1] + height * shown.index("Close") + height // 2)
        j.wait(lambda: events("close", pid), 10, "close request at the viewer after the toolbar's Close")
        j.wait(lambda: events("exit", pid), 10, "the viewer's end after Close")
        j.wait(lambda: not j.probe().find(cls="vnc_Alpha", visible=None), 10, "the viewer window to go")
        j.screenshot("alpha-closed")

        # Two sessions open at once; then the main window's close button.
        j.wait(lambda: j.probe().one(cls="ZeltoVNCManagerDashboard"), 10, "the dashboard back in front")
        j.click(*dashboard.card_name_centre(2))
        j.wait(lambda: viewer_window("vnc_Beta"), 20, "viewer window vnc_Beta")
        j.click(pages.client[0] + 20, pages.client[1] + TAB_HEIGHT // 2)  # the dashboard's tab, first in the strip
        j.wait(lambda: j.probe().one(cls="ZeltoVNCManagerDashboard"), 10, "the dashboard after a click on its tab")
        j.click(*dashboard.card_name_centre(3))
        j.wait(lambda: viewer_window("vnc_Gamma"), 20, "viewer window vnc_Gamma")
        time.sleep(0.5)
        tree = j.probe()
        for name in ("vnc_Beta", "vnc_Gamma"):
            window = tree.one(cls=name, visible=None)
            check(window is not None and window.root == main.hwnd, f"{name} is not inside the main window: {window}")
        j.screenshot("beta-gamma-open")
        pids = {e[0] for e in events("window")} - {pid}
        check(len(pids) == 2, f"expected two more viewers, the log names {pids}")
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after the main window's close button")
        for viewer_pid in pids:
            j.wait(lambda: events("exit", viewer_pid), 10, f"viewer {viewer_pid} to end with the program")
            check(events("close", viewer_pid), f"viewer {viewer_pid} ended without a close request")
        check(not [w for w in j.probe().find(visible=None) if w.cls.startswith("vnc_")],
              "viewer windows are left after the program closed")

def hung_viewer(paths):
    """A viewer that stops answering (the contract viewer sleeps in its
    window thread) in its tab, after the user clicked into it: each click of
    the user meanwhile (the menu button, the title bar's buttons, the
    dashboard's tab) takes effect while the viewer still hangs, and its tab
    says "The viewer does not respond."."""
    with Journey("hung_viewer", paths) as j:
        j.write_config("[InTab]\nhost=127.0.0.1:5991\n")
        j.install(viewer="contract")
        # The viewer hangs for two minutes, longer than the journey takes, 4 s
        # after its host first asked it something (that is, after it was
        # embedded): a slow run cannot see it answer again by chance.
        program = j.start_program(ZELTO_CONTRACT_BEHAVIOUR="hang=120000@asked+4000;frames=4")
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)
        dashboard_tab = (pages.client[0] + 20, pages.client[1] + TAB_HEIGHT // 2)

        def events(name, pid=None):
            return [e for e in j.contract_events() if e[1] == name and (pid is None or e[0] == pid)]

        def viewer_of(name):
            return j.probe().one(cls=f"vnc_{name}", visible=None)

        def pid_of(name):
            return next((e[0] for e in events("class") if e[2] == f"vnc_{name}"), None)

        def open_session(index, name):
            j.click(*dashboard.card_name_centre(index))
            viewer = j.wait(lambda: viewer_of(name), 20, f"the viewer of {name}")
            return viewer, j.wait(lambda: pid_of(name), 10, f"{name}'s viewer in the log")

        def answered_in_hang(pid, effect, what):
            """`effect` shows while viewer `pid` still hangs: the click was
            not held until the viewer answered again."""
            j.wait(effect, 15, what, step=0.2)
            check(not events("hang_end", pid), f"{what} came only after the viewer answered again")

        def main_window():
            return j.main_window()

        def page_left():
            return j.probe().one(cls="ZeltoVNCManagerPageControl", root=main.hwnd).rect[0]

        def shown(cls):
            return j.probe().one(cls=cls, root=main.hwnd)

        def title_bar_clicks(pid, where):
            """The menu button opens and closes the side panel, the maximize
            button maximizes and restores the window."""
            closed = page_left()
            j.click(*title_bar_point(main_window(), "menu"))
            answered_in_hang(pid, lambda: page_left() > closed, f"the side panel opened {where}")
            j.screenshot(f"side-panel-{where}")
            j.click(*title_bar_point(main_window(), "menu"))
            answered_in_hang(pid, lambda: page_left() == closed, f"the side panel closed {where}")
            restored = main_window().rect
            j.click(*title_bar_point(main_window(), "maximize"))
            answered_in_hang(pid, lambda: main_window().rect[2] - main_window().rect[0] > restored[2] - restored[0],
                             f"the window maximized {where}")
            j.click(*title_bar_point(main_window(), "maximize"))
            answered_in_hang(pid, lambda: main_window().rect == restored, f"the window restored {where}")

        # -- in its tab, after the user clicked into it --
        viewer, pid = open_session(1, "InTab")
        j.click(*centre(viewer.rect))
        j.wait(lambda: events("hang", pid), 20, "InTab's viewer to hang")
        j.click(*centre(viewer.rect))  # a click it cannot take now
        title_bar_clicks(pid, "over-a-hung-tab")
        answered_in_hang(pid, lambda: shown("ZeltoVNCManagerNotResponding"), "the note over the hung viewer")
        j.screenshot("hung-tab-note")
        j.click(*dashboard_tab)
        answered_in_hang(pid, lambda: shown("ZeltoVNCManagerDashboard"), "the dashboard after a click on its tab")

        # Closing the program while viewers hang ends it all the same.
        j.click(*title_bar_point(main_window(), "close"))
        j.wait(lambda: program.poll() is not None, 30, "program end after its close button")


def tab_bands(paths):
    """Entering a session's tab from the dashboard (a click on its card,
    whose preview showed the viewer) paints the bands beside the remote
    picture afresh: no pixels of the dashboard's cards are left there."""
    with Journey("tab_bands", paths) as j:
        j.write_config("[Alpha]\nhost=127.0.0.1:5991\n[Beta]\nhost=127.0.0.1:5992\n[Gamma]\nhost=127.0.0.1:5993\n")
        j.install(viewer="contract")
        # A square picture in a wide tab: bands left and right of it.
        program = j.start_program(ZELTO_CONTRACT_BEHAVIOUR="frames=4;aspect=100")
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)

        def bands():
            tree = j.probe()
            viewer = tree.one(cls="vnc_Alpha")
            panel = tree.by_handle(viewer.parent) if viewer else None
            if not panel or panel.cls != "ZeltoVNCManagerHostPanel" or viewer.rect[0] - panel.rect[0] < 20:
                return None
            return [(panel.rect[0], viewer.rect[1], viewer.rect[0] - 2, viewer.rect[3]),
                    (viewer.rect[2] + 2, viewer.rect[1], panel.rect[2], viewer.rect[3])]

        def one_colour(rect):
            pixels = j.grab(rect)
            return pixels == pixels[:3] * (len(pixels) // 3)

        j.click(*dashboard.card_name_centre(1))
        j.wait(bands, 20, "Alpha's viewer fitted in its tab with bands beside it")
        j.click(pages.client[0] + 20, pages.client[1] + TAB_HEIGHT // 2)  # the dashboard's tab
        j.wait(lambda: j.probe().one(cls="ZeltoVNCManagerDashboard"), 10, "the dashboard")
        time.sleep(2)  # the cards painted, Alpha's in its preview
        j.click(*dashboard.card_name_centre(1))
        rects = j.wait(bands, 20, "Alpha's viewer back in its tab")
        time.sleep(2)
        j.screenshot("tab-entered-again")
        for rect in rects:
            check(one_colour(rect), f"the band {rect} beside the picture holds stale pixels")
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")


def menu_item_point(menu, index, count):
    """The centre of item `index` of a pop-up menu of `count` plain items."""
    left, top, right, bottom = menu.client
    height = (bottom - top) / count
    return ((left + right) // 2, int(top + height * index + height / 2))


def tab_mark_point(journey, pages):
    """A point in the menu mark of the right-most tab: the strip's last
    pixel column, scanning from the right, that differs from the empty
    strip (the tab's fill or the mark drawn at its right end)."""
    left, top, right, _ = pages.client
    strip = journey.grab((left, top, right, top + TAB_HEIGHT))
    width = right - left
    empty = strip[(width - 1) * 3:width * 3]
    for x in range(width - 2, -1, -1):
        column = [strip[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(TAB_HEIGHT)]
        if any(pixel != empty for pixel in column):
            return (left + x - 2, top + TAB_HEIGHT // 2)
    raise JourneyFailed("no tab found in the tab strip")


def start_block_xvnc(journey, desktop, size, password, security, log=None):
    """Xvnc on 127.0.0.1 with a VNC password file, the `security` arguments
    and the block picture on its root window; returns its port and the
    environment that reaches its display."""
    width, height = size
    display, port = free_display(400, 500), free_port()
    password_file = journey.folder / "vncpasswd"
    password_file.write_bytes(subprocess.run(["vncpasswd", "-f"], input=(password + "\n").encode(),
                                             capture_output=True, check=True, timeout=30).stdout)
    with open(log or os.devnull, "wb") as server_log:
        journey.start(["Xvnc", f":{display}", "-geometry", f"{width}x{height}", "-depth", "24", "-desktop", desktop,
                       "-rfbauth", str(password_file), "-interface", "127.0.0.1", "-rfbport", str(port),
                       "-nolisten", "tcp", "-AlwaysShared"] + list(security), stderr=server_log)
    journey.wait(lambda: can_connect(port), 15, f"Xvnc on 127.0.0.1:{port}")
    server_env = dict(journey.env(), DISPLAY=f":{display}")
    picture = journey.folder / "server-picture.png"
    subprocess.run(["convert"] + block_picture_commands(width, height) + [str(picture)], check=True, timeout=30)
    subprocess.run(["display", "-window", "root", str(picture)], env=server_env, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return port, server_env


def command_lines_holding(marker):
    """The command lines of this machine's processes that hold `marker`, as
    any local user reads them (/proc/<pid>/cmdline is world-readable; Wine
    puts a Windows process's command line there)."""
    lines = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            text = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if marker in text:
            lines.append(text)
    return lines


def own_viewer(paths):
    """Our own viewer against a real Xvnc with a VNC password: it connects,
    is embedded, answers the aspect ratio (its window in the tab has the
    server's shape), and its snapshot (the toolbar's Snapshot) holds
    exactly the server's screen."""
    with Journey("own_viewer", paths) as j:
        password = "s3cret!"
        # A shape unlike the local screen's (1600 x 1000), which the viewer
        # reports until it knows the desktop.
        width, height = 720, 540
        port, server_env = start_block_xvnc(j, "E2E-Desk", (width, height), password, ["-SecurityTypes", "VncAuth"])

        # A password in the clear, as a hand-written file may hold it.
        j.write_config(f"[Desk]\nhost=127.0.0.1:{port}\npassword={password}\nencoder=Zrle\n")
        j.install(viewer="own")
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        j.click(*dashboard.card_name_centre(1))

        def connected():
            tree = j.probe()
            viewer = tree.one(cls="vnc_Desk")
            return (tree, viewer) if viewer and viewer.text == "E2E-Desk - vncviewer" else None

        tree, viewer = j.wait(connected, 30, "our viewer connected (window title 'E2E-Desk - vncviewer')")
        # It logged in with the password, which its command line never held.
        lines = command_lines_holding("-classname vnc_Desk")
        check(lines, "no process in /proc has the viewer's command line")
        check(all(password not in line for line in lines), f"the password is on a command line: {lines}")
        check(any("-passwordpipe" in line for line in lines), f"our viewer was not given the password pipe: {lines}")
        # The viewer answers the host's aspect-ratio request once it knows the
        # desktop; the host then fits it.
        seen = []

        def fitted():
            found = connected()
            if found:
                seen[:] = [found[1]]
                if abs(found[1].width / found[1].height - width / height) < 0.02:
                    return found
            return None

        found = wait_until(fitted, 15, 0.5)
        check(found, f"the viewer's window never took the server's shape {width}:{height}; last seen {seen}")
        tree, viewer = found
        j.screenshot("desk-open")
        chain = tree.ancestors(viewer)
        check(viewer.root == main.hwnd and chain[0].cls == "ZeltoVNCManagerHostPanel",
              f"our viewer is not embedded in the host panel: {viewer}; ancestors {[str(w) for w in chain]}")
        host = chain[0]
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)
        check(pages is not None, "no page control in the main window")
        check(host.rect[0] <= viewer.rect[0] and viewer.rect[2] <= host.rect[2] and host.rect[1] <= viewer.rect[1]
              and viewer.rect[3] <= host.rect[3], f"the viewer {viewer} does not fit in its host panel {host}")
        check(viewer.width == host.width or viewer.height == host.height,
              f"the viewer {viewer} does not fill its host panel {host} in either direction")

        # The tab's own pixels: the server's blocks, scaled into the viewer's
        # client area as the viewer scales (under Wine the host panel draws
        # the frame the viewer shares; elsewhere the viewer paints itself).
        # The mouse stays off the picture, so no cursor covers a block.
        j.xdotool("mousemove", (main.client[0] + main.client[2]) // 2, main.client[1] + 10)
        wait_picture_shown(j, viewer, (width, height), "the viewer's place in its tab")
        j.screenshot("desk-picture")

        # Snapshot: after Ctrl-Alt-Del, Settings, a separator, Chat, File
        # Transfer and screen 1.
        bar = tree.one(cls="ToolbarWindow32", root=main.hwnd)
        button_width, button_height = bar.button_size
        separator = 8
        j.click(bar.rect[0] + 5 * button_width + separator + button_width // 2, bar.rect[1] + button_height // 2)
        snapshot = j.wait(lambda: sorted(j.pictures.glob("vnc_Desk_*.png")), 15,
                          f"snapshot PNG in the Pictures folder {j.pictures}")[0]
        time.sleep(0.5)  # written in full
        screen = j.folder / "server-screen.png"
        xwd = screen.with_suffix(".xwd")
        subprocess.run(["xwd", "-root", "-silent", "-out", str(xwd)], env=server_env, check=True, timeout=30)
        subprocess.run(["convert", f"xwd:{xwd}", "-alpha", "off", f"png24:{screen}"], check=True, timeout=30)
        server_pixels = subprocess.run(["convert", str(screen), "-depth", "8", "rgb:-"], capture_output=True,
                                       check=True, timeout=30).stdout
        wrong = blocks_wrong(server_pixels, width, height, (width, height), edge=0, tolerance=0, share=1)
        check(not wrong, f"the server's screen {screen} does not show the test picture: " + "; ".join(wrong))
        result = subprocess.run(["compare", "-metric", "AE", str(snapshot), str(screen), "null:"], capture_output=True,
                                text=True, timeout=60)
        differing = result.stderr.strip()
        check(differing == "0", f"the snapshot {snapshot} differs from the server's screen {screen} "
                                f"in {differing} pixels")

        # Back on the dashboard, the viewer runs on in its card's preview,
        # and the card shows the same picture scaled into it.
        j.click(pages.client[0] + 20, pages.client[1] + TAB_HEIGHT // 2)  # the dashboard's tab, first in the strip

        def previewed():
            tree = j.probe()
            viewer = tree.one(cls="vnc_Desk")
            parent = tree.by_handle(viewer.parent) if viewer else None
            return viewer if parent and parent.cls == "ZeltoVNCManagerPreview" else None

        previewing = j.wait(previewed, 10, "our viewer in its card's preview")
        card = dashboard.item_rect(1)
        check(card[0] <= previewing.rect[0] and previewing.rect[2] <= card[2] and card[1] <= previewing.rect[1]
              and previewing.rect[3] <= card[3], f"the previewed viewer {previewing} is not inside its card {card}")
        wait_picture_shown(j, previewing, (width, height), "the card's preview")
        j.screenshot("card-preview")

        # What reaches the server, seen on the server: a terminal there
        # writes every line it is typed to a file.
        typed = j.folder / "typed-on-server.txt"
        j.start(["xterm", "-geometry", "60x6+0+0", "-e", "sh", "-c", f"cat > '{typed}'"], env=server_env)
        subprocess.run(["xdotool", "search", "--sync", "--class", "xterm", "windowfocus", "--sync"], env=server_env,
                       check=True, timeout=30)
        # A click on the preview enters the session (it reaches no remote).
        j.click((previewing.rect[0] + previewing.rect[2]) // 2, (previewing.rect[1] + previewing.rect[3]) // 2)

        def in_tab():
            tree = j.probe()
            viewer = tree.one(cls="vnc_Desk")
            parent = tree.by_handle(viewer.parent) if viewer else None
            return viewer if parent and parent.cls == "ZeltoVNCManagerHostPanel" else None

        j.wait(in_tab, 10, "a click on the card's preview to enter the session's tab")
        j.type("typed-in-session")
        j.key("Return")
        j.wait(lambda: typed.exists() and "typed-in-session" in typed.read_text(errors="replace"), 15,
               "the keys typed in the session's tab on the server")
        # The program's own key leads back to the dashboard from inside the
        # session; what is typed there stays in the program.
        j.key("ctrl+alt+Home")
        j.wait(previewed, 10, "Ctrl+Alt+Home back to the dashboard (the viewer in its card)")
        j.type("typedondashboard")
        j.key("Return")
        time.sleep(2)
        on_server = typed.read_text(errors="replace")
        # Ctrl+Alt+Home would arrive in the terminal as ESC [1;7H.
        check("typedondashboard" not in on_server and "1;7H" not in on_server,
              f"keys typed on the dashboard (or the program's own key) reached the server: {on_server!r}")
        j.screenshot("typed-on-dashboard")
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")
        j.wait(lambda: not j.probe().find(cls="vnc_Desk", visible=None), 10, "our viewer to end with the program")


def wall(paths):
    """Three sessions of our viewer on three Xvnc servers, each of its own
    shape: the wall shows each server's picture in its own tile, keys typed
    on the wall reach no server, and a click on a tile enters its session,
    whose keys then do."""
    with Journey("wall", paths) as j:
        shapes = {"WallOne": (720, 540), "WallTwo": (800, 450), "WallThree": (600, 600)}
        servers = {}
        for name, (width, height) in shapes.items():
            display, port = free_display(400, 500), free_port()
            j.start(["Xvnc", f":{display}", "-geometry", f"{width}x{height}", "-depth", "24", "-SecurityTypes", "None",
                     "-interface", "127.0.0.1", "-rfbport", str(port), "-nolisten", "tcp", "-AlwaysShared"])
            j.wait(lambda: can_connect(port), 15, f"Xvnc on 127.0.0.1:{port}")
            server_env = dict(j.env(), DISPLAY=f":{display}")
            picture = j.folder / f"{name}.png"
            subprocess.run(["convert"] + block_picture_commands(width, height) + [str(picture)], check=True, timeout=30)
            subprocess.run(["display", "-window", "root", str(picture)], env=server_env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            servers[name] = (port, server_env)
        j.write_config("".join(f"[{name}]\nhost=127.0.0.1:{port}\nencoder=Zrle\n"
                               for name, (port, _) in servers.items()))
        j.install(viewer="own")
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)

        def viewer_in(name, host_class):
            tree = j.probe()
            viewer = tree.one(cls=f"vnc_{name}")
            parent = tree.by_handle(viewer.parent) if viewer else None
            return viewer if parent and parent.cls == host_class else None

        for index, name in enumerate(servers, start=1):
            j.click(pages.client[0] + 20, pages.client[1] + TAB_HEIGHT // 2)  # the dashboard's tab
            time.sleep(1)
            j.click(*dashboard.card_name_centre(index))
            j.wait(lambda: viewer_in(name, "ZeltoVNCManagerHostPanel"), 30, f"{name} open in its tab")

        # The wall is the tab after the dashboard's: Ctrl+Tab from there.
        j.key("ctrl+alt+Home")
        time.sleep(1)
        j.key("ctrl+Tab")
        j.park_mouse()
        for name, shape in shapes.items():
            tile = j.wait(lambda: viewer_in(name, "ZeltoVNCManagerPreview"), 15, f"{name} in a tile of the wall")
            wait_picture_shown(j, tile, shape, f"the wall's tile of {name}")
        j.screenshot("wall")

        # Keys on the wall reach no server: a terminal on the first writes what it is typed.
        first = next(iter(servers))
        typed = j.folder / "typed-on-server.txt"
        j.start(["xterm", "-geometry", "60x6+0+0", "-e", "sh", "-c", f"cat > '{typed}'"], env=servers[first][1])
        subprocess.run(["xdotool", "search", "--sync", "--class", "xterm", "windowfocus", "--sync"],
                       env=servers[first][1], check=True, timeout=30)
        time.sleep(1)
        j.type("typedonwall")
        j.key("Tab")
        time.sleep(2)
        on_server = typed.read_text(errors="replace") if typed.exists() else ""
        check("typedonwall" not in on_server, f"keys typed on the wall reached the server: {on_server!r}")

        # A click on the first tile enters its session, whose keys reach its server.
        tile = viewer_in(first, "ZeltoVNCManagerPreview")
        check(tile is not None, f"{first} left the wall before the click")
        j.click((tile.rect[0] + tile.rect[2]) // 2, (tile.rect[1] + tile.rect[3]) // 2)
        j.wait(lambda: viewer_in(first, "ZeltoVNCManagerHostPanel"), 10, f"a click on {first}'s tile to enter its tab")
        j.type("typedinsession")
        j.key("Return")
        j.wait(lambda: typed.exists() and "typedinsession" in typed.read_text(errors="replace"), 15,
               "the keys typed in the session entered from the wall, on its server")
        check("typedonwall" not in typed.read_text(errors="replace"), "keys typed on the wall reached the server")
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")


def master_password(paths):
    """A master password set in the side panel encrypts the file; the next
    start asks for it: the right one shows the cards, a wrong one is said and
    asked again, and the third ends the program with a non-zero exit code,
    leaving the file as it was."""
    with Journey("master_password", paths) as j:
        j.write_config("[Alpha]\nhost=127.0.0.1:5901\n[Beta]\nhost=127.0.0.1:5902\nuser=beta-user\n")
        j.install(viewer=None)
        program = j.start_program()
        main = j.wait_for_main_window()
        j.click(*title_bar_point(main, "menu"))
        button = j.wait(lambda: j.probe().one(cls="Button", text="Set password", root=main.hwnd), 10,
                        "'Set password' in the side panel")
        j.click(*centre(button.rect))

        def dialog(tree):
            return next((w for w in tree.find(cls="ZeltoVNCManagerForm") if w.text == "ZeltoVNC Manager"), None)

        j.wait(lambda: dialog(j.probe()), 10, "password dialog")
        secret = "Open sesame 7"
        j.type(secret)
        j.key("Tab")
        j.type(secret)
        j.screenshot("set-password")
        j.key("Return")
        j.wait(lambda: ini_sections(j.read_config()).get("ZeltoViewer", {}).get("e", "ZeltoVNC Manager configuration")
               != "ZeltoVNC Manager configuration", 15, "an encrypted marker in config.ini")
        text = j.read_config()
        check("127.0.0.1:5901" not in text and "beta-user" not in text,
              "config.ini still holds session values in the clear:\n" + text)
        j.wait(lambda: dialog(j.probe()) is None, 10, "password dialog to close")
        j.close_program(program)

        def start_at_prompt():
            program = j.start_program()
            tree = j.wait(lambda: (lambda t: t if dialog(t) else None)(j.probe()), 30, "the master password prompt")
            main = j.main_window(tree)
            check(main is None, f"the main window shows before the password is given: {main}")
            time.sleep(0.3)
            return program

        program = start_at_prompt()
        j.screenshot("prompt")
        j.type(secret)
        j.key("Return")
        main = j.wait_for_main_window()
        j.park_mouse()
        tree, main, dashboard = main_and_dashboard(j)
        wait_drawn(j, dashboard, 1, "first card after the right password")
        check(item_drawn(j, dashboard, 2), "the right password shows no second card")
        j.screenshot("right-password")
        texts, _ = read_card_in_editor(j, main, 2)
        check(texts[:2] == ["Beta", "127.0.0.1:5902"], f"card 2's editor shows {texts[:2]} after the right password")
        j.close_program(program)

        digest = j.config_digest()
        program = start_at_prompt()

        def incorrect_box(tree):
            return next((w for w in tree.find(cls="#32770") if w.text == "ZeltoVNC Manager"), None)

        # Each wrong password is said and asked again; the third ends the program.
        for attempt in range(1, 4):
            j.type(f"wrong {attempt} " + secret)
            j.key("Return")
            box = j.wait(lambda: incorrect_box(j.probe()), 15, f"'Incorrect password' after wrong password {attempt}")
            check(j.probe().one(cls="Static", text="Incorrect password", root=box.hwnd) is not None,
                  "the message after a wrong password does not say 'Incorrect password'")
            j.screenshot(f"incorrect-password-{attempt}")
            check(program.poll() is None, f"the program ended before the message of wrong password {attempt}")
            ok = j.wait(lambda: j.probe().one(cls="Button", text="OK", root=box.hwnd), 10, "the message's OK button")
            j.click(*centre(ok.rect))
            if attempt < 3:
                j.wait(lambda: dialog(j.probe()) and not incorrect_box(j.probe()), 15,
                       f"the prompt again after wrong password {attempt}")
                time.sleep(0.3)
        j.wait(lambda: program.poll() is not None, 20, "program end after three wrong passwords")
        check(program.returncode != 0, f"the program ended with exit code {program.returncode} after three wrong passwords")
        check(j.main_window() is None, "a main window is left after the wrong passwords")
        check(j.config_digest() == digest, "config.ini changed after a wrong password")


def hand_written_files(paths):
    """Files written by hand read as their writer meant them: an ANSI
    (Windows-1252) file with umlauts, and one with bare CR line ends."""
    with Journey("hand_written_files", paths) as j:
        j.install(viewer=None)
        check(j.ansi_code_page == 1252, f"the prefix's ANSI code page is {j.ansi_code_page}; the ANSI fixture is "
                                        "written in Windows-1252")
        cases = [
            ("ansi_cp1252.ini", [(1, ["Büro", "127.0.0.1:5911"], "Jürgen"), (2, ["Größe", "127.0.0.1:5912"], None)]),
            ("cr_only.ini", [(1, ["Alpha", "127.0.0.1:5921"], None), (2, ["Beta", "127.0.0.1:5922"], "beta-user")]),
        ]
        for fixture, cards in cases:
            data = (FIXTURES / fixture).read_bytes()
            j.config.parent.mkdir(parents=True, exist_ok=True)
            j.config.write_bytes(data)
            program = j.start_program()
            j.wait_for_main_window()
            j.park_mouse()
            _, main, dashboard = main_and_dashboard(j)
            wait_drawn(j, dashboard, 1, f"first card of {fixture}")
            check(not item_drawn(j, dashboard, len(cards) + 1), f"{fixture}: more cards than sessions")
            j.screenshot(fixture.replace(".ini", ""))
            for index, expected, user in cards:
                check(item_drawn(j, dashboard, index), f"{fixture}: no card {index}")
                texts, _ = read_card_in_editor(j, main, index)
                check(texts[:2] == expected, f"{fixture}: card {index}'s editor shows {texts[:2]}, expected {expected}")
                if user is not None:
                    check(user in texts, f"{fixture}: card {index}'s editor shows no user {user!r}: {texts}")
            j.close_program(program)


def status_hint(journey, dashboard, index, start):
    """The tooltip of card `index`'s status light once it begins with
    `start`, else the last text seen (None when no tooltip showed). The
    mouse moves over the light a pixel at a time, as a hand does: the
    tooltip shows after the mouse has rested on its area."""
    journey.park_mouse()
    x, y = centre(dashboard.card_part(index, CARD_STATUS))
    seen = []

    def shown():
        journey.xdotool("mousemove", x + len(seen) % 5, y)
        time.sleep(0.3)
        journey.xdotool("mousemove", x + len(seen) % 5 + 1, y)
        time.sleep(0.8)
        tips = [w.text for w in journey.probe().find(cls="tooltips_class32") if w.text]
        seen.append(tips[0] if tips else None)
        return seen[-1] if seen[-1] and seen[-1].startswith(start) else None

    return wait_until(shown, 10, 0.1) or (seen[-1] if seen else None)


def greeting_alive_check(paths):
    """A card whose server answers no UDP alive check but greets on TCP as a
    VNC server (a plain Xvnc) turns online, and its light says how; the
    check never starts a login on the server. A card answered by the UDP
    responder and one whose port is silent stand beside it, and an Xvnc
    with a UDP echo beside it. Over three starts of the program, the echoed
    server sees no connection at all and the plain one only the first
    start's greeting (kept in the state file): neither counts a failure."""
    with Journey("greeting_alive_check", paths) as j:
        steady = UdpEchoResponder()
        silent = free_port()
        server_log = j.folder / "xvnc.log"
        echoed_log = j.folder / "xvnc-echoed.log"
        echo = None
        try:
            port, _ = start_block_xvnc(j, "E2E-Greeting", (640, 480), "s3cret!", ["-SecurityTypes", "VncAuth"],
                                       log=server_log)
            echoed_port, _ = start_block_xvnc(j, "E2E-Echoed", (640, 480), "s3cret!", ["-SecurityTypes", "VncAuth"],
                                              log=echoed_log)
            echo = UdpEchoResponder(port=echoed_port)
            # start_block_xvnc's own wait connected once to each.
            accepted_before = {named_log: named_log.read_text(errors="replace").count("Connections: accepted")
                               for named_log in (server_log, echoed_log)}
            j.write_config("[Greeting]\nhost=127.0.0.1:%d\n[Steady]\nhost=127.0.0.1:%d\n[Silent]\nhost=127.0.0.1:%d\n"
                           "[Echoed]\nhost=127.0.0.1:%d\n" % (port, steady.port, silent, echoed_port))
            j.install(viewer=None)
            for start in range(3):
                program = j.start_program()
                j.wait_for_main_window()
                j.park_mouse()
                _, _, dashboard = main_and_dashboard(j)

                def online():
                    greeting, udp, quiet, echoed = (status_picture(j, dashboard, i) for i in (1, 2, 3, 4))
                    return greeting == udp == echoed and greeting != quiet

                j.wait(online, 25, "online picture on the greeting card and the echoed Xvnc's (the UDP-answered "
                                   "card's, unlike the silent card's)", step=0.5)
                check(steady.answered >= 1, "the UDP-answered card turned online without asking its responder")
                if start == 0:
                    j.screenshot("greeting-online")
                    # The light says which answer it had, one card after another.
                    for index, begin in ((1, "Answered the VNC greeting"), (2, "Answered the UDP alive check"),
                                         (3, "No answer since"), (4, "Answered the UDP alive check")):
                        hint = status_hint(j, dashboard, index, begin)
                        check(hint and hint.startswith(begin), f"card {index}'s light says {hint!r}, expected {begin} ...")
                        j.screenshot(f"hint-card-{index}")
                    j.park_mouse()
                j.close_program(program)
            text = server_log.read_text(errors="replace")
            check("Client requests security type" not in text,
                  "the alive check went past the greeting into a login:\n" + text[-2000:])
            for named_log, allowed in ((server_log, 1), (echoed_log, 0)):
                text = named_log.read_text(errors="replace")
                accepted = text.count("Connections: accepted") - accepted_before[named_log]
                log(f"{named_log.name}: {accepted} connection(s) by the alive check over three starts")
                check(accepted <= allowed, f"{named_log.name}: {accepted} connections by the alive check, at most "
                      f"{allowed}:\n" + text[-2000:])
                check("Too many security failures" not in text and "blacklist" not in text.lower(),
                      f"{named_log.name} counted the checks as failed logins:\n" + text[-2000:])
        finally:
            steady.stop()
            if echo:
                echo.stop()


def viewer_beside_program(paths):
    """The viewer is started from the program's own folder only: with none
    there, a vncviewer.exe in the current folder never runs (it would get
    the session's password); the launch fails and no tab opens."""
    with Journey("viewer_beside_program", paths) as j:
        j.write_config("[Alpha]\nhost=127.0.0.1:5999\npassword=secret\n")
        j.install(viewer=None)
        planted = j.folder / "vncviewer.exe"  # the program's current folder
        shutil.copy2(paths.contract_viewer, planted)
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        j.click(*dashboard.card_name_centre(1))
        time.sleep(5)  # a start would have logged within this
        j.screenshot("no-viewer-beside")
        starts = [e for e in j.contract_events() if e[1] in ("start", "argv", "cmdline")]
        check(not starts, f"the vncviewer.exe of the current folder ran: {starts}")
        check(j.probe().one(cls="vnc_Alpha", visible=None) is None, "a viewer window showed up")
        check(program.poll() is None, "the program ended")
        j.close_program(program)


def password_prompt(paths):
    """A session without a password against a server that asks for one: our
    viewer, embedded in its tab, asks with a masked prompt that lies over the
    tab; Escape cancels without a failed login on the server; "Try again"
    (Enter) asks again, and the password typed (Enter) logs in."""
    with Journey("password_prompt", paths) as j:
        password = "s3cret!"
        server_log = j.folder / "xvnc.log"
        port, _ = start_block_xvnc(j, "E2E-Ask", (720, 540), password, ["-SecurityTypes", "VncAuth"], log=server_log)
        j.write_config(f"[Ask]\nhost=127.0.0.1:{port}\nencoder=Zrle\n")
        j.install(viewer="own")
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)
        j.click(*dashboard.card_name_centre(1))

        def prompt():
            # Shown, with the viewer embedded in its tab and the prompt over it.
            tree = j.probe()
            found = tree.one(text="vncviewer: password", visible=True)
            viewer = tree.one(cls="vnc_Ask")
            chain = tree.ancestors(viewer) if viewer else []
            if not (found and chain and chain[0].cls == "ZeltoVNCManagerHostPanel"):
                return None
            x, y = centre(found.rect)
            host = chain[0]
            over = host.rect[0] <= x <= host.rect[2] and host.rect[1] <= y <= host.rect[3]
            return (tree, found, viewer, host) if over else None

        tree, shown, viewer, host = j.wait(prompt, 30, "the viewer's password prompt over its tab")
        time.sleep(0.5)
        j.screenshot("prompt-in-tab")
        check(shown.pid == viewer.pid, "the prompt is not the viewer's own window")

        def field_with_keyboard():
            # Embedding gives the viewer the keyboard; the modal prompt takes it back.
            tree = j.probe()
            field = tree.one(cls="Edit", parent=shown.hwnd)
            return field if field and field.focus else None

        field = j.wait(field_with_keyboard, 5, "the keyboard in the prompt's password field")

        def failures():
            text = server_log.read_text(errors="replace")
            return [f for f in ("Authentication failure", "AuthFailure", "blacklisted") if f in text]

        # Under Xvfb, with no window manager, the keyboard follows a click.
        j.click(*centre(field.rect))
        j.key("Escape")
        j.wait(lambda: j.probe().one(text="vncviewer: password", visible=True) is None, 10, "the prompt to close")
        time.sleep(1)
        j.screenshot("prompt-cancelled")
        check(not failures(), f"Cancel cost a failed login: {failures()}")

        # The viewer's picture, below its message and "Try again" button: Enter tries again.
        j.click((viewer.client[0] + viewer.client[2]) // 2, viewer.client[3] - 40)
        j.key("Return")
        tree, shown, viewer, host = j.wait(prompt, 20, "the prompt again after 'Try again'")
        time.sleep(0.5)
        field = tree.one(cls="Edit", parent=shown.hwnd)
        check(field and field.style & 0x20, f"the password field is not masked (ES_PASSWORD): {field}")
        j.click(*centre(field.rect))
        j.type(password)
        j.key("Return")
        j.wait(lambda: (lambda v: v if v and v.text == "E2E-Ask - vncviewer" else None)(j.probe().one(cls="vnc_Ask")),
               30, "our viewer connected with the password typed (title 'E2E-Ask - vncviewer')")
        time.sleep(0.5)
        j.screenshot("prompt-connected")
        check(not failures(), f"a failed login: {failures()}")
        j.key("ctrl+alt+Home")  # the keyboard back from the remote machine to the program
        time.sleep(0.5)
        j.close_program(program)


def certificate_dialog(tree):
    return tree.one(text="vncviewer: server certificate", visible=True)


def trusted_certificate(paths):
    """An X509Vnc session with "TLS" as its encryption plug-in: opened from
    its card, our viewer asks about the server's self-signed certificate;
    "Always trust this certificate for localhost:PORT" connects and the tab shows
    the server's picture; opened again, the session connects without asking."""
    with Journey("trusted_certificate", paths) as j:
        password, size = "s3cret!", (720, 540)
        cert, key = j.folder / "cert.pem", j.folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out",
                        str(cert), "-days", "2", "-subj", "/CN=localhost",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"], check=True, capture_output=True,
                       timeout=60)
        fingerprint = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-fingerprint", "-sha256"],
                                     check=True, capture_output=True, text=True, timeout=30).stdout
        fingerprint = fingerprint.strip().split("=", 1)[1].replace(":", "").lower()
        server_log = j.folder / "xvnc.log"
        port, _ = start_block_xvnc(j, "E2E-TLS", size, password,
                                   ["-SecurityTypes", "X509Vnc", "-X509Cert", str(cert), "-X509Key", str(key)],
                                   log=server_log)
        j.write_config(f"[Secure]\nhost=localhost:{port}\npassword={password}\nencoder=Zrle\n"
                       "encryptionPlugin=TLS\nuseEncryption=1\n")
        j.install(viewer="own")
        trust_file = j.appdata / "ZeltoVNC Viewer" / "trusted-certificates.txt"
        program = j.start_program()
        j.wait_for_main_window()
        tree, main, dashboard = main_and_dashboard(j)

        def connected():
            tree = j.probe()
            viewer = tree.one(cls="vnc_Secure")
            return (tree, viewer) if viewer and viewer.text == "E2E-TLS - vncviewer" else None

        def open_session(times):
            j.click(*dashboard.card_name_centre(1))
            j.xdotool("mousemove", (main.client[0] + main.client[2]) // 2, main.client[1] + 10)
            return j.wait(lambda: connected() or (lambda t: t if certificate_dialog(t) else None)(j.probe()), 30,
                          f"our viewer connected or asking about the certificate ({times})")

        found = open_session("first opening")
        check(not isinstance(found, tuple), "the first opening connected without asking about a self-signed "
                                            "certificate")
        tree = found
        dialog = certificate_dialog(tree)
        buttons = {w.text: w for w in tree.find(cls="Button", root=dialog.root)}
        always = buttons.get(f"Always trust this certificate for localhost:{port}")
        check(always is not None and "Connect this time" in buttons and "Cancel" in buttons,
              f"the certificate dialog's buttons are {list(buttons)}")
        j.screenshot("certificate-dialog")
        j.click(*centre(always.rect))
        tree, viewer = j.wait(connected, 30, "our viewer connected after 'Always trust' (title 'E2E-TLS - vncviewer')")
        check(certificate_dialog(j.probe()) is None, "the certificate dialog stays after its answer")
        check(tree.ancestors(viewer) and tree.ancestors(viewer)[0].cls == "ZeltoVNCManagerHostPanel",
              f"our viewer is not embedded in its tab: {viewer}")
        wait_picture_shown(j, viewer, size, "the encrypted session's tab")
        j.screenshot("encrypted-picture")
        check(trust_file.exists() and fingerprint in trust_file.read_text().lower()
              and "localhost" in trust_file.read_text(), f"the trust file {trust_file} does not hold the certificate")

        # Closed (the tab menu's first item, Close), then opened again: no
        # question this time.
        pages = tree.one(cls="ZeltoVNCManagerPageControl", root=main.hwnd)
        j.click(*tab_mark_point(j, pages), button=3)
        menu = j.wait(lambda: j.probe().find(cls="#32768"), 10, "the tab menu")[0]
        j.click(*menu_item_point(menu, 0, 6))
        j.wait(lambda: not j.probe().find(cls="vnc_Secure", visible=None), 15, "the session to close (the tab menu's Close)")
        j.wait(lambda: j.probe().one(cls="ZeltoVNCManagerDashboard"), 10, "the dashboard after the session closed")
        found = open_session("second opening")
        check(isinstance(found, tuple), "the second opening asked about the trusted certificate again")
        wait_picture_shown(j, found[1], size, "the encrypted session's tab, opened again")
        j.screenshot("second-opening")
        text = server_log.read_text(errors="replace")
        check(text.count("X509Vnc (261)") >= 2, "Xvnc's log shows fewer than two X509Vnc logins")
        # Alt+F4 would go to the remote machine: the session has the keyboard.
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")


def import_vnc_file(paths):
    """A .vnc connection file of the common ini form, its password as the
    hex of the VNC-obfuscated password (made here with openssl), imported
    with `--import`: the preview shows the row, "Import 1 session" writes
    it, and its card opens the server through our viewer with that
    password."""
    with Journey("import_vnc_file", paths) as j:
        password = "s3cret!"
        width, height = 640, 480
        port, _ = start_block_xvnc(j, "E2E-Import", (width, height), password, ["-SecurityTypes", "VncAuth"])
        # VNC's fixed key, its bits reversed as DES takes them.
        obfuscated = subprocess.run(
            ["openssl", "enc", "-des-ecb", "-nopad", "-K", "e84ad660c4721ae0", "-provider", "legacy", "-provider",
             "default"], input=password.encode() + b"\0", capture_output=True, check=True, timeout=30).stdout.hex()
        vnc_file = j.folder / "office.vnc"
        vnc_file.write_text(f"[connection]\r\nhost=127.0.0.1\r\nport={port}\r\npassword={obfuscated}\r\n"
                            "[options]\r\nviewonly=0\r\n", encoding="ascii")
        j.install(viewer="own")
        program = j.start(["wine", str(j.bin / "ZeltoVNCManager.exe"), "--import", windows_path(vnc_file)],
                          cwd=j.folder, env=j.env(ZELTO_CONTRACT_LOG=windows_path(j.contract_log)))
        j.wait_for_main_window()

        def import_button():
            found = [w for w in j.probe().find(cls="Button") if w.text == "Import 1 session"]
            return found[0] if found else None

        button = j.wait(import_button, 30, "the import preview's \"Import 1 session\" button")
        j.screenshot("import-preview")
        j.click(*centre(button.rect))
        j.wait(lambda: import_button() is None, 15, "the preview to close after Import")
        name = f"127.0.0.1:{port}"
        j.wait(lambda: j.config.exists() and f"[{name}]" in j.read_config(), 15,
               f"the imported session [{name}] in the configuration file")
        j.screenshot("imported")
        # The undo bar ("1 session imported. Undo") stands above the cards
        # for ten seconds; the card is clicked where it stands after it.
        time.sleep(11)
        tree, main, dashboard = main_and_dashboard(j)
        j.click(*dashboard.card_name_centre(1))

        def connected():
            found = j.probe().find(text="E2E-Import - vncviewer", visible=None)
            return found[0] if found else None

        j.wait(connected, 30, "our viewer connected with the imported password (title 'E2E-Import - vncviewer')")
        j.screenshot("imported-session-open")
        # Alt+F4 would go to the remote machine: the session has the keyboard.
        j.click(*title_bar_point(main, "close"))
        j.wait(lambda: program.poll() is not None, 20, "program end after its close button")


def hand_over(paths):
    """`ZeltoVNCManager.exe "clock"` while the program runs: the second copy
    hands the name to the first and ends; the first opens the session (its
    name in another letter case) in a tab. An unknown name is said on the
    dashboard. Without a running copy the name opens after start-up."""
    with Journey("hand_over", paths) as j:
        j.write_config("[Clock]\nhost=127.0.0.1:5999\n[Other]\nhost=127.0.0.1:5998\n")
        j.install(viewer="contract")
        first = j.start_program()
        main = j.wait_for_main_window()
        env = j.env(ZELTO_CONTRACT_LOG=windows_path(j.contract_log))

        def another_copy(*args):
            return j.start(["wine", str(j.bin / "ZeltoVNCManager.exe"), *args], cwd=j.folder, env=env)

        def viewer_window(class_name):
            # Found once embedded: a viewer's window shows on its own for a
            # moment before the program takes it in.
            tree = j.probe()
            found = tree.find(cls=class_name, visible=None)
            return (tree, found[0]) if len(found) == 1 and found[0].parent != "0" else None

        second = another_copy("clock")
        j.wait(lambda: second.poll() is not None, 30, "the second copy to hand the name over and end")
        tree, clock = j.wait(lambda: viewer_window("vnc_Clock"), 20, "the viewer of Clock")
        check(clock.root == main.hwnd, f"Clock's viewer is not inside the first copy's window: {clock}")
        mains = tree.find(cls="ZeltoVNCManagerForm", text="ZeltoVNC  Manager", visible=None)
        check(len(mains) == 1, f"expected one main window, found {[str(w) for w in mains]}")
        check(first.poll() is None, "the first copy ended")
        starts = [e for e in j.contract_events() if e[1] == "start"]
        check(len(starts) == 1, f"expected one viewer, the log names {len(starts)}")
        j.screenshot("clock-handed-over")

        # Again, while Clock is open: no second viewer.
        third = another_copy("Clock")
        j.wait(lambda: third.poll() is not None, 30, "the third copy to end")
        time.sleep(1)
        starts = [e for e in j.contract_events() if e[1] == "start"]
        check(len(starts) == 1, f"Clock opened twice: {len(starts)} viewers")
        j.close_program(first)

        # No copy running: the name opens after start-up.
        alone = another_copy("Other")
        j.wait(lambda: j.main_window(), 30, "the main window of the copy started with a name")
        j.wait(lambda: viewer_window("vnc_Other"), 20, "the viewer of Other")
        j.screenshot("other-at-start")
        j.close_program(alone)

        # The first copy still starting, at the master password prompt: a
        # copy started with a name hands it over instead of becoming a
        # second program with a second prompt.
        secret = "Open sesame 1234"  # sixteen bytes, openssl's Blowfish key length
        j.write_config(f"[ZeltoViewer]\ne={encrypted_value('ZeltoVNC Manager configuration', secret)}\n"
                       f"[Clock]\nhost={encrypted_value('127.0.0.1:5999', secret)}\n")

        def prompts():
            return [w for w in j.probe().find(cls="ZeltoVNCManagerForm") if w.text == "ZeltoVNC Manager"]

        starting = j.start_program()
        j.wait(lambda: len(prompts()) == 1, 30, "the master password prompt")
        during = another_copy("Clock")
        j.wait(lambda: during.poll() is not None, 30, "the copy started during the prompt to hand the name over and end")
        check(len(prompts()) == 1, f"a second prompt showed: {[str(w) for w in prompts()]}")
        j.type(secret)
        j.key("Return")
        tree, clock = j.wait(lambda: viewer_window("vnc_Clock"), 30, "the viewer of Clock after the password")
        main = j.main_window(tree)
        check(main is not None and clock.root == main.hwnd, f"Clock's viewer is not in the first copy's window: {clock}")
        j.screenshot("clock-after-prompt")
        j.close_program(starting)


def encrypted_value(text, password):
    """A text as the program stores it under a master password: its bytes
    padded with zeros to 1024, Blowfish in ECB mode keyed with the password's
    bytes, 2048 uppercase hexadecimal digits."""
    key = password.encode("ascii")
    assert len(key) == 16, "openssl keys Blowfish with sixteen bytes"
    plain = text.encode("ascii").ljust(1024, b"\0")
    cipher = subprocess.run(["openssl", "enc", "-bf-ecb", "-nopad", "-K", key.hex(), "-provider", "legacy",
                             "-provider", "default"], input=plain, capture_output=True, check=True).stdout
    return cipher.hex().upper()


JOURNEYS = {f.__name__: f for f in (first_start, create_session, alive_check, contract_viewer, hung_viewer, tab_bands, own_viewer,
                                      master_password, hand_written_files, greeting_alive_check,
                                      trusted_certificate, wall, hand_over, import_vnc_file,
                                      viewer_beside_program, password_prompt)}


def main():
    # A run that is ended (CTest's time limit) still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("manager", "own-viewer", "contract-viewer", "probe", "work", "prefix"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("what", nargs="+")
    paths = parser.parse_args()
    for option in ("manager", "own_viewer", "contract_viewer", "probe", "work", "prefix"):
        setattr(paths, option, pathlib.Path(getattr(paths, option)).resolve())
    if paths.what == ["make-prefix"]:
        started = time.monotonic()
        setup_prefix(paths.prefix)
        log(f"prefix {paths.prefix} made in {time.monotonic() - started:.1f} s")
        return 0
    if paths.what == ["remove-prefix"]:
        remove_prefix(paths.prefix)
        return 0
    selected = list(JOURNEYS) if paths.what == ["all"] else paths.what
    unknown = [name for name in selected if name not in JOURNEYS]
    if unknown:
        parser.error(f"unknown journeys {unknown}; known: {list(JOURNEYS)}")
    if paths.what == ["all"]:
        setup_prefix(paths.prefix)
    elif not (paths.prefix / ".e2e-ready").exists():
        parser.error(f"no prefix at {paths.prefix}: run make-prefix first")
    try:
        return run_journeys(JOURNEYS, selected, paths)
    finally:
        if paths.what == ["all"]:
            remove_prefix(paths.prefix)


if __name__ == "__main__":
    sys.exit(main())
