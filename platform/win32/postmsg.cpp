// Posting a message: no window queues exist yet, so a post is refused.
#include "platform/win32/postmsg.h"

BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) {
    return FALSE_;
}
