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

A file whose name begins with "short" is listed and sized (SIZE) at 4294967296 bytes, while
its RETR sends what the file holds and confirms it. A file whose name begins with "endless"
is listed and sized as it is, while its RETR sends bytes without end. A DELE of a name that
holds "550gone" removes the file and answers 550; of one that holds "550kept", answers 550 and
keeps it. A name that holds "twice" is listed twice: first as a file of 1 byte, then
as it is.
"""
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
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

    def handle_read(self):
        super().handle_read()
        failing = self.file_obj is not None and os.path.basename(self.file_obj.name).startswith("fail")
        if failing and self.tot_bytes_received >= 50000 and not self._closed:
            # as pyftpdlib fails a transfer whose file cannot be written
            self.file_obj.flush()
            self.file_obj.truncate(50000)
            self._resp = ("426 No space left on device; transfer aborted.", logging.debug)
            self.close()

    handle_read_event = handle_read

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
    home = None

    def ftp_SIZE(self, path):
        name = os.path.basename(path)
        if os.path.exists(os.path.join(self.home, ".nosize")):
            self.respond("502 Command not implemented.")
        elif "size550" in name:
            self.respond("550 Cannot tell the size.")
        elif "size500" in name:
            self.respond("500 Command not understood.")
        else:
            super().ftp_SIZE(path)

    def ftp_DELE(self, path):
        name = os.path.basename(path)
        if "keep" in name:
            self.respond("250 File removed.")
            return path
        if "550gone" in name:
            os.remove(path)
            self.respond("550 Could not delete the file.")
            return None
        if "550kept" in name:
            self.respond("550 Could not delete the file.")
            return None
        return super().ftp_DELE(path)

    def ftp_RETR(self, file):
        if os.path.basename(file).startswith("unreadable"):
            self.respond("550 Cannot read the file.")
            return
        return super().ftp_RETR(file)

    def on_file_received(self, file):
        name = os.path.basename(file)
        if name.startswith("cut"):
            os.truncate(file, os.path.getsize(file) // 2)
        elif name.startswith("gone"):
            os.remove(file)
        elif name.startswith("grown"):
            with open(file, "ab") as f:
                f.write(b"0123456789")


SHORT_LISTED_SIZE = 4294967296


class Endless:
    """A file to send that never ends."""

    def __init__(self, name):
        self.name = name
        self.closed = False

    def read(self, size=-1):
        return b"e" * (size if size and size > 0 else 65536)

    def close(self):
        self.closed = True


class TestFS(AbstractedFS):
    def lstat(self, path):
        st = super().lstat(path)
        if os.path.basename(path).startswith("short"):
            fields = list(st[:10])
            fields[6] = SHORT_LISTED_SIZE  # st_size
            return os.stat_result(fields)
        return st

    def getsize(self, path):
        if os.path.basename(path).startswith("short"):
            return SHORT_LISTED_SIZE
        return super().getsize(path)

    def open(self, filename, mode):
        if "r" in mode and os.path.basename(filename).startswith("endless"):
            return Endless(filename)
        return super().open(filename, mode)

    def format_list(self, basedir, listing, ignore_err=True):
        for basename in listing:
            if "twice" in basename:
                yield ("-rw-r--r--   1 op       op              1 Jan 01 00:00 %s\r\n" % basename).encode("utf8")
            yield from super().format_list(basedir, [basename], ignore_err)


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
    handler.home = home
    handler.abstracted_fs = TestFS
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
