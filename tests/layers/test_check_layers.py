#!/usr/bin/env python3
"""scripts/check-layers on small trees with one planted include or link each, and on the real tree."""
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
    "shell/base/error.h": '#pragma once\n#include "platform/sys/clock.h"\n',
    "shell/base/error.cpp": '#include "shell/base/error.h"\n#include "error.h"\n',
    "shell/base/CMakeLists.txt": "kuv_library(shell_base\n  SOURCES error.cpp\n  DEPS common ZLIB::ZLIB)\n",
    "tools/lbrconv/lbrformat.h": '#pragma once\n#include "common/bytes.h"\n',
    "world/services.h": "#pragma once\n",
    "world/objects.cpp": '#include "shell/base/error.h"\n#include "world/services.h"\n#include <vector>\n',
    "world/CMakeLists.txt": "kuv_library(world SOURCES objects.cpp\n  # not linked, its services come from above: DEPS shell\n"
                            "  DEPS shell_base common)\n",
    "render/screen.h": "#pragma once\n",
    "render/palette.h": "#pragma once\n",
    "softrender/screen.cpp": '#include "render/palette.h"\n#include "world/services.h"\n',
    "render/screen.cpp": '#include "render/screen.h"\n#include "world/services.h"\n#include "zlib.h"\n',
    "render/CMakeLists.txt": "kuv_library(render SOURCES screen.cpp DEPS shell_base world)\n",
    "net/net.cpp": '#include "shell/base/error.h"\n',
    "sfx/driver.cpp": '#include "shell/base/error.h"\n',
    "glwrap/gldraw.cpp": '#include "platform/sys/clock.h"\n',
    "shell/gameloop.h": "#pragma once\n",
    "shell/gameloop.cpp": '#include "shell/gameloop.h"\n#include "world/services.h"\n#include "render/screen.h"\n'
                          '#include "tools/lbrconv/lbrformat.h"\n',
    "shell/CMakeLists.txt": "add_subdirectory(base)\nkuv_library(shell\n  SOURCES gameloop.cpp\n"
                            "  # the top links the layers below\n  DEPS shell_base world render)\n",
    "tests/world/harness.cpp": '#include "shell/gameloop.h"\n#include "render/screen.h"\n',
    "world/core/land.h": "#pragma once\n",
    "world/enemies/tank.cpp": '#include "world/core/land.h"\n',
    "dos/videomodes.h": "#pragma once\n",
    "dos/keyboard.cpp": '#include "platform/sys/clock.h"\n',
    "net/netsock.h": "#pragma once\n",
    "voice/voice.cpp": '#include "dos/videomodes.h"\n',
    "dosgame/dosgame.h": "#pragma once\n",
    "dosgame/dosgame.cpp": '#include "dosgame/dosgame.h"\n#include "dos/videomodes.h"\n#include "shell/gameloop.h"\n',
    "programs/kuv.cpp": '#include "dosgame/dosgame.h"\n',
    "shell/core/statevars.h": '#pragma once\n#include "shell/base/error.h"\n',
    "shell/core/msglog.cpp": '#include "shell/core/statevars.h"\n#include "render/screen.h"\n',
    "netgame/netcli.h": "#pragma once\n",
    "netgame/netcli.cpp": '#include "netgame/netcli.h"\n#include "shell/core/statevars.h"\n#include "net/netsock.h"\n'
                          '#include "world/services.h"\n',
    "menus/menus.h": "#pragma once\n",
    "menus/menuschat.cpp": '#include "menus/menus.h"\n#include "netgame/netcli.h"\n#include "shell/core/statevars.h"\n'
                           '#include "render/screen.h"\n#include "world/services.h"\n',
    "menus/CMakeLists.txt": "kuv_library(menus_kit SOURCES menuschat.cpp DEPS shell_base)\n",
}

# (what, file, planted text, the offending file:line or None when the tree stays in order)
CASES = [
    ("the world includes the game loop", "world/objects.cpp", '#include "shell/gameloop.h"\n', "world/objects.cpp:4"),
    ("the renderer includes the shell", "render/screen.cpp", '#include "shell/gameloop.h"\n', "render/screen.cpp:4"),
    ("the world includes the renderer", "world/camera.cpp", '#include "render/screen.h"\n', "world/camera.cpp:1"),
    ("a header of the world includes the shell", "world/services.h", '#include "shell/gameloop.h"\n',
     "world/services.h:2"),
    ("a relative way up to the shell", "world/objects.cpp", '#include "../shell/gameloop.h"\n',
     "world/objects.cpp:4"),
    ("a shell header that does not exist yet", "world/objects.cpp", '#include "shell/menus.h"\n',
     "world/objects.cpp:4"),
    ("the network includes the world", "net/net.cpp", '#include "world/services.h"\n', "net/net.cpp:2"),
    ("the sound library includes the renderer", "sfx/driver.cpp", '  #  include "render/screen.h"\n',
     "sfx/driver.cpp:2"),
    ("the GL subset includes the shell", "glwrap/gldraw.cpp", '#include "shell/gameloop.h"\n',
     "glwrap/gldraw.cpp:2"),
    ("the platform includes the foundation", "platform/sys/clock.h", '#include "shell/base/error.h"\n',
     "platform/sys/clock.h:3"),
    ("common includes the platform", "common/bytes.h", '#include "platform/sys/clock.h"\n', "common/bytes.h:3"),
    ("the foundation includes the shell", "shell/base/error.cpp", '#include "shell/gameloop.h"\n',
     "shell/base/error.cpp:3"),
    ("a folder without a layer", "newfolder/thing.cpp", '#include "common/bytes.h"\n', "newfolder/thing.cpp:1"),
    ("the world links the shell", "world/CMakeLists.txt", "target_link_libraries(world PRIVATE shell)\n",
     "world/CMakeLists.txt:4"),
    ("the renderer links the shell", "render/CMakeLists.txt",
     "kuv_library(render_more SOURCES screen.cpp DEPS shell)\n", "render/CMakeLists.txt:2"),
    ("the renderer reads the world", "render/screen.cpp", '#include "world/services.h"\n', None),
    ("the software renderer includes the accelerated screen", "softrender/screen.cpp",
     '#include "render/screen.h"\n', "softrender/screen.cpp:3"),
    ("the software renderer includes the shell", "softrender/screen.cpp", '#include "shell/gameloop.h"\n',
     "softrender/screen.cpp:3"),
    ("a shared module of the renderer includes the accelerated screen", "render/palette.h",
     '#include "render/screen.h"\n', "render/palette.h:2"),
    ("the software renderer uses the DOS video modes", "softrender/screen.cpp", '#include "dos/videomodes.h"\n',
     None),
    ("an enemy includes the game loop", "world/enemies/tank.cpp", '#include "shell/gameloop.h"\n',
     "world/enemies/tank.cpp:2"),
    ("the world's core includes an enemy", "world/core/land.h", '#include "world/enemies/tank.h"\n', None),
    ("a DOS driver uses the network transport", "dos/keyboard.cpp", '#include "net/netsock.h"\n', None),
    ("a DOS driver includes the DOS program", "dos/keyboard.cpp", '#include "dosgame/dosgame.h"\n',
     "dos/keyboard.cpp:2"),
    ("a DOS driver includes the software renderer", "dos/keyboard.cpp", '#include "softrender/screen.cpp"\n',
     "dos/keyboard.cpp:2"),
    ("a DOS driver includes the shell", "dos/keyboard.cpp", '#include "shell/gameloop.h"\n', "dos/keyboard.cpp:2"),
    ("a DOS driver includes the world", "dos/keyboard.cpp", '#include "world/services.h"\n', "dos/keyboard.cpp:2"),
    ("a DOS driver includes voice chat", "dos/keyboard.cpp", '#include "voice/voice.h"\n', "dos/keyboard.cpp:2"),
    ("the software renderer includes the DOS program", "softrender/screen.cpp", '#include "dosgame/dosgame.h"\n',
     "softrender/screen.cpp:3"),
    ("voice chat includes the DOS program", "voice/voice.cpp", '#include "dosgame/dosgame.h"\n',
     "voice/voice.cpp:2"),
    ("the DOS program uses the software renderer and voice chat", "dosgame/dosgame.cpp",
     '#include "softrender/screen.cpp"\n#include "voice/voice.h"\n', None),
    ("the DOS program includes the Windows program entry", "dosgame/dosgame.cpp", '#include "glwin/glwin.h"\n',
     "dosgame/dosgame.cpp:4"),
    ("the drivers link the DOS program", "dos/CMakeLists.txt",
     "kuv_library(dos SOURCES keyboard.cpp DEPS net)\ntarget_link_libraries(dos PUBLIC dos_game)\n"
     "kuv_library(dos_game SOURCES ../dosgame/dosgame.cpp DEPS dos)\n", "dos/CMakeLists.txt:2"),
    ("the network game includes the game loop", "netgame/netcli.cpp", '#include "shell/gameloop.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game includes a menu screen", "netgame/netcli.cpp", '#include "menus/menus.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game includes the DOS program", "netgame/netcli.cpp", '#include "dosgame/dosgame.h"\n',
     "netgame/netcli.cpp:5"),
    ("the network game uses voice chat's declarations", "netgame/netcli.cpp", '#include "shell/voicechat.h"\n',
     None),
    ("the transport includes the network game", "net/net.cpp", '#include "netgame/netcli.h"\n', "net/net.cpp:2"),
    ("the world includes the network game", "world/objects.cpp", '#include "netgame/netcli.h"\n',
     "world/objects.cpp:4"),
    ("the shell's lower modules include the network game", "shell/core/msglog.cpp",
     '#include "netgame/netcli.h"\n', "shell/core/msglog.cpp:3"),
    ("the shell's lower modules include the game loop", "shell/core/msglog.cpp", '#include "shell/gameloop.h"\n',
     "shell/core/msglog.cpp:3"),
    ("the shell's lower modules include the world", "shell/core/statevars.h", '#include "world/services.h"\n',
     "shell/core/statevars.h:3"),
    ("the foundation includes the shell's lower modules", "shell/base/error.cpp",
     '#include "shell/core/statevars.h"\n', "shell/base/error.cpp:3"),
    ("the world includes the shell's lower modules", "world/objects.cpp", '#include "shell/core/statevars.h"\n',
     "world/objects.cpp:4"),
    ("the shell's top uses the network game", "shell/gameloop.cpp", '#include "netgame/netcli.h"\n', None),
    ("a menu screen includes the game loop", "menus/menuschat.cpp", '#include "shell/gameloop.h"\n',
     "menus/menuschat.cpp:6"),
    ("a menu screen includes the DOS program", "menus/menuschat.cpp", '#include "dosgame/dosgame.h"\n',
     "menus/menuschat.cpp:6"),
    ("a menu screen includes the sound library", "menus/menuschat.cpp", '#include "sfx/driver.h"\n',
     "menus/menuschat.cpp:6"),
    ("a menu screen includes the GL subset", "menus/menuschat.cpp", '#include "glwrap/gldraw.h"\n',
     "menus/menuschat.cpp:6"),
    ("a menu screen uses voice chat's declarations and the transport", "menus/menuschat.cpp",
     '#include "shell/voicechat.h"\n#include "net/netsock.h"\n', None),
    ("the menus link the shell", "menus/CMakeLists.txt", "target_link_libraries(menus_kit PUBLIC shell)\n",
     "menus/CMakeLists.txt:2"),
    ("the shell's lower modules include a menu screen", "shell/core/msglog.cpp", '#include "menus/menus.h"\n',
     "shell/core/msglog.cpp:3"),
    ("the world includes a menu screen", "world/objects.cpp", '#include "menus/menus.h"\n',
     "world/objects.cpp:4"),
    ("the renderer includes a menu screen", "render/screen.cpp", '#include "menus/menus.h"\n',
     "render/screen.cpp:4"),
    ("a DOS driver includes a menu screen", "dos/keyboard.cpp", '#include "menus/menus.h"\n', "dos/keyboard.cpp:2"),
    ("the shell's top uses the menus", "shell/gameloop.cpp", '#include "menus/menus.h"\n',
     None),
    ("the DOS program uses the menus", "dosgame/dosgame.cpp", '#include "menus/menus.h"\n', None),
    ("a commented-out include", "world/objects.cpp", '// #include "shell/gameloop.h"\n', None),
    ("tests reach anything", "tests/world/harness.cpp", '#include "shell/base/error.h"\n', None),
    ("the shell links the world", "shell/CMakeLists.txt", "target_link_libraries(shell PUBLIC world)\n", None),
]


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_planted_lines(self):
        for what, name, text, offending in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                for path, content in TREE.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(content)
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), "a") as f:
                    f.write(text)
                result = run(root)
                if offending is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertTrue(lines[0].startswith(offending + ":"), result.stdout)

    def test_the_project_keeps_its_layers(self):
        result = run(REPO)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
