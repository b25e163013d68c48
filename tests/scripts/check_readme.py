#!/usr/bin/env python3
"""What the README tells a new player, read against the code: the language and the keyboard-driven
menus, where progress and settings are kept, the network games (the default port, the IPX tunnel's
port and variables, the typed IPX address, -Join and -Psw, two players on one machine, voice chat
and its keys) and the null-modem helper. Numbers, key names, file names and the Russian menu texts
the README quotes are taken from the code, so that the two cannot drift apart.

usage: check_readme.py SOURCE_ROOT
"""
import ipaddress
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(sys.argv[1]) if len(sys.argv) == 2 else None
problems = []


def problem(text):
    problems.append(text)


def source(rel):
    return (ROOT / rel).read_text(encoding="utf-8")


def code_value(rel, pattern, what):
    m = re.search(pattern, source(rel))
    if not m:
        raise SystemExit("FAIL: %s not found in %s (the check must learn its new form)" % (what, rel))
    return m.group(1)


def section(text, title):
    m = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), text, re.S | re.M)
    if not m:
        problem("the README has no section '## %s'" % title)
        return ""
    return m.group(1)


def flat(text):
    return re.sub(r"\s+", " ", text)


def expect(text, pattern, why):
    if not re.search(pattern, flat(text)):
        problem("%s (looked for /%s/)" % (why, pattern))


def check_language_and_menus(readme):
    playing = section(readme, "Playing")
    expect(playing, r"texts are Russian", "the README does not say that the game's texts are Russian")
    expect(playing, r"menus are driven by the keyboard", "the README does not say that the menus take the keyboard")
    for key in ("Up and Down", "Enter", "Esc", "Left and Right"):
        expect(playing, re.escape(key), "the README's menu keys leave out %s" % key)


def check_progress_files(readme):
    playing = section(readme, "Playing")
    expect(playing, r"Progress and settings are kept in the game folder",
           "the README does not say where progress and settings are kept")
    # The names the game writes, from its code; a number in a name is shown as nnnn (or 1 for a player).
    names = {
        "users.dat": ("shell/userlist/userlist.cpp", r'"(users\.dat)"'),
        "the last player": ("shell/userlist/userlist.cpp", r'"(lastuser\.dat)"'),
        "a player's settings": ("shell/userlist/userlist.cpp", r'"(user%i\.cfg)"'),
        "shared settings": ("shell/win/gameloop.cpp", r'WriteGlobalConfig\("([^"]+)"\)'),
        "voice settings": ("voice/voice.h", r'kNpSettingsFile = "([^"]+)"'),
        "screenshots (Windows)": ("render/screenbuf.cpp", r'"(KUV1%04i\.TGA)"'),
        "screenshots (DOS)": ("softrender/pcx.cpp", r'"(KUV1%04i\.pcx)"'),
        "demos": ("shell/shared/misdemo.cpp", r'"(KUV1%04i\.dem)"'),
    }
    for what, (rel, pattern) in names.items():
        name = code_value(rel, pattern, what).replace("%04i", "nnnn").replace("%i", "1")
        expect(playing, r"\| [^|]*`%s`[^|]*\|" % re.escape(name), "the README's table of kept files lacks %s (%s)" % (name, what))


def check_network(readme):
    net = section(readme, "Network games")
    port = code_value("menus/shared/menusnet.cpp", r"kDefaultPort = (\d+);", "the menus' default port")
    for rel, pattern in (("net/netint.h", r"udpServerPort = (\d+)"), ("net/netint.h", r"ipxServerSocket = (\d+)")):
        if code_value(rel, pattern, pattern) != port:
            problem("the code's default ports differ (%s in %s): the README cannot name one" % (pattern, rel))
    expect(net, r"\(`Порт:`, %s by default\)" % port, "the README's default port is not the menus' %s" % port)
    expect(net, r"listens on UDP port %s" % port, "the README's TCP/IP server port is not %s" % port)

    tunnel = int(code_value("platform/winsock/winsock.cpp", r'EnvPort\("KUV_IPX_TUNNEL_PORT", (\d+)\)',
                            "the tunnel port"))
    expect(net, r"IPX game listens on UDP port %d, or on `KUV_IPX_TUNNEL_PORT`" % tunnel,
           "the README's IPX tunnel port is not the code's %d with KUV_IPX_TUNNEL_PORT" % tunnel)
    m = re.search(r"`([0-9a-fA-F]{8}):([0-9a-fA-F]{8})([0-9a-fA-F]{4})` is (\d+\.\d+\.\d+\.\d+) at port (\d+) "
                  r"\(([0-9a-fA-F]+) in hexadecimal\)", flat(net))
    if not m:
        problem("the README gives no example of a typed IPX address NETWORK:NODE with its meaning")
    else:
        ip = str(ipaddress.IPv4Address(int(m.group(2), 16)))
        if ip != m.group(4):
            problem("the README's IPX example node %s is the address %s, not %s" % (m.group(2), ip, m.group(4)))
        if int(m.group(3), 16) != int(m.group(5)) or int(m.group(6), 16) != int(m.group(5)):
            problem("the README's IPX example port %s / %s is not %s" % (m.group(3), m.group(6), m.group(5)))
        if int(m.group(5)) != tunnel:
            problem("the README's IPX example is at port %s, not the tunnel port %d" % (m.group(5), tunnel))

    broadcast = code_value("platform/winsock/winsock.cpp", r"return (0x[0-9A-Fa-f]+)u;\s*\}\s*uint16_t IpxTunnelPort",
                           "the default broadcast address")
    address = str(ipaddress.IPv4Address(int(broadcast, 16)))
    if "KUV_NET_BROADCAST" not in source("platform/winsock/winsock.cpp"):
        problem("the code no longer reads KUV_NET_BROADCAST")
    expect(net, r"broadcast address %s; `KUV_NET_BROADCAST`" % re.escape(address),
           "the README's broadcast address is not the code's %s with KUV_NET_BROADCAST" % address)

    usage = source("shell/shared/gameflow.cpp")
    for option, readme_form in (("-Join <address> <port#>", "`-Join ADDRESS PORT`"), ("-Psw <password>", "`-Psw PASSWORD`")):
        if option not in usage:
            problem("the programs' usage no longer has %s" % option)
        expect(net, re.escape(readme_form), "the README does not explain %s" % option)
    expect(net, r"Two players on one machine need a data folder each",
           "the README does not say how two players share one machine")
    expect(net, r"Voice chat \(`KuvMMX` and `Kuv` only", "the README does not explain voice chat")


def default_keys(action):
    """The default keys of an action: the set the programs start with (InitControlsAsDefault)."""
    code = source("shell/shared/controls.cpp")
    start_set = int(code_value("shell/shared/controls.cpp", r"InitControlsAsDefault\(\) \{\s*SetDefaultControls\(&g_binding, (\d)\)",
                               "the starting key set"))
    m = re.search(r'\{"%s", \{([^}]*)\}, \{([^}]*)\}\}' % action, code)
    if not m:
        raise SystemExit("FAIL: the action %s is not in shell/shared/controls.cpp's table" % action)
    return re.findall(r'"([^"]+)"', m.group(1 + start_set))


def check_controls(readme):
    controls = section(readme, "Controls")
    for row, actions in (("send a message, shout (network game)", ("SendMsg", "Scream")),
                         ("voice chat: talk, switch the voice channel", ("PhoneSpeak", "PhoneChannel"))):
        keys = ", ".join(default_keys(a)[0] for a in actions)
        expect(controls, r"\| %s[^|]*\| %s \|" % (re.escape(row), re.escape(keys)),
               "the controls table's row '%s' does not give the code's keys %s" % (row, keys))


def check_russian_texts(readme):
    """Every Russian text the README quotes is a text of the programs."""
    literals = set()
    for folder in ("menus", "dosgame", "shell"):
        for f in (ROOT / folder).rglob("*.cpp"):
            literals.update(re.findall(r'CP866\("([^"]*)"\)', f.read_text(encoding="utf-8")))
    for quoted in sorted(set(re.findall(r"`([^`]*[А-Яа-яЁё][^`]*)`", readme))):
        if not any(quoted.strip() == lit.strip() or quoted in lit for lit in literals):
            problem("the README quotes '%s', which no menu of the programs shows" % quoted)


def nullmodem_block(serial):
    """The README's block that starts the cable and the two programs: its indented lines."""
    for block in re.findall(r"(?:^    .*\n)+", serial, re.M):
        if "nullmodem" in block:
            return "\n".join(line[4:] for line in block.splitlines()) + "\n"
    problem("the README's serial section shows no block that starts the null-modem helper")
    return None


def stand_in(path, body):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("#!/bin/sh\n" + body)
    path.chmod(0o755)


def paste_twice(block):
    """Runs the block as a player pastes it twice into one shell, with stand-ins for the helper,
    the data writer and the two programs; gives what each program was started with, or None when
    the shell did not finish."""
    with tempfile.TemporaryDirectory() as tmp:
        tree = Path(tmp) / "tree"
        rel = tree / "build/release"
        (tree / "scripts").mkdir(parents=True)
        shutil.copy(ROOT / "scripts/sample-data", tree / "scripts/sample-data")
        stand_in(rel / "tools/mkdata/mkdata", 'mkdir -p "$1" && echo set >"$1/KUV0.SFS"\n')
        stand_in(rel / "tests/net/nullmodem", 'echo "/dev/pts/801 /dev/pts/802"\n')
        started = Path(tmp) / "started.txt"
        for program in ("KuvWinGL", "KuvWinD3"):
            stand_in(rel / "programs" / program, 'echo "%s $PWD $KUV_COM1" >>"%s"\n' % (program, started))
        env = {k: v for k, v in os.environ.items() if k != "kuv"}
        try:
            subprocess.run(["bash", "-c", block + block + "wait\n"], cwd=tree, env=env, timeout=120,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return None
        lines = started.read_text().splitlines() if started.exists() else []
        return sorted(line.replace(str(tree), "TREE") for line in lines)


def check_nullmodem(readme):
    serial = section(readme, "Serial ports")
    if "add_executable(nullmodem " not in source("tests/net/CMakeLists.txt"):
        problem("the null-modem helper is no longer built as tests/net's nullmodem")
    expect(serial, r"never reads a terminal", "the README does not say that the null-modem helper leaves the terminal alone")
    block = nullmodem_block(serial)
    if block is None:
        return
    # Pasted twice in one terminal (the second time from out/cable, where the first left the shell),
    # each paste waits for the helper's two names and starts both programs in their own folders.
    started = paste_twice(block)
    if started is None:
        problem("the README's null-modem block, pasted twice into one shell, does not finish")
        return
    want = sorted(["KuvWinGL TREE/out/cable/game1 /dev/pts/801", "KuvWinD3 TREE/out/cable/game2 /dev/pts/802"] * 2)
    if started != want:
        problem("the README's null-modem block, pasted twice into one shell, started %s, not %s" % (started, want))


def main():
    if ROOT is None:
        raise SystemExit("usage: check_readme.py SOURCE_ROOT")
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    check_language_and_menus(readme)
    check_progress_files(readme)
    check_network(readme)
    check_controls(readme)
    check_russian_texts(readme)
    check_nullmodem(readme)
    if problems:
        for p in problems:
            print("FAIL: " + p)
        sys.exit(1)
    print("ok: the README's player facts agree with the code")


main()
