#!/usr/bin/env python3
"""A terminal that closes under a program, for run_hangup.sh.

usage: ptyhangup.py HOME LINE

Starts an interactive bash (HOME as its home, no start-up files) on a new pseudo-terminal and types
LINE into it once it shows its prompt. While this helper's standard input stays open it holds the
terminal's controlling side, and keeps reading what the terminal shows so that nothing writing to it
waits. When its standard input ends it prints "foreground PGID" (the terminal's foreground process
group), closes the controlling side, as a terminal window that is closed does, and prints
"shell ended STATUS" once the shell has ended. What the terminal showed goes to standard error.

The close is what the system does to a terminal that goes away: SIGHUP to the shell (its session's
leader); the shell sends SIGHUP to its jobs before it ends, and when it has ended the system sends
SIGHUP to the process group that was in the terminal's foreground.
"""
import os
import pty
import select
import signal
import sys

PROMPT = b"hangup-test$ "
READ_SIZE = 4096
# What a terminal's shell starts with: the default handling (this helper may run as a background job
# of a script, which ignores SIGINT, and Python ignores SIGPIPE and SIGXFSZ).
DEFAULT_SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE, signal.SIGXFSZ)


def show(data):
    sys.stderr.buffer.write(data)
    sys.stderr.flush()


def start_shell(home):
    pid, master = pty.fork()
    if pid == 0:
        for number in DEFAULT_SIGNALS:
            signal.signal(number, signal.SIG_DFL)
        env = dict(os.environ, HOME=home, PS1=PROMPT.decode())
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "--noediting", "-i"], env)
    return pid, master


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    home, line = sys.argv[1], sys.argv[2]
    shell, master = start_shell(home)
    shown = b""
    typed = False
    watch = [master, sys.stdin.fileno()]
    while True:
        ready, _, _ = select.select(watch, [], [])
        if master in ready:
            try:
                data = os.read(master, READ_SIZE)
            except OSError:
                data = b""
            if not data:
                print("the shell ended before the terminal closed", file=sys.stderr)
                return 1
            show(data)
            shown += data
            if not typed and PROMPT in shown:
                os.write(master, line.encode() + b"\n")
                typed = True
        if sys.stdin.fileno() in ready and not os.read(sys.stdin.fileno(), READ_SIZE):
            break
    print("foreground", os.tcgetpgrp(master), flush=True)
    os.close(master)
    _, status = os.waitpid(shell, 0)
    print("shell ended", status, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
