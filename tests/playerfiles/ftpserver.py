"""A loopback FTP server for the tests: ftpserver.py USER PASSWORD HOME [GATE].

Listens on 127.0.0.1 on a free port, prints that port on the first line of its output and
serves until it is killed. USER gets every right in HOME.

With GATE (a file path), a data transfer holds after each block it sends or receives while
that file exists, and goes on once it is removed: a test holds a transfer in the middle for
as long as it needs, whatever the machine's speed. Data connections then take at most a
small receive window (16 kB asked), so what a held upload has in flight stays small.

A file whose name begins with "unreadable" is refused on RETR, as a file the server cannot
read (the tests may run as root, for whom no file mode forbids reading). A stored file whose
name begins with "cut" keeps only the first half of its bytes once its transfer has been
confirmed, as on a server that keeps less than it took and says nothing of it.
"""
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, PassiveDTP
from pyftpdlib.servers import FTPServer


class GatedDTPHandler(DTPHandler):
    gate = None

    def __init__(self, sock, cmd_channel):
        self._waiter = None
        super().__init__(sock, cmd_channel)

    def use_sendfile(self):
        return False  # every block goes through send(), where the gate is checked

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        self._hold()
        return chunk

    def send(self, data):
        sent = super().send(data)
        self._hold()
        return sent

    def _hold(self):
        if self._waiter is None and os.path.exists(self.gate):
            self.del_channel()
            self._waiter = self.ioloop.call_every(0.01, self._check, _errback=self.handle_error)

    def _check(self):
        if os.path.exists(self.gate):
            return
        self._waiter.cancel()
        self._waiter = None
        self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

    def close(self):
        if self._waiter is not None:
            self._waiter.cancel()
            self._waiter = None
        super().close()


class TestFTPHandler(FTPHandler):
    def ftp_RETR(self, file):
        if os.path.basename(file).startswith("unreadable"):
            self.respond("550 Cannot read the file.")
            return
        return super().ftp_RETR(file)

    def on_file_received(self, file):
        if os.path.basename(file).startswith("cut"):
            os.truncate(file, os.path.getsize(file) // 2)


class SmallWindowPassiveDTP(PassiveDTP):
    def __init__(self, cmd_channel, extmode=False):
        super().__init__(cmd_channel, extmode)
        # accepted data connections take the listener's receive buffer
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)


def main():
    user, password, home = sys.argv[1], sys.argv[2], sys.argv[3]
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")
    handler = TestFTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    if len(sys.argv) > 4:
        GatedDTPHandler.gate = sys.argv[4]
        handler.dtp_handler = GatedDTPHandler
        handler.passive_dtp = SmallWindowPassiveDTP
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
