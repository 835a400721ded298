"""A real FTP server for the tests: pyftpdlib on a loopback address.

Usage: ftp_server.py ADDRESS PORT LIFETIME_SECONDS [--only=active|--only=passive]
                     USER:PASSWORD:HOME:PERMISSIONS ...
PORT 0 picks a free port. --only refuses the data connections of the other mode. Prints "PORT <n>" once it listens, then serves until
stdin closes, it is terminated, or LIFETIME_SECONDS have passed.
"""
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    # File names are bytes in the scale's code page, not UTF-8: keep them as they are.
    unicode_errors = "surrogateescape"
    # Refuse a wrong password at once, as the scales do, so login retries are quick to test.
    auth_failed_timeout = 0.05


def refuse(handler, line):
    handler.respond("502 Not offered by this server.")


class ActiveOnlyHandler(Handler):
    ftp_PASV = refuse
    ftp_EPSV = refuse


class PassiveOnlyHandler(Handler):
    ftp_PORT = refuse
    ftp_EPRT = refuse


def main():
    address, port, lifetime = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    accounts = sys.argv[4:]
    handler = Handler
    if accounts and accounts[0].startswith("--only="):
        handler = {"--only=active": ActiveOnlyHandler,
                   "--only=passive": PassiveOnlyHandler}[accounts.pop(0)]
    authorizer = DummyAuthorizer()
    for account in accounts:
        user, password, home, permissions = account.split(":", 3)
        authorizer.add_user(user, password, home, perm=permissions)
    handler.authorizer = authorizer
    server = FTPServer((address, port), handler)
    print("PORT", server.socket.getsockname()[1], flush=True)

    def stop_when_parent_goes():
        sys.stdin.read()
        server.close_all()

    threading.Thread(target=stop_when_parent_goes, daemon=True).start()
    timer = threading.Timer(lifetime, server.close_all)
    timer.daemon = True
    timer.start()
    server.serve_forever(timeout=0.2, blocking=True, handle_exit=True)


if __name__ == "__main__":
    main()
