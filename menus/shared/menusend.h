// Drawings over the world view outside the menu screens: the mission-failed balloon, the
// statistics of a completed campaign mission, captions on bars, and the balloon text lines
// that the briefing and the video-mode hint put through the text breaker.
#pragma once
#include <cstdint>

// Balloon placement, set by the caller before the lines are put.
extern int BallonX;
extern int BallonY;
extern int BallonStep;

const char* SkillName(int level);
void Ballon_PutText(int xOffset, int line, const char* text, int length, int bright);
void Ballon2_PutText(int line, const char* text, int length);
void Show_MissionFailed(uint8_t* frame);
void Show_EndStatistics(uint8_t* frame);
void Show_TextOnBar(uint8_t* frame, const char* text);
void Show_RightTopTextOnBar(uint8_t* frame, const char* text);
// The statistics' time: minutes and seconds, or hours, minutes and seconds from one hour on.
void FormatMissionTime(char* out, int size, int ticks);
