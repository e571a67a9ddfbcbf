"""The real program resident in the tray, ready for a trigger, and the capture a trigger starts.

    write_settings(home, hotkey="Ctrl+Shift+S")    # config.json: the defaults with these changed
    program = start_resident(session, home)         # returns once start-up is done and overlay-0 waits
    start_capture(session, program)                  # a second start triggers; the overlay takes input
    end_capture(session, program)                    # Escape; waits until a fresh overlay waits
    ... another trigger (the hotkey, the tray) ...
    cancel_capture(session, program)                 # waits for the overlay shown, then Escape
    capture_and_click(session, program, (l, t, r, b), "copy")  # hotkey, selection, an action of its bar

The patterns below are the log records of a capture's life on a one-monitor screen (re.search).
"""
import json
import os

from . import overlay
from .program import Program

DEFAULT_SETTINGS = {"hotkey": "PrintScreen", "copyLinkAfterUpload": True, "showNotification": True,
                    "imageFormat": "png", "agentMode": False, "startWithWindows": False}

READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
PRELOADED = r"preload: overlay overlay-0 criado$"
SHOWN = r"show_overlay: overlay-0$"
FAST_PATH = r"do_start_capture: fast path — 1 overlay\(s\) pré-carregado\(s\)$"
ANY_PATH = r"do_start_capture: (fast|adopted|slow) path"
KEPT = r"do_start_capture: (fast|adopted) path"  # the windows it found serve, none is made anew
REFUSED = r"\[DEBUG\] do_start_capture: já capturando, ignorado$"

# What it shows: the notification of a first start, the tray menu before and once an update is found,
# the title of its settings window (an xdotool --name pattern).
WELCOME = ("Vistrel iniciado", "Vistrel está rodando na bandeja do sistema.\n"
           "Se o ícone não aparecer, clique em ^ na barra de tarefas para fixá-lo.\n"
           "Use PrtSc ou Ctrl+Shift+S para capturar.")
FIRST_MENU = ["Capturar Tela", "-", "Configurações", "Procurar atualizações", "-", "Sair"]
SETTINGS_TITLE = "^Configurações - Vistrel$"


def update_menu(version):
    return ["Atualizar para v" + version, "-", "Capturar Tela", "-", "Configurações", "-", "Sair"]


def settings_path(home):
    return os.path.join(home.config_folder, "config.json")


def write_settings(home, **changes):
    os.makedirs(home.config_folder, exist_ok=True)
    with open(settings_path(home), "w") as f:
        json.dump(dict(DEFAULT_SETTINGS, **changes), f, indent=2)


def start_resident(session, home, extra_env=None):
    program = Program(session, home, extra_env=extra_env)
    try:
        program.wait_for_log(r"setup: concluído")
        program.wait_for_log(READY)
    except BaseException:
        program.stop()
        raise
    return program


def whole_screen(session):
    return (0, 0, session.width, session.height)


def start_capture(session, program, path=ANY_PATH):
    """A second start of the executable triggers a capture; returns once the capture went `path`
    and its overlay, shown over the whole screen, takes input."""
    launch = program.second_launch()
    if launch.returncode != 0:
        raise AssertionError("the second start ended with %d: %s" % (launch.returncode, launch.stderr))
    program.wait_for_log(path)
    program.wait_for_log(SHOWN)
    overlay.wait_for_input(session, whole_screen(session))


def end_capture(session, program):
    """Escape on the shown capture; returns once a fresh overlay is made and waits."""
    session.run("xdotool", "key", "Escape")
    program.wait_for_logs(PRELOADED, READY)


def cancel_capture(session, program):
    """Ends the capture a trigger is showing with Escape, once it takes input, and waits for the
    overlay to be ready for the next."""
    program.wait_for_log(SHOWN)
    overlay.wait_for_input(session, whole_screen(session))
    end_capture(session, program)


def capture_and_click(session, program, selection, action):
    """Starts a capture with the hotkey, selects `selection` (left, top, right, bottom) and clicks
    `action` on its bar."""
    program.mark()
    session.run("xdotool", "key", "Print")
    program.wait_for_log(SHOWN)
    overlay.wait_for_input(session, whole_screen(session))
    overlay.drag_select(session, *selection)
    overlay.click_action(session, selection, action)
