"""Shared harness of the end-to-end tests (standard library only).

x_session -- a private X display (Xvfb) and what a desktop test needs around it: a compositor,
             a tray host, a session bus with a notification daemon, and the X client tools.
program   -- the real program started in a private home, its log lines read as they come.
overlay   -- a capture's overlay page driven from outside: select, click its buttons, read the
             clipboard's image.
resident  -- the program resident and ready for a trigger; a capture started and ended; the log
             records and texts the tests look for.
fixtures  -- these pieces for a test class, each ended with the test or the class that set it up.
window_manager -- a real window manager (openbox, fluxbox, xfwm4, metacity), with or without a
             compositor, on the X session.

A test file puts tests/e2e on its import path (sys.path) and imports `lib.x_session`, `lib.program`.
"""
