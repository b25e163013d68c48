// The world's one seam to the rest of the game: the routines of the shell and of the renderer that
// the simulation calls. The shell fills the table at start-up (Services_Start), before anything of
// the world runs; the world's test harness fills it with its fakes. The world includes no header
// of the shell beyond its foundation (base) and none of the renderer.
#pragma once
#include <cstdint>

// A camera: position (16.16 world units), heading and pitch (1/4096 turn).
struct WorldCamera {
    int32_t x, y, z;
    int32_t heading;
    int32_t pitch;
};

// What the view window shows the player's automatic aim: its size, its spreads (2 x tan of the
// half angles, 16.16) and its rows of colour and depth bytes (the depth bytes hold the depth-step
// index of the land seen there, 255 for sky, after a land ray cast).
struct AimView {
    int32_t width, height;
    int32_t hSpread, vSpread;
    uint8_t* const* rows; // per view row, its first pixel
};

// One sprite to draw: the record's position and scale, the object type (-1 for a soul object),
// the picture word of its phase item, mirrored (1) and translucent (1).
struct SpriteDraw {
    int32_t x, y, z;
    int32_t scale;
    int32_t objType;
    uint32_t picture;
    int32_t mirror;
    int32_t translucent;
};

// The view window on the screen: its place and size in pixels and its spreads (2 x tan of the half
// angles, 16.16).
struct ViewWindow {
    int32_t left, top;
    int32_t width, height;
    int32_t hSpread, vSpread;
};

// The user's choices for the other players of a network game: their names shown (non-zero) and the
// marker over a player in the game and over a soul (0 none, 1 arrow, 2 strip, 3 frame).
struct NetMarkSettings {
    int32_t showNames;
    int32_t humanMarker;
    int32_t soulMarker;
};

// Entries of the input marks the hero's controls read: a key code 0..127, or CTL_ACTION plus an
// action number 0..36 (MoveForward 0 ... PhoneChannel 36).
inline constexpr int CTL_ACTION = 128;

// The game loop's per-state values that the simulation reads or sets (loopValue, setLoopValue).
enum LoopValue : int {
    LOOP_SIM_TICK = 0,   // simulation ticks since the state began
    LOOP_MENU_MODE,      // 0 none, 1 a menu over the view, 2 a menu covering the screen
    LOOP_ALWAYS_RUN,     // the always-run toggle
    LOOP_INVERT_MOUSE,   // the user's invert-mouse option
    LOOP_LAST_MISSION,   // 1 while the campaign's current mission is its last one (read only)
    LOOP_LEAVE_MISSION,  // set: the mission is left after this tick
    LOOP_EXIT_STATE,     // the hero's way out: 0 playing, 1 teleporting out, 2 completed
    LOOP_EXIT_TICK,      // the simulation tick the mission was completed in
    LOOP_SELF_DESTRUCT,  // the self-destruct mark (single player)
    LOOP_RESTART,        // the mission has failed: it is played again without briefing
    LOOP_MAP_SHOWN,      // the map view
    LOOP_BATTLE_AUTOCAM, // a battle's automatic camera switching
    LOOP_BATTLE_NEXT,    // a battle's request for another object to watch (the camera clears it)
    LOOP_BAR_TEXT,       // 1 while a text on the bar is pending (read only)
    LOOP_VALUES
};

// The shell's pieces of a displayed frame, as the frame view composes them.
enum FramePiece : int {
    FRAME_GOURAUD_STEP = 0, // one refinement step of the Gouraud colour table when some are pending
    FRAME_STATUS_BAR,       // the status bar with the gun in hand
    FRAME_MESSAGES,         // the message log
    FRAME_RATINGS,          // the network rating table when one is shown
    FRAME_VOICE,            // the voice-chat indicator (a running network game with a voice state)
    FRAME_MENU,             // the open menu
    FRAME_END_STATISTICS,   // the statistics of a completed mission
    FRAME_MISSION_FAILED,   // the mission-failed notice
    FRAME_MODE_TEXT,        // a text at the right of the bar
    FRAME_BAR_TEXT,         // the pending text on the bar
    FRAME_STATIC_SCREEN,    // the menus' static picture scaled onto the screen buffer
    FRAME_PIECES
};

struct WorldServices {
    // Game session.
    // The game state in force (GS_ values, base/gamestate.h): mission loading filters and
    // places objects by it. Filled by the shell's game-state loop.
    int (*gameState)();

    // Picture library: the object types register the sprite phases they need while a mission loads.
    // Filled by the shell's picture library access.
    // The phase number the next registered phase gets (an object type's first phase).
    int (*getFirstFreeObjectPhase)();
    // Registers a phase by its item name; 1 when registered.
    int (*addObjectPhaseByName)(const char* name);
    // Registers the phases pattern % n for n from from to to (either way); 1 when all were registered.
    int (*multAddObjectPhaseByName)(const char* pattern, int from, int to);
    // The library offset of a phase item, for reading its sizes.
    uint32_t (*getOffsetOfPhaseByName)(const char* name);
    // The phase item's bytes from offset 2 (its size fields), valid until the next call.
    const uint8_t* (*temporaryReadPhaseSizes)(uint32_t offset);
    // The loaded phase item of a phase number and its size in bytes (the draw lists read the views
    // and pictures from it); null when there is none.
    const uint8_t* (*objectPhaseItem)(int phase, uint32_t* size);
    // Marks the loaded phase item of a phase number translucent (effects drawn among the translucent
    // sprites); nothing when there is none.
    void (*markPhaseTranslucent)(int phase);

    // Sound client: the objects' sounds. Filled by the shell's sound client.
    // A sound preset by name; its handle (0 not loaded).
    int32_t (*loadSoundByName)(const char* name);
    // Plays a sound at a world position (16.16); the second value is not used.
    int32_t (*soundFX)(int32_t handle, int32_t unused, int32_t x, int32_t y, int32_t z);
    // Plays a sound without a position.
    int32_t (*soundFXmono)(int32_t handle);
    // Starts a looping sound that follows a position record (x, y, z, 16.16) the world keeps up to
    // date until it deletes the sound; the sound object's handle (0 none).
    int32_t (*addCyclicSoundFX)(int32_t handle, const int32_t* position);
    // Stops and deletes a looping sound; nothing for 0.
    void (*delCyclicSoundFX)(int32_t soundObject);

    // Message log: the mission's news ("target destroyed"), shown even when the same text is
    // already on screen. printf-style. Filled by the shell's message log.
    void (*showMsgEvenSame)(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Renderer: the camera set-up the simulation asks for. Filled by the shell with the renderer's
    // routines.
    // Forgets the camera position and the registered pitch (the view is set up anew).
    void (*resetCam)();
    // The screen record's camera (the draw lists may be asked to measure depths from it).
    void (*screenCamera)(WorldCamera* out);
    // Draws one sprite of the draw lists; 1 drawn, 0 clipped.
    int (*drawSprite)(const SpriteDraw* sprite);
    // The soot coder: 32 rows of 256 colours, row k darkening a mission colour by soot level k;
    // null when there is none (craters then leave the colours).
    const uint8_t* (*sootCoder)();
    // The player's automatic aim: the view window and its rows.
    void (*aimView)(AimView* out);
    // Moves the screen record's camera to the gun and casts the land's depth into the view rows for
    // a window of view columns (width, first column).
    void (*aimCast)(const WorldCamera* camera, int windowWidth, int firstColumn);

    // Game session switches, set by the game-state loop: the player's automatic aim (non-zero on)
    // and the shooters' target prediction (0: they aim at the target's present position).
    int (*autoTarget)();
    int (*targetPrediction)();
    // The player's "BlackLand" setting: craters blacken the land in network games (non-zero on).
    int (*blackLand)();

    // Controls: the hero's actions read the live input marks. Filled by the shell's input.
    // 1 while the entry's key (or any key bound to the action) is held.
    int (*controlHeld)(int entry);
    // 1 when the entry was pressed since its mark was last taken; the mark is taken.
    int (*controlTake)(int entry);
    // The mouse motion since the last call (scaled by the user's sensitivities); the motion is
    // dropped.
    void (*mouseMotion)(int32_t* x, int32_t* y);
    // Takes every pressed mark of keys and actions and drops the mouse motion.
    void (*controlClearAllWas)();

    // Game loop: its per-state values (LOOP_ values); setting a read-only value is an internal
    // error. Filled by the shell's game-state loop.
    int (*loopValue)(int which);
    void (*setLoopValue)(int which, int value);

    // Message log: a message that is not shown again while the same text is on screen.
    void (*showMsg)(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Users: records the current campaign mission as passed at the active skill level for the
    // current user and saves the users list.
    void (*missionPassed)();

    // Renderer: puts the screen record's camera at a position, heading and pitch.
    void (*setCamPos)(const WorldCamera* camera);

    // Network game (GameStates 6 and 7). Filled by the shell's network client.
    // The own client number (0..15).
    int (*netClientNum)();
    // Tells the other players that the local hero made sound id (0..6).
    void (*netSendSound)(int id);
    // Advances the smoothed position of a remote player by one tick and reads it: x, y, z (16.16),
    // heading; the result is the speed class (0..7). Slots outside 0..15 leave pos as it was.
    int32_t (*netRemoteStep)(int slot, int32_t pos[4]);
    // Tells the other players that the local player fired a shot (the shot's soul type as its kind,
    // heading and pitch in 1/4096 turn, the muzzle position, 16.16).
    void (*sendABullet)(int kind, int heading, int pitch, int32_t x, int32_t y, int32_t z);

    // Message log: the display time (ticks; 0 or less the default) and the transient flag (> 0) of
    // the next message; the transient flag. Filled by the shell's message log.
    int (*msgParamsForNextMessage)(int time, int transient);
    // Message log: a message that is not added while the same text is among the last ones shown.
    void (*showMsgUniq)(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Palette effects of the frame: the flash of a bonus taken (2 energy, 1 otherwise) and the
    // blinding of a shot looked into (its strength). Filled by the shell with the renderer's routines.
    void (*registerPaletteBonus)(int flags);
    void (*registerPaletteBlind)(int strength);
    // Network game: tells the others that the local hero died (killer slot or 16, damage kind,
    // position 16.16, the gun left in the bag (10 none) and its ammunition).
    void (*sendLocPlayerDead)(int killer, int kind, int32_t x, int32_t y, int32_t z, int weapon, int amount);
    // Renderer: the status display's aiming cross, drawn after the gun in hand.
    void (*showTargCross)();
    // Meshes of the static objects: a mesh by file name, loaded on first use (a reference that stays
    // valid until the next mission load), the scale that gives it a size (16.16), and one instance
    // to draw in this frame at a world position (16.16) with a heading, a scale and an animation frame.
    // Null in the DOS builds, which have no mesh renderer: the world then draws those objects as the
    // sprites of their phase items.
    int32_t (*meshGet)(const char* name);
    float (*meshScaleForSize)(int32_t mesh, int32_t size);
    void (*meshDrawAdd)(const int32_t position[3], int32_t heading, float scale, int32_t mesh, int32_t frame);

    // The frame view's pieces that are the shell's (filled by the shell).
    // Scales the menus' static picture onto the 8-bit screen buffer and gives the buffer.
    uint8_t* (*staticScreen)();
    // Draws one of the shell's pieces of a frame (FRAME_ values) over what is drawn so far; the
    // mode text is given for FRAME_MODE_TEXT. Returns 1 when the piece was drawn.
    int (*framePiece)(int piece, const char* text);

    // Sound client: a looping sound preset by name (the engines that AddCyclicSoundFX attaches to an
    // object); its handle (0 not loaded).
    int32_t (*loadCyclicSoundFX)(const char* name);

    // The camera's hand-over to the renderer and the sound client (filled by the shell).
    // The frame's palette effects: the hero dead, the camera under water, the sky fade (0..20).
    void (*registerPalette)(int dead, int underWater, int skyFade);
    // The camera crossed the water surface: the sound environment of the new side.
    void (*setEnvironmentFX)(int underWater);
    // The land scaler's water floor for the camera's side of the surface, when it changed.
    void (*recomputeScaler)(int underWater);

    // The network players' markers (filled by the shell from the user's settings, the network
    // client's records and the renderer's status display).
    void (*netMarkSettings)(NetMarkSettings* out);
    // A player slot's name and the palette colour of its player colour.
    const char* (*netPlayerName)(int slot);
    int (*netPlayerColour)(int slot);
    // A network line in the message log: each "%c" of the format takes a player's colour, each "%s"
    // a name; player -1 (or a null second name) is the default colour; unique 1 adds it only while
    // the same text is not among the last ones shown.
    void (*netShowMsg)(const char* format, const char* name1, const char* name2, int player1, int player2,
                       int unique);
    // The view window of the screen record.
    void (*viewWindow)(ViewWindow* out);
    // Draws one marker over a player at screen pixel (x, y), sized by the half width and height the
    // world measured, in a palette colour (kind 1 arrow, 2 strip, 3 frame).
    void (*showNetPlayerMark)(int x, int y, int halfWidth, int halfHeight, int colour, int kind);

    // The head tracker of a head-mounted display (filled by the DOS builds with their trackers' hook;
    // null in the builds that have none).
    // 1 while a tracker hands over the head's angles.
    int (*headTrackOn)();
    // The head's yaw and pitch in 1/4096 turn, relative to the tracker's centre (both 0 without a
    // tracker); with recentre the present position becomes the centre first.
    void (*headTrackRead)(int32_t* yaw, int32_t* pitch, int recentre);
};

// The table in force; every slot null until the shell or a test fills it.
extern WorldServices WorldSvc;
