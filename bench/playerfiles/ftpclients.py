"""The anchors of the FTP benchmark: Python's ftplib and curl, one run per call.

ftpclients.py CLIENT CASE PORT LOCALDIR REMOTEDIR
  CLIENT: ftplib or curl; CASE: upload-big, download-big, upload-many, download-many.
Prints "<seconds> <peak kilobytes>" of the client (for curl: of the curl process).
The big file is big.bin; the many files are f0001.bin ... f1000.bin.
"""
import ftplib
import os
import resource
import subprocess
import sys
import time

USER, PASSWORD = "op", "secret"
MANY = ["f%04d.bin" % i for i in range(1, 1001)]


def run_ftplib(case, port, local, remote):
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port)
    ftp.login(USER, PASSWORD)
    ftp.cwd(remote)
    names = ["big.bin"] if case.endswith("big") else MANY
    start = time.perf_counter()
    for name in names:
        path = os.path.join(local, name)
        if case.startswith("upload"):
            with open(path, "rb") as f:
                ftp.storbinary("STOR " + name, f, blocksize=256 * 1024)
        else:
            with open(path, "wb") as f:
                ftp.retrbinary("RETR " + name, f.write, blocksize=256 * 1024)
    seconds = time.perf_counter() - start
    ftp.quit()
    return seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def run_curl(case, port, local, remote):
    url = "ftp://%s:%s@127.0.0.1:%d%s/" % (USER, PASSWORD, port, remote)
    if case == "upload-big":
        args = ["curl", "-s", "-S", "-T", os.path.join(local, "big.bin"), url]
    elif case == "download-big":
        args = ["curl", "-s", "-S", url + "big.bin", "-o", os.path.join(local, "big.bin")]
    elif case == "upload-many":
        args = ["curl", "-s", "-S", "-T", os.path.join(local, "f[0001-1000].bin"), url]
    else:
        args = ["curl", "-s", "-S", url + "f[0001-1000].bin", "-o", os.path.join(local, "f#1.bin")]
    start = time.perf_counter()
    subprocess.run(args, check=True)
    seconds = time.perf_counter() - start
    return seconds, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


def main():
    client, case, port, local, remote = sys.argv[1:6]
    run = run_ftplib if client == "ftplib" else run_curl
    seconds, peak = run(case, int(port), local, remote)
    print("%.4f %d" % (seconds, peak))


if __name__ == "__main__":
    main()
