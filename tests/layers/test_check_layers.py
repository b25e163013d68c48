#!/usr/bin/env python3
"""scripts/check-layers on small trees with one planted include or link each, and on the real tree.
The planted trees go through the command's main in this one interpreter (an interpreter's start costs
seconds on a starved machine, and there are dozens of trees); the command itself runs as a process
on the real tree and on one planted tree."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/check-layers")
REPO = os.path.join(os.path.dirname(os.path.abspath(SCRIPT)), "..")

# A tree whose arrows all run the right way.
TREE = {
    "common/bytes.h": "#pragma once\n#include <cstdint>\n",
    "platform/sys/clock.h": '#pragma once\n#include "common/bytes.h"\n',
    "base/error.h": '#pragma once\n#include "platform/sys/clock.h"\n',
    "base/error.cpp": '#include "base/error.h"\n#include "error.h"\n',
    "base/CMakeLists.txt": "kuv_library(shell_base\n  SOURCES error.cpp\n  DEPS common ZLIB::ZLIB)\n",
    "base/lbrformat.h": '#pragma once\n#include "common/bytes.h"\n',
    "world/worldsvc.h": "#pragma once\n",
    "world/objects.cpp": '#include "base/error.h"\n#include "world/worldsvc.h"\n#include <vector>\n',
    "world/CMakeLists.txt": "kuv_library(world SOURCES objects.cpp\n  # not linked, its services come from above: DEPS shell\n"
                            "  DEPS shell_base common)\n",
    "render/2d/screen.h": "#pragma once\n",
    "render/frame.h": "#pragma once\n",
    "render/shared/palette.h": "#pragma once\n",
    "softrender/softscreen.cpp": '#include "render/shared/palette.h"\n#include "world/worldsvc.h"\n',
    "render/screen.cpp": '#include "render/2d/screen.h"\n#include "world/worldsvc.h"\n#include "zlib.h"\n',
    "render/CMakeLists.txt": "kuv_library(render SOURCES screen.cpp DEPS shell_base world)\n",
    "net/net.cpp": '#include "base/error.h"\n',
    "sfx/driver.cpp": '#include "base/error.h"\n',
    "glwrap/gldraw.cpp": '#include "platform/sys/clock.h"\n',
    "shell/shared/gameloop.h": "#pragma once\n",
    "shell/win/gameloop.cpp": '#include "shell/shared/gameloop.h"\n#include "world/worldsvc.h"\n#include "render/2d/screen.h"\n'
                          '#include "base/lbrformat.h"\n',
    "shell/win/CMakeLists.txt": "kuv_library(shell\n  SOURCES gameloop.cpp\n"
                            "  # the top links the layers below\n  DEPS shell_base world render)\n",
    "tests/world/harness.cpp": '#include "shell/shared/gameloop.h"\n#include "render/2d/screen.h"\n',
    "world/core/land.h": "#pragma once\n",
    "world/enemies/tank.cpp": '#include "world/core/land.h"\n',
    "dos/videomodes.h": "#pragma once\n",
    "dos/keyboard.cpp": '#include "platform/sys/clock.h"\n',
    "net/host/netsock.h": "#pragma once\n",
    "voice/voice.cpp": '#include "dos/videomodes.h"\n',
    "dosgame/dosgame.h": "#pragma once\n",
    "dosgame/dosgame.cpp": '#include "dosgame/dosgame.h"\n#include "dos/videomodes.h"\n#include "shell/shared/gameloop.h"\n',
    "programs/kuv.cpp": '#include "dosgame/dosgame.h"\n',
    "shell/core/statevars.h": '#pragma once\n#include "base/error.h"\n',
    "shell/core/msglog.cpp": '#include "shell/core/statevars.h"\n#include "render/2d/screen.h"\n',
    "netgame/netcli.h": "#pragma once\n",
    "netgame/netcli.cpp": '#include "netgame/netcli.h"\n#include "shell/core/statevars.h"\n#include "net/host/netsock.h"\n'
                          '#include "world/worldsvc.h"\n',
    "menus/kit/menus.h": "#pragma once\n",
    "menus/shared/menuscreens.h": "#pragma once\n",
    "menus/shared/menuschat.cpp": '#include "menus/kit/menus.h"\n#include "netgame/netcli.h"\n#include "shell/core/statevars.h"\n'
                           '#include "render/2d/screen.h"\n#include "world/worldsvc.h"\n',
    "menus/shared/CMakeLists.txt": "kuv_library(menus_shared SOURCES menuschat.cpp DEPS shell_base)\n",
}

# (what, file, planted text, the offending file:line or None when the tree stays in order)
CASES = [
    ("the world includes the game loop", "world/objects.cpp", '#include "shell/shared/gameloop.h"\n', "world/objects.cpp:4"),
    ("the renderer includes the shell", "render/screen.cpp", '#include "shell/shared/gameloop.h"\n', "render/screen.cpp:4"),
    ("the world includes the renderer", "world/camera.cpp", '#include "render/2d/screen.h"\n', "world/camera.cpp:1"),
    ("a header of the world includes the shell", "world/worldsvc.h", '#include "shell/shared/gameloop.h"\n',
     "world/worldsvc.h:2"),
    ("a relative way up to the shell", "world/objects.cpp", '#include "../shell/shared/gameloop.h"\n',
     "world/objects.cpp:4"),
    ("a shell header that does not exist yet", "world/objects.cpp", '#include "shell/shared/newscreen.h"\n',
     "world/objects.cpp:4"),
    ("the network includes the world", "net/net.cpp", '#include "world/worldsvc.h"\n', "net/net.cpp:2"),
    ("the sound library includes the renderer", "sfx/driver.cpp", '  #  include "render/2d/screen.h"\n',
     "sfx/driver.cpp:2"),
    ("the GL subset includes the shell", "glwrap/gldraw.cpp", '#include "shell/shared/gameloop.h"\n',
     "glwrap/gldraw.cpp:2"),
    ("the platform includes the foundation", "platform/sys/clock.h", '#include "base/error.h"\n',
     "platform/sys/clock.h:3"),
    ("common includes the platform", "common/bytes.h", '#include "platform/sys/clock.h"\n', "common/bytes.h:3"),
    ("the foundation includes the shell", "base/error.cpp", '#include "shell/shared/gameloop.h"\n',
     "base/error.cpp:3"),
    ("a folder without a layer", "newfolder/thing.cpp", '#include "common/bytes.h"\n', "newfolder/thing.cpp:1"),
    ("the world links the shell", "world/CMakeLists.txt", "target_link_libraries(world PRIVATE shell)\n",
     "world/CMakeLists.txt:4"),
    ("the renderer links the shell", "render/CMakeLists.txt",
     "kuv_library(render_more SOURCES screen.cpp DEPS shell)\n", "render/CMakeLists.txt:2"),
    ("the renderer reads the world", "render/screen.cpp", '#include "world/worldsvc.h"\n', None),
    ("the software renderer includes the accelerated renderer", "softrender/softscreen.cpp",
     '#include "render/frame.h"\n', "softrender/softscreen.cpp:3"),
    ("the software renderer includes the shell", "softrender/softscreen.cpp", '#include "shell/shared/gameloop.h"\n',
     "softrender/softscreen.cpp:3"),
    ("a shared module of the renderer includes the 2D layer", "render/shared/palette.h",
     '#include "render/2d/screen.h"\n', "render/shared/palette.h:2"),
    ("the software renderer uses the DOS video modes", "softrender/softscreen.cpp", '#include "dos/videomodes.h"\n',
     None),
    ("an enemy includes the game loop", "world/enemies/tank.cpp", '#include "shell/shared/gameloop.h"\n',
     "world/enemies/tank.cpp:2"),
    ("the world's core includes an enemy", "world/core/land.h", '#include "world/enemies/tank.h"\n', None),
    ("a DOS driver uses the network transport", "dos/keyboard.cpp", '#include "net/host/netsock.h"\n', None),
    ("a DOS driver includes the DOS program", "dos/keyboard.cpp", '#include "dosgame/dosgame.h"\n',
     "dos/keyboard.cpp:2"),
    ("a DOS driver includes the software renderer", "dos/keyboard.cpp", '#include "softrender/softscreen.cpp"\n',
     "dos/keyboard.cpp:2"),
    ("a DOS driver includes the shell", "dos/keyboard.cpp", '#include "shell/shared/gameloop.h"\n', "dos/keyboard.cpp:2"),
    ("a DOS driver includes the world", "dos/keyboard.cpp", '#include "world/worldsvc.h"\n', "dos/keyboard.cpp:2"),
    ("a DOS driver includes voice chat", "dos/keyboard.cpp", '#include "voice/voice.h"\n', "dos/keyboard.cpp:2"),
    ("the software renderer includes the DOS program", "softrender/softscreen.cpp", '#include "dosgame/dosgame.h"\n',
     "softrender/softscreen.cpp:3"),
    ("voice chat includes the DOS program", "voice/voice.cpp", '#include "dosgame/dosgame.h"\n',
     "voice/voice.cpp:2"),
    ("the DOS program uses the software renderer and voice chat", "dosgame/dosgame.cpp",
     '#include "softrender/softscreen.cpp"\n#include "voice/voice.h"\n', None),
    ("the DOS program includes the Windows program entry", "dosgame/dosgame.cpp", '#include "glwin/glwin.h"\n',
     "dosgame/dosgame.cpp:4"),
    ("the drivers link the DOS program", "dos/CMakeLists.txt",
     "kuv_library(dos SOURCES keyboard.cpp DEPS net)\ntarget_link_libraries(dos PUBLIC dos_game)\n"
     "kuv_library(dos_game SOURCES ../dosgame/dosgame.cpp DEPS dos)\n", "dos/CMakeLists.txt:2"),
    ("the network game includes the game loop", "netgame/netcli.cpp", '#include "shell/shared/gameloop.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game includes a menu screen", "netgame/netcli.cpp", '#include "menus/shared/menuscreens.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game includes the DOS program", "netgame/netcli.cpp", '#include "dosgame/dosgame.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game uses voice chat's declarations", "netgame/netcli.cpp", '#include "shell/voiceoff/voicechat.h"\n',
     None),
    ("the transport includes the network game", "net/net.cpp", '#include "netgame/netcli.h"\n', "net/net.cpp:2"),
    ("the world includes the network game", "world/objects.cpp", '#include "netgame/netcli.h"\n',
     "world/objects.cpp:4"),
    ("the shell's lower modules include the network game", "shell/core/msglog.cpp",
     '#include "netgame/netcli.h"\n', "shell/core/msglog.cpp:3"),
    ("the shell's lower modules include the game loop", "shell/core/msglog.cpp", '#include "shell/shared/gameloop.h"\n',
     "shell/core/msglog.cpp:3"),
    ("the shell's lower modules include the world", "shell/core/statevars.h", '#include "world/worldsvc.h"\n',
     "shell/core/statevars.h:3"),
    ("the foundation includes the shell's lower modules", "base/error.cpp",
     '#include "shell/core/statevars.h"\n', "base/error.cpp:3"),
    ("the world includes the shell's lower modules", "world/objects.cpp", '#include "shell/core/statevars.h"\n',
     "world/objects.cpp:4"),
    ("the shell's top uses the network game", "shell/win/gameloop.cpp", '#include "netgame/netcli.h"\n', None),
    ("a menu screen includes the game loop", "menus/shared/menuschat.cpp", '#include "shell/shared/gameloop.h"\n',
     "menus/shared/menuschat.cpp:6"),
    ("a menu screen includes the DOS program", "menus/shared/menuschat.cpp", '#include "dosgame/dosgame.h"\n',
     "menus/shared/menuschat.cpp:6"),
    ("a menu screen includes the sound library", "menus/shared/menuschat.cpp", '#include "sfx/driver.h"\n',
     "menus/shared/menuschat.cpp:6"),
    ("a menu screen includes the GL subset", "menus/shared/menuschat.cpp", '#include "glwrap/gldraw.h"\n',
     "menus/shared/menuschat.cpp:6"),
    ("a menu screen uses voice chat's declarations and the transport", "menus/shared/menuschat.cpp",
     '#include "shell/voiceoff/voicechat.h"\n#include "net/host/netsock.h"\n', None),
    ("the menus link the shell", "menus/shared/CMakeLists.txt", "target_link_libraries(menus_shared PUBLIC shell)\n",
     "menus/shared/CMakeLists.txt:2"),
    ("the shell's lower modules include a menu screen", "shell/core/msglog.cpp", '#include "menus/shared/menuscreens.h"\n',
     "shell/core/msglog.cpp:3"),
    ("the world includes a menu screen", "world/objects.cpp", '#include "menus/shared/menuscreens.h"\n',
     "world/objects.cpp:4"),
    ("the renderer includes a menu screen", "render/screen.cpp", '#include "menus/shared/menuscreens.h"\n',
     "render/screen.cpp:4"),
    ("a DOS driver includes a menu screen", "dos/keyboard.cpp", '#include "menus/shared/menuscreens.h"\n', "dos/keyboard.cpp:2"),
    ("the shell's top uses the menus", "shell/win/gameloop.cpp", '#include "menus/shared/menuscreens.h"\n',
     None),
    ("the DOS program uses the menus", "dosgame/dosgame.cpp", '#include "menus/shared/menuscreens.h"\n', None),
    ("a commented-out include", "world/objects.cpp", '// #include "shell/shared/gameloop.h"\n', None),
    ("tests reach anything", "tests/world/harness.cpp", '#include "base/error.h"\n', None),
    ("the shell links the world", "shell/win/CMakeLists.txt", "target_link_libraries(shell PUBLIC world)\n", None),
    ("the 2D layer includes the accelerated renderer", "render/2d/layer2d.cpp", '#include "render/frame.h"\n',
     "render/2d/layer2d.cpp:1"),
    ("the menu kit includes a shared screen", "menus/kit/menukit.cpp", '#include "menus/shared/menuscreens.h"\n',
     "menus/kit/menukit.cpp:1"),
    ("the shell's shared part includes a Windows form", "shell/shared/gamesteps.cpp",
     '#include "shell/win/sfxsettings.h"\n', "shell/shared/gamesteps.cpp:1"),
    ("the shell's shared part includes a Windows screen", "shell/shared/gamesteps.cpp",
     '#include "menus/win/menusopts.h"\n', "shell/shared/gamesteps.cpp:1"),
    ("the DOS setup includes a Windows screen", "dosgame/setup/dossetup.cpp", '#include "menus/win/menusopts.h"\n',
     "dosgame/setup/dossetup.cpp:1"),
    ("the shell's lower modules include the accelerated renderer", "shell/core/msglog.cpp",
     '#include "render/frame.h"\n', "shell/core/msglog.cpp:3"),
    ("a shared screen includes the accelerated renderer", "menus/shared/menuschat.cpp", '#include "render/frame.h"\n',
     "menus/shared/menuschat.cpp:6"),
    ("the DOS program includes a Windows form", "dosgame/dosgame.cpp", '#include "shell/win/winmain.h"\n',
     "dosgame/dosgame.cpp:4"),
    ("the voice-chat declarations include the foundation", "shell/voiceoff/voicechat.h", '#include "base/error.h"\n',
     "shell/voiceoff/voicechat.h:1"),
    ("the players' list includes the shell's lower modules", "shell/userlist/userlist.cpp",
     '#include "shell/core/statevars.h"\n', "shell/userlist/userlist.cpp:1"),
    ("code in the shell's group folder", "shell/newpart.cpp", '#include "common/bytes.h"\n', "shell/newpart.cpp:1"),
    ("a Windows form uses the shell's shared part", "shell/win/gameloop.cpp", '#include "shell/shared/gameloop.h"\n',
     None),
    ("a form of the transport uses the transport", "net/host/netsock.cpp", '#include "net/net.h"\n', None),
]


def load_command():
    """The command as a module, its main callable here."""
    sys.dont_write_bytecode = True  # no compiled copy beside the script in the source tree
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


COMMAND = load_command()


def run(root):
    """The command's main on ROOT in this interpreter: its status and what it printed."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = COMMAND.main([root])
    return subprocess.CompletedProcess([SCRIPT, root], status, out.getvalue(), err.getvalue())


def run_process(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def write_tree(root):
    for path, content in TREE.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(content)


@contextlib.contextmanager
def planted(root, name, text):
    """The tree at ROOT with TEXT added to the file NAME for the while; then as it was, the file and
    the folders it needed gone again when it was new. One tree serves every case: making and
    removing a tree of its own for each costs more than the checks on a busy disk."""
    path = os.path.join(root, name)
    made = []
    folder = os.path.dirname(path)
    while not os.path.isdir(folder):
        made.append(folder)
        folder = os.path.dirname(folder)
    for folder in reversed(made):
        os.mkdir(folder)
    before = None
    if os.path.exists(path):
        with open(path) as f:
            before = f.read()
    with open(path, "a") as f:
        f.write(text)
    try:
        yield
    finally:
        if before is None:
            os.remove(path)
        else:
            with open(path, "w") as f:
                f.write(before)
        for folder in made:
            os.rmdir(folder)


class CheckLayers(unittest.TestCase):
    def assert_reports(self, result, offending):
        if offending is None:
            self.assertEqual(result.returncode, 0, result.stdout)
            return
        self.assertEqual(result.returncode, 1, result.stdout)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1, result.stdout)
        self.assertTrue(lines[0].startswith(offending + ":"), result.stdout)

    def test_planted_lines(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root)
            for what, name, text, offending in CASES:
                with self.subTest(what), planted(root, name, text):
                    self.assert_reports(run(root), offending)

    def test_the_command_fails_on_a_planted_line(self):
        what, name, text, offending = CASES[0]
        with tempfile.TemporaryDirectory() as root:
            write_tree(root)
            with planted(root, name, text):
                self.assert_reports(run_process(root), offending)

    def test_the_project_keeps_its_layers(self):
        result = run_process(REPO)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
