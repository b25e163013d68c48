#!/usr/bin/env python3
"""The null-modem helper as people start it: in the background of a shell's terminal (typing at
the terminal must not stop it, SIGHUP ends it), from a script with no input (/dev/null: it keeps
relaying until SIGTERM) and from a script holding a pipe (it ends when the pipe closes).

usage: test_nullmodem_run.py NULLMODEM
"""
import os
import select
import signal
import subprocess
import sys
import time

LIMIT = 30.0  # seconds for anything the helper must do
ROUND_TRIPS = 20


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def read_line(fd, what):
    data = b""
    deadline = time.monotonic() + LIMIT
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            fail("no %s within %d s (got %r)" % (what, LIMIT, data))
        chunk = os.read(fd, 256)
        if not chunk:
            fail("the helper closed its output before printing %s (got %r)" % (what, data))
        data += chunk
    return data.decode()


def state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "gone"


def relays(names, pid):
    """Bytes written to each pty come out of the other, several times over, and the helper stays
    running meanwhile."""
    ends = [os.open(n, os.O_RDWR | os.O_NOCTTY) for n in names]
    try:
        for trip in range(ROUND_TRIPS):
            for a, b in ((0, 1), (1, 0)):
                sent = b"trip %d %d>%d\n" % (trip, a, b)
                os.write(ends[a], sent)
                got = b""
                deadline = time.monotonic() + LIMIT
                while len(got) < len(sent):
                    left = deadline - time.monotonic()
                    if left <= 0 or not select.select([ends[b]], [], [], left)[0]:
                        fail("pty %d did not pass %r to pty %d within %d s (state %s)"
                             % (a, sent, b, LIMIT, state(pid)))
                    got += os.read(ends[b], 256)
                if got != sent:
                    fail("pty %d passed %r to pty %d, sent %r" % (a, got, b, sent))
            if state(pid) in ("T", "t", "gone"):
                fail("the helper is %s after round trip %d" % (state(pid), trip))
    finally:
        for e in ends:
            os.close(e)


def wait_exit(pid, what):
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    fail("the helper did not end within %d s after %s" % (LIMIT, what))


def ends_well(p, after):
    """The helper started with subprocess ends within the limit, with status 0."""
    try:
        code = p.wait(LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        fail("the helper did not end within %d s after %s" % (LIMIT, after))
    if code != 0:
        fail("after %s the helper's exit status is %d, not 0" % (after, code))


def in_terminal_background(helper):
    """A session with a terminal whose foreground is its leader (the shell) runs the helper as a
    background job; someone types at the terminal."""
    master, slave = os.openpty()
    slave_name = os.ttyname(slave)
    out_r, out_w = os.pipe()
    job_r, job_w = os.pipe()
    leader = os.fork()
    if leader == 0:
        try:
            os.close(master)
            os.close(out_r)
            os.close(job_r)
            os.setsid()
            tty = os.open(slave_name, os.O_RDWR)  # the session's controlling terminal
            job = os.fork()
            if job == 0:
                os.setpgid(0, 0)
                os.dup2(tty, 0)
                os.dup2(out_w, 1)
                os.execv(helper, [helper])
            os.setpgid(job, job)
            os.write(job_w, b"%d\n" % job)
            # the leader stays while the job runs, or its process group would be orphaned
            _, status = os.waitpid(job, 0)
            os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
        except BaseException as e:  # the child must never return into the test
            os.write(2, ("leader: %r\n" % e).encode())
            os._exit(99)
    os.close(slave)
    os.close(out_w)
    os.close(job_w)
    job = int(read_line(job_r, "the job's process id"))
    names = read_line(out_r, "the pty names").split()
    if len(names) != 2:
        fail("in a terminal's background the helper printed %r, not two pty names" % names)
    os.write(master, b"ls\n")  # typing at the shell's prompt
    relays(names, job)
    os.kill(job, signal.SIGHUP)
    code = wait_exit(leader, "SIGHUP")
    if code != 0:
        fail("after SIGHUP the helper's exit status is %d, not 0" % code)
    os.close(master)
    print("ok: in a terminal's background it keeps relaying while someone types; SIGHUP ends it")


def without_input(helper):
    p = subprocess.Popen([helper], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    names = read_line(p.stdout.fileno(), "the pty names").split()
    relays(names, p.pid)
    p.send_signal(signal.SIGTERM)
    ends_well(p, "SIGTERM")
    print("ok: with its input at /dev/null it relays until SIGTERM")


def from_a_pipe(helper):
    p = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    names = read_line(p.stdout.fileno(), "the pty names").split()
    relays(names, p.pid)
    p.stdin.write(b"anything a script writes is dropped\n")
    p.stdin.flush()
    relays(names, p.pid)
    p.stdin.close()
    ends_well(p, "its input pipe closed")
    print("ok: with a pipe for its input it ends when the pipe closes")


def main():
    if len(sys.argv) != 2:
        fail("usage: test_nullmodem_run.py NULLMODEM")
    helper = sys.argv[1]
    in_terminal_background(helper)
    without_input(helper)
    from_a_pipe(helper)


main()
