"""The pieces a test class sets up, each ended when its owner is done: a test (given `self`, in
setUp or a test) or the whole class (given `cls`, in setUpClass).

    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "1280x800")
    def setUp(self):
        self.home = fixtures.user_home(self)
        self.program = fixtures.resident(self, self.session, self.home)
"""
from .notifications import Notifications
from .program import Program, UserHome
from .resident import start_resident
from .sharing_service import SharingService
from .x_session import XSession


def when_done(owner, cleanup):
    """Runs `cleanup` after the test `owner`, or after every test of the class `owner`."""
    if isinstance(owner, type):
        owner.addClassCleanup(cleanup)
    else:
        owner.addCleanup(cleanup)


def x_session(owner, size="1280x800"):
    session = XSession(size)
    when_done(owner, session.close)
    return session


def user_home(owner):
    home = UserHome()
    when_done(owner, home.remove)
    return home


def program(owner, session, home, **options):
    """The program started, without waiting for anything (see Program)."""
    started = Program(session, home, **options)
    when_done(owner, started.stop)
    return started


def resident(owner, session, home, extra_env=None):
    """The program once start-up is done and its overlay waits (see start_resident)."""
    started = start_resident(session, home, extra_env=extra_env)
    when_done(owner, started.stop)
    return started


def notifications(session):
    """The session's notification daemon started, and a reader of what it shows."""
    session.start_notifications()
    return Notifications(session)


def sharing_service(owner, session):
    service = SharingService(session)
    when_done(owner, service.close)
    return service
