// The on-screen message log: a ring of short texts shown at the top of the view for their
// display times, with a browse mode over the stored history; also the connection console.
#pragma once
#include <cstdint>

inline constexpr int MSG_TEXT_RING = 16384; // bytes of stored texts
inline constexpr int MSG_ENTRIES = 256;     // entry ring; at most 255 are stored
inline constexpr int MSG_TEXT_MAX = 200;    // a stored text is cut to this many characters
inline constexpr int MSG_FORMAT_MAX = 351;  // a formatted text is cut to this many characters
inline constexpr int MSG_DEFAULT_TIME = 97; // ticks
inline constexpr int MSG_ROW_HEIGHT = 10;
// Colour escapes inside a text: MSG_COLOUR then a colour byte (255: the default), MSG_DEFAULT.
inline constexpr char MSG_COLOUR = 1;
inline constexpr char MSG_DEFAULT = 2;

// Normal mode (0): new messages appear and expire. Browse mode (1): the player scrolls.
int Msg_Mode();

// time > 0 sets the next message's display time, else the default; transient = flag > 0.
// Returns the transient flag.
int Msg_ParamsForNextMessage(int time, int transient);
void Msg_SetWindow(int x, int y, int width, int height, int lines);
// frozen: nothing expires until the next reset (the connection console).
void Msg_Reset(int frozen);
// Forgets every stored message (program end, tests).
void Msg_Done();
void Msg_SwitchToNormalMode();
// -1 older, +1 newer.
void Msg_SwitchToBrowseMode(int direction);

void AddMsg(const char* text, int time, int transient);
void ShowMsgEvenSame(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowMsgUniq(const char* format, ...) __attribute__((format(printf, 1, 2)));

int MessageBetweenHeadAndTail(int index);
int TotalMessages();
int NVisibleMessages();
// The stored text of an entry index (modulo 256); "" outside the stored range.
const char* Msg_Text(int index);
// Entry indices: oldest stored (-1 empty), newest, first shown.
int Msg_Head();
int Msg_Tail();
int Msg_Top();

// Ages the messages and draws them into the screen buffer; returns the rows drawn.
int Msg_Display();
void DisplayMsg(const char* text);

// The connection console: the log's window inside the connection screens, frozen while they show.
void Cons_SetWindow();
void Cons_Reset();
void Cons_AddMsg(const char* text);
